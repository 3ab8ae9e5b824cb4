// ChordTone's separation: the spectrogram is explained as a sum of notes, each a fixed set of harmonics whose level
// changes from frame to frame (non-negative factorisation with multiplicative updates).

#include <numbers>
#include <numeric>

#include "audio/chords/ChordTone.h"
#include "audio/chords/Spectrogram.h"
#include "base/Numbers.h"

namespace trell::ChordTone {
namespace {

constexpr int mostHarmonics = 12;
constexpr int iterations = 60;
constexpr double tiny = 1e-12;  // keeps divisors above 0

using Bins = std::array<double, binCount>;
using PerHarmonic = std::vector<double>;

// One bin of the lobe that a harmonic makes in the spectrum.
struct LobeBin {
    int harmonic;  // from 0
    int bin;
    double weight;
};

// The transform of the Hann window, so many bins off its centre.
double lobeWeight(double distance) {
    // At distances of 0 and 1 the formula below is 0 / 0; these are its limits there.
    if (std::abs(distance) < 1e-9) return 1;
    if (std::abs(std::abs(distance) - 1) < 1e-9) return 0.5;
    const double angle = std::numbers::pi * distance;
    return std::abs(std::sin(angle) / angle / (1 - distance * distance));
}

// Neighbouring harmonics pull on each other, so that a note cannot claim one lone partial of another.
PerHarmonic smoothed(const PerHarmonic& values) {
    PerHarmonic result(values.size());
    for (int i = 0; i < std::ssize(values); ++i) {
        // The weights are 1, 2/3 and 1/3 for distances 0, 1 and 2, then 0. They do not add up to
        // 1, but `updateAmplitudes` smooths both sides of its quotient, so the scale cancels out.
        for (int j = 0; j < std::ssize(values); ++j) result[i] += values[j] * std::max(0.0, 1 - std::abs(i - j) / 3.0);
    }
    return result;
}

// One note: its activations say how loud it is in each frame, its levels how it is spread over
// harmonics, and its lobes which bins those reach. In a round, each frame updates the activations
// and then gathers evidence, and one amplitude update ends the round. The updates only multiply by
// factors that are not negative, so no value changes sign and a 0 stays 0.
class NoteModel {
public:
    NoteModel(double fundamentalBin, std::vector<double> activations) : activations_(std::move(activations)) {
        // A fundamental at bin 100 gets five harmonics, up to bin 500; the sixth would pass the
        // limit of 511.
        for (int harmonic = 0; harmonic < mostHarmonics && (harmonic + 1) * fundamentalBin < binCount - 2; ++harmonic) {
            addLobe(harmonic, (harmonic + 1) * fundamentalBin);
            amplitudes_.push_back(1.0 / (harmonic + 1));
        }
        startRound();
    }

    void addTo(Bins& model, size_t frame) const {
        for (const auto& [harmonic, bin, weight] : lobes_)
            model[bin] += activations_[frame] * levels_[harmonic] * weight;
    }

    // Each ratio is the measured magnitude of a bin over the modelled one.
    void updateActivation(size_t frame, const Bins& ratios) {
        double fitted = 0;
        double total = 0;
        for (const auto& [harmonic, bin, weight] : lobes_) {
            fitted += levels_[harmonic] * weight * ratios[bin];
            total += levels_[harmonic] * weight;
        }
        // The factor is a weighted mean of the ratios: where the recording is twice the model in
        // all of this note's bins, the activation doubles, and where they agree it stays.
        activations_[frame] *= fitted / (total + tiny);
    }

    void gatherEvidence(size_t frame, const Bins& ratios) {
        for (const auto& [harmonic, bin, weight] : lobes_)
            evidence_[harmonic] += weight * activations_[frame] * ratios[bin];
    }

