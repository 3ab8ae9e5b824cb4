/*
 * Decides how far each sample is off and what to do about it. plan() has analyse() measure one
 * result per entry, in the same order, then lets songRate() weigh the measured samples against a
 * few common rates. A sample that agrees with the winning rate gets the song's correction, one
 * that does not gets its own, and an unmeasured one is left alone.
 */
#include "formats/mod/ModTune.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Numbers.h"
#include "platform/Regex.h"

namespace trell::ModTune {
namespace {

constexpr double closeCents = 10;

// Cents folded into -50 to 50.
double frac(double cents) { return cents - 100 * roundHalfUp(cents / 100); }

// "min" and "dur" count only at the end of a word: "Amin" matches, "mini" does not.
bool namesAChord(const std::string& name) {
    static const Regex chord("(?i)(maj|moll|min\\b|minor|chord|dur\\b)");
    return chord.search(name).has_value();
}

}  // namespace

// Compares the strength of the first four partials at the given period, which must be above zero.
// Another partial replaces the first only when its power is over 1000 times greater, about 30 dB;
// silence gives 1.
int rootPartial(std::span<const int> values, double period) {
    const size_t count = std::min<size_t>(values.size(), 2048);
    std::array<double, 5> power{};
    for (int h = 1; h <= 4; ++h) {
        double s = 0;
        double c = 0;
        for (size_t j = 0; j < count; ++j) {
            const double angle = 2 * std::numbers::pi * h * static_cast<double>(j) / period;
            s += values[j] * std::sin(angle);
            c += values[j] * std::cos(angle);
        }
        power[h] = s * s + c * c;
    }
    int winner = 1;
    for (int h = 2; h <= 4; ++h) {
        if (power[h] > power[winner]) winner = h;
    }
    return winner == 1 || power[winner] <= 1000 * power[1] ? 1 : winner;
}

std::vector<Analysis> analyse(const std::vector<Entry>& entries) {
    std::vector<Analysis> analyses;
    for (const Entry& entry : entries) {
        Analysis& analysis = analyses.emplace_back();
        if (!entry.played) continue;
        if (namesAChord(entry.name)) {
            analysis.kind = "chord";
            continue;
        }
        if (entry.x.size() <= 2) continue;
        const std::span<const int> values = std::span(entry.x).subspan(2);
        const std::optional<Cycle> cycle = ModTune::cycle(values);
        if (!cycle || cycle->dip >= 0.08 || cycle->period <= 0) continue;
        analysis.kind = "pitched";
        analysis.L = cycle->period;
        analysis.dip = cycle->dip;
        analysis.partial = rootPartial(values, cycle->period);
        // Pitch when played at key 60. With ft 0 and a period of 32 the tone is 258.97 Hz, which
        // gives m = 59.82 and h = -17.6 cents.
        analysis.m = 69 + 12 * std::log2(referenceRate * std::exp2(entry.ft / 96.0) / cycle->period / 440);
        analysis.h = (analysis.m - roundHalfUp(analysis.m)) * 100;
    }
    return analyses;
}

std::pair<std::optional<double>, double> songRate(const std::vector<Entry>& entries,
                                                  const std::vector<Analysis>& analyses) {
    std::vector<size_t> pitched;
    for (size_t i = 0; i < analyses.size(); ++i) {
        if (analyses[i].kind == "pitched") pitched.push_back(i);
    }
    if (pitched.size() < 2) return {std::nullopt, 0};
    constexpr double candidates[] = {0, 8000, 8192, referenceRate, 8363};
    double best = 0;
    int bestScore = -1;
    double bestSpread = 0;
    for (const double candidate : candidates) {
        std::vector<double> distances;
        for (const size_t i : pitched) {
            // How far off a sample recorded at the candidate rate would sound: for 8000 Hz and ft
            // 0 it is 61 cents, folded to -39. Candidate 0 expects no error, whatever the
            // finetune.
            const double expected =
                candidate == 0 ? 0 : frac(1200 * std::log2(referenceRate / candidate) + 12.5 * entries[i].ft);
            // Folded again because 49 and -49 cents are only 2 apart.
            distances.push_back(std::abs(frac(analyses[i].h - expected)));
        }
        const int score = static_cast<int>(std::ranges::count_if(distances, [](double d) { return d <= closeCents; }));
        std::ranges::stable_sort(distances);
        // The close distances sort first, so this is their median: 2, 4, 9 and 30 score 3 and give
        // 4.
        const double spread = distances[static_cast<size_t>(score) / 2];
        // On a full tie the earlier candidate stays, so the order of the list matters.
        if (bestScore < 0 || score > bestScore || (score == bestScore && spread < bestSpread)) {
            best = candidate;
            bestScore = score;
            bestSpread = spread;
        }
    }
    const double share = static_cast<double>(bestScore) / static_cast<double>(pitched.size());
    // Three of five samples are enough, one of two is not.
    return {share >= 0.6 ? std::optional(best) : std::nullopt, share};
}

Plan plan(const std::vector<Entry>& entries, const KeyRanges& keys) {
    Plan plan;
    plan.analyses = analyse(entries);
    std::tie(plan.rate, plan.share) = songRate(entries, plan.analyses);
    const bool knownRate = plan.rate && *plan.rate != 0;
    const double songOffset = knownRate ? 1200 * std::log2(referenceRate / *plan.rate) : 0;
    for (int i = 0; i < std::ssize(entries); ++i) {
        const Analysis& analysis = plan.analyses[i];
        const double o = 12.5 * entries[i].ft;
        Retune retune{0, 0, "in tune"};
        if (analysis.kind == "pitched") {
            if (!plan.rate) {
                if (std::abs(analysis.h) > closeCents) retune = {-analysis.h, 0, "own"};
            } else {
                const double w = *plan.rate == 0 ? 0 : frac(songOffset + o);
                // Uses the rate's expected error rather than the measured one, so samples of one
                // rate keep their tuning to each other.
                retune =
                    std::abs(frac(analysis.h - w)) > closeCents ? Retune{-analysis.h, 0, "own"} : Retune{-w, 0, "song"};
            }
            const double target =
                roundHalfUp(analysis.m + retune.cents / 100 + 12 * std::log2(static_cast<double>(analysis.partial)));
            const int s = clampToInteger<int>(target) - 60;
            const auto [lo, hi] = keys.contains(i) ? keys.at(i) : std::pair{60, 60};
            // A shift that would push a played key out of range is dropped whole, not shortened:
            // lowest key 20 with -24 gives 0.
            retune.shift = lo + s >= 0 && hi + s <= 127 ? s : 0;
        } else if (analysis.kind == "chord") {
            retune = {knownRate ? -frac(songOffset + o) : 0, 0, "song"};
        } else {
            continue;
        }
        // A finetune alone also needs an entry, since sampleRate() then puts it into the rate.
        if (std::abs(retune.cents) >= 0.5 || retune.shift != 0 || entries[i].ft != 0) plan.retunes[i] = retune;
    }
    return plan;
}

}  // namespace trell::ModTune
