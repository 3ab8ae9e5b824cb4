/*
 * Turns the arpeggio commands of played notes into time spans, the chord notes to hold during them
 * and one arpeggiator device. arpeggios() comes first, since the device and both checks on the
 * notes read its result. hasOtherChords() looks for notes that overlap outside the spans, and
 * shareOut() divides the notes between a plain list and one for the arpeggiator. Both search
 * through SpanIndex, which needs its spans in time order.
 */
#include "tracker/shaping/Arpeggios.h"

#include "base/Collections.h"
#include "devices/stock/Schema.h"
#include "tracker/model/EngineDevices.h"
#include "tracker/model/Notation.h"

namespace trell::Tracker {
namespace {

using Spans = std::vector<ArpeggioSpan>;

// Consecutive lines with one value become one.
std::vector<ArpeggioLine> runsOf(const PlayedNote& note) {
    // A run keeps the tick of its first line and takes the end of its last. A gap in the line
    // numbers starts a new run, even with the same intervals.
    std::vector<ArpeggioLine> runs;
    for (const ArpeggioLine& line : note.arps) {
        if (!runs.empty() && runs.back().intervals == line.intervals && runs.back().lineNumber + 1 == line.lineNumber) {
            runs.back().lineEnd = line.lineEnd;
            runs.back().lineNumber = line.lineNumber;
        } else {
            runs.push_back(line);
        }
    }
    return runs;
}

template <class Timed>
std::vector<Timed> inTimeOrder(std::vector<Timed> things) {
    sortBy(things, [](const Timed& thing) { return std::pair(thing.start, thing.end); });
    return things;
}

// Spans in time order, searched by bisection.
class SpanIndex {
public:
    // Ends need not rise with the starts, but their running maximum does not fall, which is what
    // lets firstEnding() bisect.
    explicit SpanIndex(Spans sorted)
        : spans_(std::move(sorted)), latestEnd_(runningMaximum(spans_, &ArpeggioSpan::end)) {}

    // The span found has the earliest start among those that end late enough, so if it starts too
    // late, the others do too.
    bool covers(double start, double end) const {
        const ArpeggioSpan* span = firstEnding([&](double latest) { return !isBefore(latest, end); });
        return span && !isBefore(start, span->start);
    }

    const ArpeggioSpan* firstOverlapping(double start, double end) const {
        const ArpeggioSpan* span = firstEnding([&](double latest) { return isBefore(start, latest); });
        return span && isBefore(span->start, end) ? span : nullptr;
    }

private:
    template <class Test>
    const ArpeggioSpan* firstEnding(Test isLateEnough) const {
        const size_t at = std::ranges::partition_point(latestEnd_, std::not_fn(isLateEnough)) - latestEnd_.begin();
        return at < spans_.size() ? &spans_[at] : nullptr;
    }