    void updateAmplitudes() {
        const double activity = std::accumulate(activations_.begin(), activations_.end(), 0.0) + tiny;
        PerHarmonic expected(amplitudes_.size());
        // This is what the evidence would be if the ratios were all 1, so a model that already
        // fits keeps its amplitudes.
        for (const LobeBin& lobe : lobes_) expected[lobe.harmonic] += activity * lobe.weight;
        const PerHarmonic above = smoothed(evidence_);
        const PerHarmonic below = smoothed(expected);
        for (size_t i = 0; i < amplitudes_.size(); ++i) amplitudes_[i] *= above[i] / (below[i] + tiny);
        // Has to come last: it clears the evidence used above and derives the levels from the new
        // amplitudes.
        startRound();
    }

private:
    void addLobe(int harmonic, double centre) {
        constexpr double faintest = 0.001;
        const int nearest = clampToInteger(centre, 0, binCount);
        // The main lobe of a Hann window reaches 2 bins to each side of its centre, so these eight
        // bins hold it whichever way `nearest` was rounded.
        for (int bin = std::max(nearest - 3, 0); bin < std::min(nearest + 5, binCount); ++bin) {
            if (const double weight = lobeWeight(bin - centre); weight > faintest)
                lobes_.push_back({harmonic, bin, weight});
        }
    }

    void startRound() {
        levels_ = smoothed(amplitudes_);
        evidence_.assign(amplitudes_.size(), 0);
    }

    std::vector<LobeBin> lobes_;
    std::vector<double> activations_;  // by frame
    PerHarmonic amplitudes_;
    PerHarmonic levels_;  // the amplitudes as they sound
    PerHarmonic evidence_;
};

Bins modelOf(const std::vector<NoteModel>& notes, size_t frame) {
    Bins model{};
    for (const NoteModel& note : notes) note.addTo(model, frame);
    return model;
}

Bins ratiosOf(Bins magnitudes, const Bins& model) {
    for (int bin = 0; bin < binCount; ++bin) magnitudes[bin] /= model[bin] + tiny;
    return magnitudes;
}

std::vector<NoteModel> factorise(const Spectrogram& spectra, double rate, const std::vector<double>& fundamentals) {
    if (fundamentals.empty()) return {};
    std::vector<Bins> magnitudes(spectra.size());
    std::vector<double> evenShares;
    for (size_t frame = 0; frame < spectra.size(); ++frame) {
        std::ranges::transform(spectra[frame], magnitudes[frame].begin(), [](auto bin) { return std::abs(bin); });
        const double total = std::accumulate(magnitudes[frame].begin(), magnitudes[frame].end(), 0.0);
        // The small addend keeps the start above 0, since multiplying could never raise a 0. A
        // frame whose bins add up to 12 starts each of three notes at about 4.
        evenShares.push_back(total / static_cast<double>(fundamentals.size()) + 1e-9);
    }
    std::vector<NoteModel> notes;
    // From Hz to bins: at a rate of 44100, 440 Hz is bin 10.2.
    for (const double frequency : fundamentals) notes.emplace_back(frequency / (rate / frameSize), evenShares);

    for (int round = 0; round < iterations; ++round) {
        for (size_t frame = 0; frame < spectra.size(); ++frame) {
            // All notes are updated from the same ratios, so their order does not matter. The
            // ratios are then taken anew, because the evidence has to rest on the changed
            // activations.
            const Bins before = ratiosOf(magnitudes[frame], modelOf(notes, frame));
            for (NoteModel& note : notes) note.updateActivation(frame, before);
            const Bins after = ratiosOf(magnitudes[frame], modelOf(notes, frame));
            for (NoteModel& note : notes) note.gatherEvidence(frame, after);
        }
        for (NoteModel& note : notes) note.updateAmplitudes();
    }
    return notes;
}

}  // namespace

std::vector<double> separate(std::span<const double> samples, double rate, const std::vector<double>& fundamentals,
                             const std::set<size_t>& keep) {
    Spectrogram spectra = stft(samples);
    const std::vector<NoteModel> notes = factorise(spectra, rate, fundamentals);
    for (size_t frame = 0; frame < spectra.size(); ++frame) {
        const Bins all = modelOf(notes, frame);
        Bins others{};
        for (size_t note = 0; note < notes.size(); ++note) {
            if (!keep.contains(note)) notes[note].addTo(others, frame);
        }
        // Scaling the complex bin keeps its phase. Where the kept notes model 3 and the others 1,
        // the bin is multiplied by 0.75; where no note reaches, it stays as recorded.
        for (int bin = 0; bin < binCount; ++bin) spectra[frame][bin] *= 1 - others[bin] / (all[bin] + tiny);
    }
    return istft(spectra, samples.size());
}

}  // namespace trell::ChordTone
