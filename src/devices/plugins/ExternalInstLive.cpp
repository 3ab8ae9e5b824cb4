// Live's External Instrument device. Its routing targets count channels, inputs and pairs from 0.

#include <fmt/core.h>

#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/plugins/ExternalInst.h"
#include "model/LiveTaper.h"

namespace trell::ExternalInst {
namespace {

constexpr std::string_view midiPrefix = "MidiOut/External.Dev:";
constexpr std::string_view audioPrefix = "AudioIn/External/";
constexpr int highestInputIndex = 511;

// After the prefix, "Synth/3" is port "Synth" on channel 4. The split is at the last slash because
// a port name may hold slashes itself: "A/B" does not end in a number and stays whole. A number
// outside 0 to 15 is still cut from the name, but the channel keeps its default.
void readMIDIOutput(std::string_view target, ExternalInstrument& instrument) {
    if (!target.starts_with(midiPrefix)) return;
    target.remove_prefix(midiPrefix.size());
    const size_t slash = target.rfind('/');
    const auto channel = slash == target.npos ? std::nullopt : parseInteger(target.substr(slash + 1));
    instrument.midiPort = channel ? target.substr(0, slash) : target;
    if (channel && *channel >= 0 && *channel < midiChannels) instrument.midiChannel = *channel + 1;
}

void readAudioInput(std::string_view target, ExternalInstrument& instrument) {
    if (!target.starts_with(audioPrefix)) return;
    target.remove_prefix(audioPrefix.size());
    const bool stereo = target.starts_with('S');
    // Only digits may follow the letter. That rules out a sign, so the index below cannot be
    // negative.
    if ((!stereo && !target.starts_with('M')) || target.find_first_not_of("0123456789", 1) != target.npos) return;
    const auto index = parseInteger(target.substr(1));
    if (!index || *index > highestInputIndex) return;
    instrument.audioStereo = stereo;
    // The model counts from 1 and names a stereo pair by its left input: M3 is input 4, and S3 is
    // 2 × 3 + 1 = 7. The bound of 511 keeps the highest pair at 1023, which is also the most that
    // `fromExt` accepts.
    instrument.audioInput = (stereo ? 2 * *index : *index) + 1;
}

// Unless the flag is "true", the value is in milliseconds already. Otherwise it counts samples:
// 441 at a rate of 44,100 give 10 ms. Without a positive rate they cannot be converted, and the
// latency is 0.
double latencyMsOf(XmlElement device, double sampleRate) {
    const double latency = parseDouble(device.value("LatencyValue/Value").value_or("")).value_or(0);
    if (latency <= 0) return 0;
    if (device.value("LatencyValue/IsValueSampleBased") != "true") return latency;
    return sampleRate > 0 ? latency / sampleRate * 1000 : 0;
}

// The inverse of `readMIDIOutput`: channel 4 is written as "/3" and displayed as "Ch. 4". An empty
// port returns before the channel is looked at, so it gives no warning.
LiveRouting midiRouting(const ExternalInstrument& instrument, const Warn& warn, std::string_view track) {
    if (instrument.midiPort.empty()) return {"MidiOut/None", "No Output"};
    int channel = instrument.midiChannel;
    if (channel < 1 || channel > midiChannels) {
        warn(noteOn(track, "MIDI channel All written as channel 1 (Live sends on one channel)"));
        channel = 1;
    }
    return {fmt::format("{}{}/{}", midiPrefix, instrument.midiPort, channel - 1), instrument.midiPort,
            fmt::format("Ch. {}", channel)};
}

LiveRouting audioRouting(const ExternalInstrument& instrument) {
    if (instrument.audioInput < 1) return {"AudioIn/None", "No Output"};
    const int index = instrument.audioInput - 1;
    if (!instrument.audioStereo)
        return {fmt::format("{}M{}", audioPrefix, index), "Ext. In", std::to_string(index + 1)};
    // `index | 1` gives the odd input of the pair: indexes 2 and 3 both give 3, displayed as
    // "3/4", just as `index / 2` gives S1 for both. A stereo instrument on an even input is thus
    // written as the pair that holds it.
    const int left = index | 1;
    return {fmt::format("{}S{}", audioPrefix, index / 2), "Ext. In", fmt::format("{}/{}", left, left + 1)};
}

}  // namespace

// The program, the banks and the Logic fields are not read from the device and stay at their
// defaults.
ExternalInstrument fromLive(XmlElement device, double sampleRate) {
    ExternalInstrument instrument;
    readMIDIOutput(device.value("OutputHelper/Routable/Target").value_or(""), instrument);
    readAudioInput(device.value("InputHelper/Routable/Target").value_or(""), instrument);
    const auto gain = parseDouble(device.value("InputHelper/Volume/Manual").value_or(""));
    if (gain && *gain >= 0) instrument.inputGain = *gain;
    instrument.latencyMs = latencyMsOf(device, sampleRate);
    return instrument;
}

LiveRoutings liveTargets(const ExternalInstrument& instrument, const Warn& warn, std::string_view track) {
    return {midiRouting(instrument, warn, track), audioRouting(instrument)};
}

// `chosen` takes the values from 0 up, as a negative one means none. Sending with nothing chosen
// still warns, as "none chosen, send on"; program 5 without sending reads "program 5".
void liveWarnings(const ExternalInstrument& instrument, const Warn& warn, std::string_view track) {
    const std::pair<const char*, int> settings[] = {
        {"program", instrument.program}, {"bank MSB", instrument.bankMSB}, {"bank LSB", instrument.bankLSB}};
    std::vector<std::string> chosen;
    for (const auto& [name, value] : settings) {
        if (value >= 0) chosen.push_back(fmt::format("{} {}", name, value));
    }
    if (instrument.sendProgram || !chosen.empty()) {
        warn(noteOn(track, fmt::format("program change ({}{}) not converted (Live's External Instrument sends none)",
                                       chosen.empty() ? "none chosen" : join(chosen, ", "),
                                       instrument.sendProgram ? ", send on" : "")));
    }
    // The comparison is between linear gains; decibels are worked out for the text alone.
    if (instrument.inputGain > LiveTaper::inputTop) {
        warn(noteOn(track, fmt::format("input gain {:.1f} dB written as +24 dB (Live's maximum)",
                                       dbFromGain(instrument.inputGain))));
    }
}

}  // namespace trell::ExternalInst