    Spans spans_;
    std::vector<double> latestEnd_;
};

// A span counts for the key of every arpeggio that starts together with it.
std::map<int, SpanIndex> spansByKey(const Spans& sorted) {
    // Arpeggios on keys 60 and 64 that start together at beat 0 put both spans in both lists, so a
    // note on either key can match either span.
    std::map<int, Spans> lists;
    for (auto first = sorted.begin(), last = first; first != sorted.end(); first = last) {
        std::set<int> keys;
        for (; last != sorted.end() && sameBeat(last->start, first->start); ++last) keys.insert(last->key);
        for (const int key : keys) lists[key].insert(lists[key].end(), first, last);
    }
    std::map<int, SpanIndex> indexes;
    for (auto& [key, spans] : lists) indexes.emplace(key, std::move(spans));
    return indexes;
}

}  // namespace

Arpeggios arpeggios(const NoteRefs& notes) {
    Arpeggios found;
    for (const PlayedNote* note : notes) {
        for (const ArpeggioLine& run : runsOf(*note)) {
            const double start = std::max(run.lineStart, note->start);
            const double end = std::min(run.lineEnd, note->end);
            if (!isBefore(start, end)) continue;
            const int first = highDigit(run.intervals);
            const int second = lowDigit(run.intervals);
            // Digits 4 and 7 on key 60 give chord notes 64 and 67. A zero adds nothing, since the
            // key itself is already played, and a repeated digit is turned into zero so that no
            // note is doubled.
            for (const int interval : {first, second == first ? 0 : second}) {
                if (interval == 0 || note->key + interval > topKey) continue;
                found.chordNotes.push_back({start, end, note->key + interval, note->velocity()});
            }
            found.spans.push_back({start, end, run.intervals, run.tick, note->key});
        }
    }
    return found;
}

// Digits 7 and 4 count as in order, 4 and 7 as upwards. A low digit of 0 is also treated as
// upwards.
bool playsInOrder(int intervals) { return lowDigit(intervals) != 0 && lowDigit(intervals) < highDigit(intervals); }

PluginPtr arpeggiator(const Arpeggios& found, const Track& track, Record& rec) {
    // Start minus end is the negative length, so the minimum is the longest span, and the earliest
    // of equally long ones.
    const ArpeggioSpan longest = std::ranges::min(
        found.spans, {}, [](const ArpeggioSpan& span) { return std::pair(span.start - span.end, span.start); });
    ArpeggioInfo info{longest.intervals, longest.tick, std::ssize(found.spans), {}, false};
    for (const ArpeggioSpan& span : found.spans) {
        info.values.insert(span.intervals);
        info.hasZeroInterval |= highDigit(span.intervals) == 0 || lowDigit(span.intervals) == 0;
    }
    rec.arpInfo[keyOf(Case::arpInfo, track.name)] = std::move(info);

    constexpr double upwards = 0;
    constexpr double asPlayed = 3;
    const Stock::Params params{{"order", playsInOrder(longest.intervals) ? asPlayed : upwards},
                               {"sync", 1},
                               {"beats", longest.tick},
                               {"rate", 8},
                               {"octaves", 1},
                               {"gate", 1},
                               {"latch", 0}};
    return stockDevice("Arpeggiator", PluginRole::noteFX, StockFX::newStock("arpeggiator", arpeggiatorSource, params));
}

bool hasOtherChords(const ClipNotes& notes, const Arpeggios& found) {
    const SpanIndex spans(inTimeOrder(found.spans));
    const ClipNotes sorted = inTimeOrder(notes);
    // The beats that two neighbours in time order share must lie inside one span: notes 0 to 4 and
    // 2 to 6 need one that holds 2 to 4.
    const auto overlapOutside = [&](const ClipNote& first, const ClipNote& next) {
        return isBefore(next.start, first.end) && !spans.covers(next.start, std::min(first.end, next.end));
    };
    return std::ranges::adjacent_find(sorted, overlapOutside) != sorted.end();
}

SharedNotes shareOut(const ClipNotes& notes, const Arpeggios& found) {
    const auto indexes = spansByKey(inTimeOrder(found.spans));
    SharedNotes shared;
    for (const ClipNote& note : notes) {
        const auto part = [&](double start, double end) { return ClipNote{start, end, note.key, note.velocity}; };
        const SpanIndex* index = findValue(indexes, note.key);
        const ArpeggioSpan* span = index ? index->firstOverlapping(note.start, note.end) : nullptr;
        if (!span) {
            shared.plain.push_back(note);
            continue;
        }
        // A note from 0 to 4 with a span from 1 to 2 gives plain 0 to 1, arpeggiated 1 to 2 and
        // plain 2 to 4, and counts as one cut note.
        if (isBefore(note.start, span->start)) shared.plain.push_back(part(note.start, span->start));
        shared.arpeggiated.push_back(part(std::max(note.start, span->start), std::min(note.end, span->end)));
        if (isBefore(span->end, note.end)) {
            shared.plain.push_back(part(span->end, note.end));
            ++shared.cutNotes;
        }
    }
    append(shared.arpeggiated, found.chordNotes);
    return shared;
}

}  // namespace trell::Tracker
