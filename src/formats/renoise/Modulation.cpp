/*
 * Reads the modulation sets of a sample generator into an instrument, and relies on its samples
 * being there already. Each set yields the time at which its volume has faded for good, found by
 * following its volume devices in order. A lone set that every sample uses and that holds only
 * envelopes may become one hold-and-fall envelope; otherwise the kinds of device are listed
 * instead.
 */
#include "formats/renoise/Modulation.h"

#include <set>

#include "base/Text.h"
#include "formats/renoise/Elements.h"

namespace trell::RenoiseReader {
namespace {

using namespace Tracker;

// Without those that every set has.
std::vector<XmlElement> modulators(XmlElement set) {
    std::vector<XmlElement> devices = set.child("Devices").kids();
    std::erase_if(devices, [](XmlElement device) {
        return device.name() == "SampleMixerModulationDevice" || device.name() == "SampleCompatibilityModulationDevice";
    });
    return devices;
}

bool movesVolume(XmlElement device) { return textAt(device, "Target") == "Volume" && isActive(device); }
std::string operatorOf(XmlElement device) { return valueAt<std::string>(device, "Operator", "*"); }

// The envelope must be tempo-synced because volEnv turns its positions into beats. A missing
// TempoSynced counts as off and rejects it, while a missing operator counts as multiplying.
bool isPlainVolumeEnvelope(XmlElement device) {
    return movesVolume(device) && operatorOf(device) == "*" && !valueAt(device, "Bipolar", false) &&
           valueAt(device, "TempoSynced", false) && !valueAt(device, "SustainIsActive", false) &&
           valueAt<std::string>(device, "LoopMode", "Off") == "Off";
}

// For an envelope that only ever falls, from full level to silence.
std::optional<HoldAndFall> volEnv(XmlElement device) {
    constexpr double positionsPerBeat = 256;
    if (!isPlainVolumeEnvelope(device)) return std::nullopt;
    std::optional<Envelope::Node> first;
    std::optional<Envelope::Node> last;
    std::optional<double> lastFull;
    std::optional<double> firstSilent;
    for (const auto& node : readAll(device, "Nodes/Points/Point", envelopeNode)) {
        // One unreadable point, a position that does not advance or a value that rises rejects the
        // whole envelope.
        if (!node || (last && (node->position <= last->position || node->value > last->value))) return std::nullopt;
        if (!first) first = node;
        if (node->value >= 0.999) lastFull = node->position;
        if (node->value <= 0.001 && !firstSilent) firstSilent = node->position;
        last = node;
    }
    if (!lastFull || !firstSilent) return std::nullopt;
    // Points at 0 and 256 with value 1 and at 768 with value 0 give a hold of 1 beat and a fall of
    // 2. Points between the two levels do not change the result.
    return HoldAndFall{(*lastFull - first->position) / positionsPerBeat, (*firstSilent - *lastFull) / positionsPerBeat};
}

// The seconds that a fader takes to reach silence. None for any other device.
std::optional<double> fadeSeconds(XmlElement device) {
    if (device.name() != "SampleFaderModulationDevice" || valueAt(device, "TempoSynced", false)) return std::nullopt;
    // A missing target level counts as full, so such a fader never reaches silence here.
    if (valueAt(device, "To/Value", 1.0) > 1e-6) return std::nullopt;
    const double delay = valueAt(device, "Delay/Value", 0.0);
    const double duration = valueAt(device, "Duration/Value", 0.0);
    // Both times are stored on a cubic scale: a delay of 0.5 and a duration of 1 give 32 * (0.125
    // + 1) = 36 seconds.
    const double seconds = 32 * (delay * delay * delay + duration * duration * duration);
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

// The devices act in their order, and one that adds to the volume can undo a fade before it.
std::optional<double> volEnd(XmlElement set) {
    std::optional<double> end;
    for (const XmlElement device : modulators(set)) {
        if (!movesVolume(device)) continue;
        const std::string operation = operatorOf(device);
        const auto fade = fadeSeconds(device);
        if (fade && operation == "*") {
            // Multiplying by a level that ends at zero silences whatever the earlier devices
            // produced.
            end = fade;
        } else if (end && operation != "*" && operation != "Min") {
            // Multiplying or taking the minimum cannot lift silence, so those devices leave the
            // end alone. A fade that is added, subtracted or maximised is itself silent in the
            // end, so the later time counts: 4 and 36 seconds give 36. Any other device cancels
            // the end.
            const bool fadesToo = fade && (operation == "+" || operation == "-" || operation == "Max");
            end = fadesToo ? std::max(end, fade) : std::nullopt;
        }
    }
    return end;
}

}  // namespace

void takeModulation(XmlElement sampleGenerator, Instrument& instrument) {
    const std::vector<XmlElement> sets = sampleGenerator.all("ModulationSets/ModulationSet");
    std::set<std::string> kinds;
    for (const XmlElement set : sets) {
        // One entry for each set, in set order, even where the volume has no end.
        instrument.volEnds.push_back(volEnd(set));
        for (const XmlElement device : modulators(set)) {
            // "SampleEnvelopeModulationDevice" becomes "Envelope". Devices that are inactive or
            // drive another target count too.
            kinds.insert(replaceAll(replaceAll(device.name(), "Sample", ""), "ModulationDevice", ""));
        }
    }
    const bool allUseFirstSet =
        std::ranges::all_of(instrument.samples, [](const SampleInfo& sample) { return sample.modSet == 0; });
    if (sets.size() == 1 && allUseFirstSet && kinds == std::set<std::string>{"Envelope"}) {
        instrument.env = volEnv(sets.front().child("Devices/SampleEnvelopeModulationDevice"));
    }
    if (!instrument.env) instrument.mods.assign(kinds.begin(), kinds.end());
}

}  // namespace trell::RenoiseReader
