/*
 * Converts a hardware instrument to an extension entry and back, and supplies the gain scale and
 * the warning prefix that go with it. `extEntry` writes seven members unconditionally and the
 * others only when they say something; `fromExt` demands those seven and lets the others fall
 * back. Keys and units must therefore be changed in both together.
 */
#include "devices/plugins/ExternalInst.h"

#include <fmt/core.h>

#include "base/Numbers.h"

namespace trell::ExternalInst {
namespace {

constexpr int64_t silenceMdb = -1'000'000;
constexpr int64_t loudestMdb = 100'000;
constexpr double mdbPerDecade = 20'000;
constexpr double microsecondsPerMs = 1000;
constexpr int64_t longestLatencyUs = 999'999'999;
constexpr int64_t highestInput = 1023;

// Both directions go through this table, so a key cannot differ between writing and reading. A
// field of -1 means none: it is not written, and a member that is absent or out of range reads as
// -1.
constexpr std::pair<const char*, int ExternalInstrument::*> programFields[] = {
    {"program", &ExternalInstrument::program},
    {"bank_msb", &ExternalInstrument::bankMSB},
    {"bank_lsb", &ExternalInstrument::bankLSB},
};

std::optional<int64_t> within(const ExtValue& member, int64_t low, int64_t high) {
    const auto value = member.intValue();
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

}  // namespace

std::string noteOn(std::string_view track, std::string_view text) {
    return fmt::format("External Instrument on '{}': {}", track, text);
}

// The logarithm needs a positive gain, so zero, negative and non-finite gains give the floor. A
// gain of 2 gives 20,000 × 0.30103, rounded to 6021.
int64_t mdb(double gain) {
    if (gain <= 0 || !std::isfinite(gain)) return silenceMdb;
    return clampToInteger<int64_t>(roundHalfUp(mdbPerDecade * std::log10(gain)), silenceMdb);
}

ExtValue extEntry(const ExternalInstrument& instrument) {
    ExtValue entry = ExtValue::Object{
        {"midi_port", instrument.midiPort},       {"midi_channel", instrument.midiChannel},
        {"audio_input", instrument.audioInput},   {"audio_stereo", instrument.audioStereo},
        {"logic_device", instrument.logicDevice}, {"logic_port", instrument.logicPort},
        {"logic_uid", instrument.logicUID},
    };
    if (instrument.inputGain != 1) entry.set("input_gain_mdb", mdb(instrument.inputGain));
    if (instrument.latencyMs > 0) {
        // Microseconds keep three decimals of a millisecond in an integer: 2.5 ms becomes 2500.
        entry.set("latency_us", clampToInteger<int64_t>(roundHalfUp(instrument.latencyMs * microsecondsPerMs)));
    }
    if (instrument.sendProgram) entry.set("send_program", true);
    for (const auto& [key, field] : programFields) {
        if (instrument.*field >= 0) entry.set(key, instrument.*field);
    }
    return entry;
}

std::optional<ExternalInstrument> fromExt(const ExtValue& entry) {
    const auto midiPort = entry["midi_port"].stringValue();
    const auto channel = within(entry["midi_channel"], 0, midiChannels);
    const auto input = within(entry["audio_input"], 0, highestInput);
    const auto stereo = entry["audio_stereo"].boolValue();
    const auto device = entry["logic_device"].stringValue();
    const auto port = entry["logic_port"].stringValue();
    const auto uid = within(entry["logic_uid"], 0, std::numeric_limits<uint32_t>::max());
    if (!midiPort || !channel || !input || !stereo || !device || !port || !uid) return std::nullopt;

    // Filled by position, so the order here must follow the order of the struct's fields.
    ExternalInstrument instrument{
        *midiPort, static_cast<int>(*channel), static_cast<int>(*input), *stereo, *device, *port, *uid};
    if (const auto gain = within(entry["input_gain_mdb"], silenceMdb, loudestMdb)) {
        // The inverse of `mdb`: -6000 gives 10 to the power of -0.3, about 0.501. A gain that is
        // absent or out of range leaves the field's default.
        instrument.inputGain = std::pow(10.0, *gain / mdbPerDecade);
    }
    // The divisor is a double, so fractions of a millisecond survive: 2500 gives 2.5.
    instrument.latencyMs = within(entry["latency_us"], 1, longestLatencyUs).value_or(0) / microsecondsPerMs;
    instrument.sendProgram = entry["send_program"].boolValue().value_or(false);
    for (const auto& [key, field] : programFields)
        instrument.*field = within(entry[key], 0, highestProgram).value_or(-1);
    return instrument;
}

}  // namespace trell::ExternalInst
