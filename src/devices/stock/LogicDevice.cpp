/*
 * Holds the table of Logic devices that are read and written as stock devices, with each one's
 * kind, default values and stored header numbers. Three functions build the records in groups;
 * `logicDevices` gathers them once into a map by key, and `byPluginID` indexes that map by an
 * identifier made from the display name. The names of three EQ devices are kept in a list of their
 * own. The map and the index are built on first use and then stay unchanged, so pointers into them
 * remain valid until the program ends.
 */
#include "devices/stock/LogicDevice.h"

#include "base/Collections.h"
#include "base/Text.h"
#include "model/BuiltInDevices.h"
#include "platform/Unicode.h"

namespace trell::StockFX {
namespace {

using BuiltIn::Logic;

// A record takes its names from the device's row.
LogicDevice named(Logic names, LogicDevice device) {
    // The display name is the first of the row's stored names, and the plugin identifier is
    // derived from it. Reordering the stored names in the row would therefore change the
    // identifier that `byPluginID` finds the device under.
    const BuiltIn::LogicRow& row = BuiltIn::row(names);
    device.name = row.name;
    device.display = row.stored[0];
    return device;
}

// A default belongs to a slot by its position alone, counted from 0. In the stereo delay's list,
// for example, entry 2 is 500 and entry 3 is 250. Adding or dropping a number in the middle shifts
// every later slot, so a list has to be changed in place. Several devices may share a kind, as the
// two limiters do, so a kind does not identify a record.
std::vector<LogicDevice> tier1Devices() {
    // clang-format off
    return {
        named(Logic::compressor, {.id = LogicKey::compressor, .kind = "compressor", .version = 1,
         .defaults = {-20, 2.1, 15, 51, 0, 0.7, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7040, 1, 0, 0, 0, 1, 0, 100, 0, 0, 0,
                      0, 0},
         .b1 = {2, 1}, .b2 = 2, .h74 = {391, 390}, .h92 = 15, .sidechain = true}),
        named(Logic::stereoDelay, {.id = LogicKey::stereoDelay, .kind = "delay", .version = 1,
         .defaults = {30, 30, 500, 250, 35, 35, 0, 0, 0, 0, 1, 4, 0, 8, 0, 1, 2, 1, 1, 1, 1, 0, 20000, 20, 20000, 20,
                      0},
         .b1 = {3, 1}, .b2 = 1, .h74 = {235, 233}, .h92 = 10}),
        named(Logic::gain, {.id = LogicKey::gain, .kind = "gain", .version = 1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0, 0},
         .b1 = {3, 1}, .b2 = 1, .h74 = {818, 816}, .h92 = 40}),
        named(Logic::bitcrusher, {.id = LogicKey::bitcrusher, .kind = "bitcrusher", .version = 1,
         .defaults = {3, 0, 1, 8, 1, 100},
         .b1 = {2, 1}, .b2 = 1, .h74 = {536, 535}, .h92 = 24}),
        named(Logic::noiseGate, {.id = LogicKey::noiseGate, .kind = "gate", .version = 2,
         .defaults = {-50, -3, -100, 3, 40, 10, 20000, 20, 0, 0, 1, 0, 0, 0, -20},
         .b1 = {2, 1}, .b2 = 2, .h74 = {730, 729}, .h92 = 36, .sidechain = true}),
        named(Logic::limiter, {.id = LogicKey::limiter, .kind = "limiter", .version = 1,
         .defaults = {0, 5, 1, 250, 0, 0, 1, 1, 0, 0, 0, 0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {1022, 1021}, .h92 = 53}),
        named(Logic::adaptiveLimiter, {.id = LogicKey::adaptiveLimiter, .kind = "limiter",
         .version = 1, .defaults = {0, 3, 0, 1, 50, 1, 20, 0, 0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {940, 939}, .h92 = 47}),
    };
    // clang-format on
}

// Two records borrow the id of another device: the echo has that of the tape delay, and the
// microphaser that of the phaser. Their `variant`, 33 and 34, is what marks them as different
// devices, so it must not be dropped when a record is copied. Their defaults are their own: entry
// 4 is 20000 for the echo but 1500 for the tape delay.
std::vector<LogicDevice> tier2Devices() {
    // clang-format off
    return {
        named(Logic::chromaVerb, {.id = LogicKey::chromaVerb, .kind = "reverb", .version = 1,
         .defaults = {100, 50, 0, 8, 0, 1.1, 0, 0, 60, 60, 50, 50, 100, 0, 20, 0, 1, 0, 25, 0.5, 2, 12, 0, 210, 1, 0.75,
                      530, 0.75, 2, 1960, 0.7, 0.88, 5500, 0.88, 0.89, 0, 1, 0, 20, 2, 0.71, 1, 200, 0, 1, 1, 500, 0,
                      0.6, 1, 2000, 0, 0.6, 1, 5000, 0, 1, 1, 10400.001, 2, 0.71, 0, 1, 0, 0, 0, 0, -6.6, -8.1, -3.3, 0,
                      -6.6, -8.1, -1.5, 0, 0, 0, 0, 0, -3},
         .b1 = {3, 2}, .b2 = 1, .h74 = {2282, 2281}, .h92 = 153}),
        named(Logic::silverVerb, {.id = LogicKey::silverVerb, .kind = "reverb", .version = 1,
         .defaults = {30, 20, 20, 70, 6000, 410, 100, 0.65, 0.51, 60, 74, 26, 1},
         .b1 = {3, 2}, .b2 = 1, .h74 = {252, 251}, .h92 = 11}),
        named(Logic::overdrive, {.id = LogicKey::overdrive, .kind = "drive", .version = 1,
         .defaults = {6, 980, 0, 1, 1},
         .b1 = {2, 1}, .b2 = 1, .h74 = {568, 567}, .h92 = 26}),
        named(Logic::distortion, {.id = LogicKey::distortion, .kind = "drive", .version = 1,
         .defaults = {6, 980, 0, 1, 1},
         .b1 = {2, 1}, .b2 = 1, .h74 = {552, 551}, .h92 = 25}),
        named(Logic::chorus, {.id = LogicKey::chorus, .kind = "chorus", .version = 1,
         .defaults = {30, 10, 0.5, 0},
         .b1 = {3, 2}, .b2 = 1, .h74 = {97, 96}, .h92 = 6}),
        named(Logic::ensemble, {.id = LogicKey::ensemble, .kind = "chorus", .version = 1,
         .defaults = {30, 0.2, 3, 0.9, 16, 3.8, 8, 2, 0, 0, 100, 1, 1, 1},
         .b1 = {3, 2}, .b2 = 1, .h74 = {489, 488}, .h92 = 22}),
        named(Logic::tapeDelay, {.id = LogicKey::tapeDelay, .kind = "delay", .version = 1,
         .defaults = {0, 0, 0, 61, 1500, 520, 1, 4, 0, 40, 1.6, 13, 0.38, 50, 0, 120, 0, 0, 0, 90, 30, -5.4, 666.62, 0,
                      0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {202, 201}, .h92 = 8}),
        named(Logic::echo, {.id = LogicKey::tapeDelay, .kind = "delay", .version = 1,
         .defaults = {100, 250, 0, 44, 20000, 230, 1, 8, 50, 40, 0, 0, 0.2, 0, 0, 120, 7, 64, 37, 96, 78, 1, 0, 0, 0, 0,
                      0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {218, 217}, .h92 = 9, .variant = 33}),
        named(Logic::autoFilter, {.id = LogicKey::autoFilter, .kind = "autofilter", .version = 1,
         .defaults = {0, 0, 50, 0, 0, 3, 0.95, 100.1024, 0, 0, 2, 50, 0, 0, 0, -20, 0, 52, 50, 52, 50, 50, 0, 1, 1, -20,
                      180, 0, 0, 0, 0, 0.0087, 0, 1, 1, 1, 1, 0, 0},
         .b1 = {3, 2}, .b2 = 2, .h74 = {520, 519}, .h92 = 23, .sidechain = true}),
        named(Logic::phaser, {.id = LogicKey::phaser, .kind = "phaser", .version = 1,
         .defaults = {0.24, 0.48, 10, 50, 550, 13200, 12, 0, 180, 50, 0, 0, 0, 20000, 20, 0, 0, 0, 0, 0, 0},
         .b1 = {3, 1}, .b2 = 1, .h74 = {286, 284}, .h92 = 13}),
        named(Logic::microphaser, {.id = LogicKey::phaser, .kind = "phaser", .version = 1,
         .defaults = {0.22, 0.5, 0, 37, 550, 5400, 8, 0, -180, 50, 0, 0, 0, 20000, 20, 41, 0, 0, 0, 0, 0},
         .b1 = {3, 1}, .b2 = 1, .h74 = {339, 338}, .h92 = 14, .variant = 34}),
        named(Logic::flanger, {.id = LogicKey::flanger, .kind = "phaser", .version = 1,
         .defaults = {50, 50, 0.1333, 67, 0, 0, 0},
         .b1 = {3, 2}, .b2 = 1, .h74 = {150, 149}, .h92 = 7}),
        named(Logic::tremolo, {.id = LogicKey::tremolo, .kind = "tremolo", .version = 1,
         .defaults = {100, -14, 50, 100, 180, 0, 0, 0, 0},
         .b1 = {3, 2}, .b2 = 1, .h74 = {835, 834}, .h92 = 41}),
        named(Logic::clipDistortion, {.id = LogicKey::clipDistortion, .kind = "drive",
         .version = 1,
         .defaults = {15, 170, -16, 45, 4400, 5300, 0, 980, 0, 5},
         .b1 = {2, 1}, .b2 = 1, .h74 = {907, 906}, .h92 = 45}),
        named(Logic::chromaGlow, {.id = LogicKey::chromaGlow, .kind = "drive", .version = 1,
         .defaults = {0, 1, 0, 0, 1, 0, 0, 0, 0, 100, 0, 0, 0, 4, 0, 4000, 0.71, 0, 4, 0, 500, 0.71, 0, 120, 0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {2513, 2512}, .h92 = 186}),
    };
    // clang-format on
}

// The Retro Synth numbers its slots in blocks, most of which are unused.
std::vector<double> retroSynthDefaults() {
    // Each run is a first slot and the values that follow from it. The run at 0 fills slots 0 to 5
    // and the one at 7 fills slots 7 to 12, which leaves slot 6 without a default. Runs must not
    // overlap, since a later one would overwrite the earlier.
    const std::pair<int, std::vector<double>> runs[] = {
        {0, {0, 16, 1, 0, 0, -6.5}},
        {7, {-1, 2, 48, 0, 1, 0.22}},
        {100, {0, 0, 0, 0.02, 2, 0.13, 2, 0.28, 0, 4, 2, 0}},
        {200, {0, 0, 0.625, 0, 0, 2, 0.075, 10, -0.012, 0.5, 0.02, -2}},
        {301, {1, 50, 1, 50, 0, 0, 0, 0, 1, 50, 1, 50, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 0}},
        {400, {0, 1, 1, 0.484, 0, 0.67, 0, 0.5, 0}},
        {500, {0, 0, 1, 0, 0.5, 0.05}},
        {600, {0}},
        {602, {0, 0, 6.4, 1, 0.94}},
        {650, {0}},
        {652, {0, 1, 0.0625, 1, 1}},
        {700, {0}},
        {702, {0.4, 520, 0.764, 270, 0.71}},
        {800, {0}},
        {802, {0.4, 520, 0.764, 38, 0.51}},
        {900, {0, 0, 0}},
    };
    // The size is set by the last run, which starts at 900 and has 3 values. The copy does not
    // check bounds, so a run that reaches past slot 902 needs a larger size here. Slots that no
    // run covers keep `noDefault`.
    std::vector<double> values(903, noDefault);
    for (const auto& [start, run] : runs) std::ranges::copy(run, values.begin() + start);
    return values;
}

// There are 64 slots, 16 to a row, so the second number of the third row is slot 33. The `f` on
// 1.016 matters: widened to double it is the nearest 32-bit float, which differs slightly from the
// double 1.016 and equals a value that was held as a float.
std::vector<double> arpeggiatorDefaults() {
    constexpr double none = noDefault;
    // clang-format off
    return {1, 0, 0, 1, 1.016f, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 90,
            0, none, 50, 80, 100, 0, 0, 0, none, 0, none, 3, 0, 0, 0, 0,
            0, 5, 2, none, none, 0, 41, 108, 36, 40, none, none, 64, 3, none, none,
            -1, -1, none, none, -1, -1, none, none, -1, -1, none, none, 0, 0, 0, 0};
    // clang-format on
}

// Three chunks: an empty one, a binary property list with one step (a note of length 1 at velocity 80), and a list of
// 24 numbers.
Bytes arpTail() {
    // The text has to stay well-formed hex. A failed parse leaves `value()` with nothing to
    // return, and since this runs while the registry is built, the failure would affect the lookup
    // of every device and not just this one.
    return fromHex("6133314c 08000000"
                   "44434755 ba000000 62706c69 73743030 d4010203 04050607 05575665 7273696f 6e545555 49445553"
                   "74657073 5b416374 69766553 74657073 10015f10 24363844 30374236 322d3332 41362d34 3842312d"
                   "42433336 2d313234 37433330 38383631 34a108d3 090a0b0c 0d0e564c 656e6774 68545479 70655856"
                   "656c6f63 69747922 3f800000 544e6f74 65105008 11191e24 3032595b 62696e77 7c810000 00000000"
                   "01010000 00000000 000f0000 00000000 00000000 00000000 0083"
                   "5259454b 6c000000 18000000 00000000 03000000 01000000 04000000 02000000 05000000 07000000"
                   "06000000 08000000 09000000 0a000000 0b000000 0c000000 0d000000 0e000000 0f000000 10000000"
                   "11000000 12000000 13000000 14000000 15000000 16000000 17000000")
        .value();
}

// The three note effects leave out `h74` and `h92`, which keep the record's own initial values,
// and the synth alone is marked as an instrument. A slot without a default is written as
// `noDefault` so that those after it keep their places, as in slots 1 and 3 of the transposer. The
// chord trigger has no tail, while the other three carry fixed bytes.
std::vector<LogicDevice> instrumentsAndNoteEffects() {
    // clang-format off
    return {
        named(Logic::retroSynth, {.id = LogicKey::retroSynth, .kind = "synth", .version = 1,
         .defaults = retroSynthDefaults(), .b1 = {1, 1}, .b2 = 0, .h74 = {2229, 2229}, .h92 = 148,
         .tail = fromHex("46585858 08000000").value(), .instrument = true}),
        named(Logic::arpeggiator, {.id = LogicKey::arpeggiator, .kind = "arpeggiator",
         .version = 1, .defaults = arpeggiatorDefaults(), .b1 = {2, 1}, .b2 = 1, .tail = arpTail()}),
        named(Logic::transposer, {.id = LogicKey::transposer, .kind = "pitch", .version = 1,
         .defaults = {0, noDefault, 0, noDefault, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         .b1 = {2, 1}, .b2 = 1, .tail = fromHex("32335343 0c000000 ff0f0000").value()}),
        named(Logic::chordTrigger, {.id = LogicKey::chordTrigger, .kind = "chord", .version = 1,
         .defaults = {0, 21, 108, 57, 0, 0, 0, 20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         .b1 = {2, 1}, .b2 = 1}),
    };
    // clang-format on
}

}  // namespace

// Drops everything but letters and digits and keeps the case, so "Ab-C 2" becomes "logic.AbC2".
// The text is decoded first because a letter outside ASCII takes several bytes in UTF-8, which
// can't be judged one at a time. Names that differ only in spaces or punctuation get the same
// identifier.
std::string logicPluginID(std::string_view display) {
    std::u32string letters = decodeUTF8(display);
    std::erase_if(letters, [](char32_t scalar) { return !Unicode::isAlphanumeric(scalar); });
    return "logic." + encodeUTF8(letters);
}

std::string LogicDevice::pluginID() const { return logicPluginID(display); }

// These identifiers are made in the same way as those of the other devices, from the first stored
// name, but `byPluginID` does not index this list. A caller that needs the EQ devices has to
// search it separately. It is a short list in the order written below, not sorted by id.
const std::vector<std::pair<int64_t, EqDeviceName>>& eqDeviceNames() {
    static const auto names = [] {
        std::vector<std::pair<int64_t, EqDeviceName>> byID;
        constexpr std::pair<int64_t, Logic> devices[] = {
            {linearEQID, Logic::linearPhaseEQ}, {hipassID, Logic::highPassFilter}, {lowcutID, Logic::lowCut}};
        for (const auto& [id, device] : devices) {
            const BuiltIn::LogicRow& row = BuiltIn::row(device);
            byID.push_back({id, {row.name, logicPluginID(row.stored[0])}});
        }
        return byID;
    }();
    return names;
}

// The first call builds the map, and the language makes other threads wait until that is done.
// Nodes of a map don't move, so the address of a device can be kept, as `byPluginID` does.
const std::map<int64_t, LogicDevice>& logicDevices() {
    static const auto registry = [] {
        std::map<int64_t, LogicDevice> byKey;
        for (const auto& group : {tier1Devices(), tier2Devices(), instrumentsAndNoteEffects()}) {
            // `emplace` keeps the first record under a key and silently ignores a later one with
            // the same key. A new device therefore needs a key of its own, or it would be missing
            // here while `logicDeviceNames` still lists it.
            for (const LogicDevice& device : group) byKey.emplace(device.key(), device);
        }
        return byKey;
    }();
    return registry;
}

// Goes through the groups again and not through the map, so the names come in the order of the
// tables, not in that of the keys. Each call builds all the records afresh, tails included, so the
// result is worth keeping if it is needed often.
std::vector<std::string> logicDeviceNames() {
    std::vector<std::string> names;
    for (const auto& group : {tier1Devices(), tier2Devices(), instrumentsAndNoteEffects()}) {
        for (const LogicDevice& device : group) names.push_back(device.name);
    }
    return names;
}

// Returns null for an unknown identifier. The pointer refers to the record inside the registry, so
// the caller must not delete it.
const LogicDevice* byPluginID(std::string_view pluginID) {
    static const auto index = [] {
        // `std::less<>` lets the map be searched with a string view, without making a string for
        // each lookup. If two devices had the same identifier, the one with the lower key would be
        // kept, because the registry is walked in key order.
        std::map<std::string, const LogicDevice*, std::less<>> devices;
        for (const auto& [key, device] : logicDevices()) devices.emplace(device.pluginID(), &device);
        return devices;
    }();
    // What is found is a pointer to the stored pointer, so it is followed once, after the check
    // for null.
    const auto* found = findValue(index, pluginID);
    return found ? *found : nullptr;
}

// Returns null for any key but these two, which a caller has to expect. The numbers fit the
// positions in the defaults: counted from 0, entries 23 and 25 of the stereo delay are both 20,
// and entry 5 of the tape delay is 520. If those lists change, these numbers have to follow.
const CutSlots* lowCutIdx(int64_t key) {
    static const std::map<int64_t, CutSlots> slots{{LogicKey::stereoDelay, {22, {23, 25}}},
                                                   {LogicKey::tapeDelay, {4, {5}}}};
    return findValue(slots, key);
}

}  // namespace trell::StockFX
