// The state of Logic's External Instrument plug-in: a head, pairs of key and value, and a tail. All is little-endian.

#include <fmt/core.h>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/plugins/ExternalInst.h"

namespace trell::ExternalInst {
namespace {

// Place and width, in bytes, of a zero-terminated text. The offset counts from the record that the
// field belongs to, so those of the tail count from the tail's start.
struct TextField {
    int64_t offset;
    int64_t width;
};

namespace Head {
constexpr Field<uint32_t> bodySize{0};
constexpr Field<uint32_t> version{4};
constexpr Field<uint32_t> pairCount{8};
constexpr int64_t markOffset = 12;
constexpr TextField midiPort{24, 128};
// The port's text ends the head (24 + 128 = 152), and the pairs follow at once.
constexpr int64_t size = 152;
constexpr uint32_t writtenVersion = 0x0001'0001;
}  // namespace Head

namespace Pair {
constexpr Field<uint32_t> key{0};
constexpr Field<int32_t> value{4};
constexpr int64_t size = 8;
constexpr int64_t mostCount = 64;
}  // namespace Pair

namespace Tail {
constexpr Field<uint32_t> lead{0};
constexpr Field<uint32_t> uid{4};
constexpr TextField port{8, 64};
constexpr TextField device{72, 32};
constexpr int64_t size = 104;
constexpr uint32_t writtenLead = 100;
}  // namespace Tail

// Counted from the start of the whole state, which may have more before the head.
constexpr Field<uint8_t> monoFlag{81};

// The program and the banks are stored one higher, 0 being none.
namespace Key {
// The names after `sendProgram` count on: `program` is 12, `bankLSB` 13, `bankMSB` 14 and `count`
// 15, which sizes `Values`. The numbers themselves are stored in the state, so a name inserted
// among them would shift the meaning of those after it. Numbers without a name are still written,
// with the value 0.
enum : uint32_t {
    hasInput = 0,
    channel = 2,
    input = 4,
    gain = 5,
    hasInputAgain = 8,
    sendProgram = 11,
    program,
    bankLSB,
    bankMSB,
    count
};
}

using Values = std::array<int32_t, Key::count>;

// The stored gain is the decibels plus 24: 0 dB is stored as 24 and +12 dB as 36. Reading takes
// values up to 127, which is +103 dB, while writing stops at 36.
constexpr int lowestDb = -24;  // stored as 0
constexpr int highestDb = 12;
constexpr int highestStoredGain = 127;
constexpr int highestInput = 511;

std::string cstr(const ByteReader& record, TextField field) {
    return repairUTF8(record.cStringAt(field.offset, field.width));
}

// Leaves room for the closing zero.
void storeText(std::span<uint8_t> record, TextField field, std::string_view text) {
    // The bytes after the text are not touched. The closing zero is there because the body starts
    // out filled with zeros.
    storeBytes(record, field.offset, asBytes(prefixUTF8(text, field.width - 1)));
}

int orZero(int value, int highest) { return value >= 0 && value <= highest ? value : 0; }

// The gain starts at 24, so a state without that key reads as 0 dB and not as -24 dB. Unknown
// keys, from 15 up, are skipped, and of a key that occurs twice the last value counts.
Values readPairs(const ByteReader& pairs) {
    Values values{};
    values[Key::gain] = -lowestDb;
    for (int64_t at = 0; at < pairs.size(); at += Pair::size) {
        const uint32_t key = pairs.at(Pair::key + at);
        if (key < values.size()) values[key] = pairs.at(Pair::value + at);
    }
    return values;
}

// `audioStereo` must be set before the call, because it decides what the input number means: a
// stored 3 is input 2 × 3 - 1 = 5 in stereo and input 3 in mono.
void applyValues(const Values& values, ExternalInstrument& instrument) {
    const int input = orZero(values[Key::input], highestInput);
    instrument.audioInput = instrument.audioStereo && input > 0 ? 2 * input - 1 : input;
    instrument.midiChannel = orZero(values[Key::channel], midiChannels);
    instrument.inputGain = gainFromDB(std::clamp(values[Key::gain], 0, highestStoredGain) + lowestDb);
    instrument.sendProgram = values[Key::sendProgram] == 1;
    // Stored values 1 to 128 become 0 to 127. Both 0 and a value out of range come out as -1,
    // which means none.
    instrument.program = orZero(values[Key::program], highestProgram + 1) - 1;
    instrument.bankLSB = orZero(values[Key::bankLSB], highestProgram + 1) - 1;
    instrument.bankMSB = orZero(values[Key::bankMSB], highestProgram + 1) - 1;
}

// A mono input is written as the stereo pair that holds it.
Values valuesOf(const ExternalInstrument& instrument) {
    const auto stored = [](int number) { return number >= 0 && number <= highestProgram ? number + 1 : 0; };
    Values values{};
    // Integer division joins the two inputs of a pair: 5 gives 4 / 2 + 1 = 3, and 6 gives 5 / 2 +
    // 1 = 3 as well. Without an input this is 0, which also clears the two flags set next.
    values[Key::input] = instrument.audioInput >= 1 ? (instrument.audioInput - 1) / 2 + 1 : 0;
    values[Key::hasInput] = values[Key::hasInputAgain] = values[Key::input] != 0;
    values[Key::channel] = std::clamp(instrument.midiChannel, 0, midiChannels);
    values[Key::gain] = gainDb(instrument) - lowestDb;
    values[Key::sendProgram] = instrument.sendProgram;
    values[Key::program] = stored(instrument.program);
    values[Key::bankLSB] = stored(instrument.bankLSB);
    values[Key::bankMSB] = stored(instrument.bankMSB);
    return values;
}

}  // namespace

std::optional<ExternalInstrument> fromLogic(ByteView bytes) {
    const ByteReader state(bytes);
    // The mark stands 12 bytes into the head, so the start is counted back from it. With no mark
    // the start is -12, and the range check that follows has to turn that down.
    const int64_t start = state.find(mark).value_or(0) - Head::markOffset;
    if (!state.has(start, Head::size)) return std::nullopt;
    const ByteReader body = state.slice(start, state.size() - start);
    const int64_t pairCount = body.at(Head::pairCount);
    const int64_t size = body.at(Head::bodySize);
    const int64_t tailOffset = Head::size + pairCount * Pair::size;
    // The size is the state's own claim, so it must fit in the bytes at hand and also cover head,
    // pairs and tail. With 15 pairs it must be at least 152 + 120 + 104 = 376. The slices below
    // rely on these checks to stay in range.
    if (pairCount < 1 || pairCount > Pair::mostCount || size > body.size() || size < tailOffset + Tail::size) {
        return std::nullopt;
    }

    const ByteReader tail = body.slice(tailOffset, Tail::size);
    ExternalInstrument instrument{.midiPort = cstr(body, Head::midiPort),
                                  .audioStereo = state.at(monoFlag) != 1,
                                  .logicDevice = cstr(tail, Tail::device),
                                  .logicPort = cstr(tail, Tail::port),
                                  .logicUID = tail.at(Tail::uid)};
    applyValues(readPairs(body.slice(Head::size, pairCount * Pair::size)), instrument);
    return instrument;
}

// Writes the layout that `fromLogic` reads, 376 bytes with the head at the very start. The
// destination in the tail comes from `endpoint` and not from the instrument's Logic fields, so it
// has to be settled first, as `logicEndpoint` does.
Bytes logicState(const ExternalInstrument& instrument, const Endpoint& endpoint) {
    Bytes body(Head::size + Key::count * Pair::size + Tail::size);
    store(body, Head::bodySize, body.size());
    store(body, Head::version, Head::writtenVersion);
    store(body, Head::pairCount, Key::count);
    storeBytes(body, Head::markOffset, asBytes(mark));
    storeText(body, Head::midiPort, instrument.midiPort);

    const Values values = valuesOf(instrument);
    for (uint32_t key = 0; key < Key::count; ++key) {
        const int64_t at = Head::size + key * Pair::size;
        store(body, Pair::key + at, key);
        store(body, Pair::value + at, values[key]);
    }

    // The last 104 bytes begin at 272, right where the 15 pairs end, which is where `fromLogic`
    // looks for the tail.
    const auto tail = std::span(body).last(Tail::size);
    store(tail, Tail::lead, Tail::writtenLead);
    store(tail, Tail::uid, endpoint.uid);
    storeText(tail, Tail::port, endpoint.port);
    storeText(tail, Tail::device, endpoint.device);
    return body;
}

// A gain of 1.5 is 3.52 dB and gives 4. Results are held within -24 and +12, and infinite or NaN
// gains give -24.
int gainDb(const ExternalInstrument& instrument) {
    if (!std::isfinite(instrument.inputGain)) return lowestDb;
    return clampToInteger(roundHalfUp(dbFromGain(instrument.inputGain)), lowestDb, highestDb);
}

void logicWarnings(const ExternalInstrument& instrument, const Warn& warn, std::string_view track) {
    constexpr double toleranceDb = 0.05;
    const double exact = dbFromGain(instrument.inputGain);
    const int written = gainDb(instrument);
    // The tolerance lets small rounding differences pass: a gain of 0.5 is -6.02 dB and is written
    // as -6 without a warning, while 1.5 is 0.48 dB off and warns. Gains beyond the range show up
    // here too, because `written` is already limited.
    if (std::abs(exact - written) <= toleranceDb) return;
    warn(noteOn(track, fmt::format("input gain {:.1f} dB written as {} dB (Logic: -24 … +12 dB in 1 dB steps)", exact,
                                   written)));
}

// A Logic device or port that the instrument already carries is kept as it is, without a look at
// the connected destinations. This lets a state read by `fromLogic` keep its destination on a
// computer that lacks the device.
Endpoint logicEndpoint(const ExternalInstrument& instrument, const Warn& warn, std::string_view track) {
    const std::string& wanted = instrument.midiPort;
    if (wanted.empty()) return {};
    if (!instrument.logicDevice.empty() || !instrument.logicPort.empty()) {
        return {instrument.logicDevice, instrument.logicPort, instrument.logicUID};
    }

    const std::vector<MIDIDestination> destinations = midiDestinations();
    const auto deviceOf = [](const MIDIDestination& destination) { return destination.endpoint.device; };
    // A device's name alone identifies a port only if the device has a single one. With two ports,
    // the bare name would simply pick whichever is listed first.
    const bool isOnePortDevice = std::ranges::count(destinations, wanted, deviceOf) == 1;
    for (const auto& [displayName, endpoint] : destinations) {
        // The three forms have no rank among them: the first destination in the list that fits any
        // of them is taken.
        if (displayName == wanted || fmt::format("{} ({})", endpoint.device, endpoint.port) == wanted ||
            (isOnePortDevice && endpoint.device == wanted)) {
            return endpoint;
        }
    }
    warn(noteOn(track, fmt::format("MIDI port '{}' is not on this Mac; written by its name (Logic shows it as missing "
                                   "unless a one-port device of that name is connected)",
                                   wanted)));
    // The wanted name stands in for both device and port, and the identifier keeps its default.
    return {wanted, wanted};
}

}  // namespace trell::ExternalInst
