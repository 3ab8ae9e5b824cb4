#include "devices/stock/LogicDevice.h"

#include "base/Collections.h"
#include "base/Text.h"
#include "platform/Unicode.h"

namespace trell::StockFX {
namespace {

std::vector<LogicDevice> tier1Devices() {
    // clang-format off
    return {
        {.id = LogicKey::compressor, .name = "Compressor", .display = "Compressor", .kind = "compressor", .version = 1,
         .defaults = {-20, 2.1, 15, 51, 0, 0.7, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7040, 1, 0, 0, 0, 1, 0, 100, 0, 0, 0,
                      0, 0},
         .b1 = {2, 1}, .b2 = 2, .h74 = {391, 390}, .h92 = 15, .sidechain = true},
        {.id = LogicKey::stereoDelay, .name = "Stereo Delay", .display = "St-Delay", .kind = "delay", .version = 1,
         .defaults = {30, 30, 500, 250, 35, 35, 0, 0, 0, 0, 1, 4, 0, 8, 0, 1, 2, 1, 1, 1, 1, 0, 20000, 20, 20000, 20,
                      0},
         .b1 = {3, 1}, .b2 = 1, .h74 = {235, 233}, .h92 = 10},
        {.id = LogicKey::gain, .name = "Gain", .display = "Gain", .kind = "gain", .version = 1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0, 0},
         .b1 = {3, 1}, .b2 = 1, .h74 = {818, 816}, .h92 = 40},
        {.id = LogicKey::bitcrusher, .name = "Bitcrusher", .display = "Bitcrusher", .kind = "bitcrusher", .version = 1,
         .defaults = {3, 0, 1, 8, 1, 100},
         .b1 = {2, 1}, .b2 = 1, .h74 = {536, 535}, .h92 = 24},
        {.id = LogicKey::noiseGate, .name = "Noise Gate", .display = "Noise Gate", .kind = "gate", .version = 2,
         .defaults = {-50, -3, -100, 3, 40, 10, 20000, 20, 0, 0, 1, 0, 0, 0, -20},
         .b1 = {2, 1}, .b2 = 2, .h74 = {730, 729}, .h92 = 36, .sidechain = true},
        {.id = LogicKey::limiter, .name = "Limiter", .display = "Limiter", .kind = "limiter", .version = 1,
         .defaults = {0, 5, 1, 250, 0, 0, 1, 1, 0, 0, 0, 0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {1022, 1021}, .h92 = 53},
        {.id = LogicKey::adaptiveLimiter, .name = "Adaptive Limiter", .display = "AdLimit", .kind = "limiter",
         .version = 1, .defaults = {0, 3, 0, 1, 50, 1, 20, 0, 0},
         .b1 = {2, 1}, .b2 = 1, .h74 = {940, 939}, .h92 = 47},
    };
    // clang-format on
}

// The Retro Synth numbers its slots in blocks, most of which are unused.
std::vector<double> retroSynthDefaults() {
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
    std::vector<double> values(903, noDefault);
    for (const auto& [start, run] : runs) std::ranges::copy(run, values.begin() + start);
    return values;
}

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

std::vector<LogicDevice> instrumentsAndNoteEffects() {
    // clang-format off
    return {
        {.id = LogicKey::retroSynth, .name = "Retro Synth", .display = "Retro Synth", .kind = "synth", .version = 1,
         .defaults = retroSynthDefaults(), .b1 = {1, 1}, .b2 = 0, .h74 = {2229, 2229}, .h92 = 148,
         .tail = fromHex("46585858 08000000").value(), .instrument = true},
        {.id = LogicKey::arpeggiator, .name = "Arpeggiator", .display = "Arpeggiator", .kind = "arpeggiator",
         .version = 1, .defaults = arpeggiatorDefaults(), .b1 = {2, 1}, .b2 = 1, .tail = arpTail()},
        {.id = LogicKey::transposer, .name = "Transposer", .display = "Transposer", .kind = "pitch", .version = 1,
         .defaults = {0, noDefault, 0, noDefault, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         .b1 = {2, 1}, .b2 = 1, .tail = fromHex("32335343 0c000000 ff0f0000").value()},
        {.id = LogicKey::chordTrigger, .name = "Chord Trigger", .display = "ChordTrig", .kind = "chord", .version = 1,
         .defaults = {0, 21, 108, 57, 0, 0, 0, 20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         .b1 = {2, 1}, .b2 = 1},
    };
    // clang-format on
}

}  // namespace

std::string LogicDevice::pluginID() const {
    std::u32string letters = decodeUTF8(display);
    std::erase_if(letters, [](char32_t scalar) { return !Unicode::isAlphanumeric(scalar); });
    return "logic." + encodeUTF8(letters);
}

const std::map<int64_t, LogicDevice>& logicDevices() {
    static const auto registry = [] {
        std::map<int64_t, LogicDevice> byKey;
        for (const auto& group : {tier1Devices(), instrumentsAndNoteEffects()}) {
            for (const LogicDevice& device : group) byKey.emplace(device.key(), device);
        }
        return byKey;
    }();
    return registry;
}

const LogicDevice* byPluginID(std::string_view pluginID) {
    static const auto index = [] {
        std::map<std::string, const LogicDevice*, std::less<>> devices;
        for (const auto& [key, device] : logicDevices()) devices.emplace(device.pluginID(), &device);
        return devices;
    }();
    const auto* found = findValue(index, pluginID);
    return found ? *found : nullptr;
}

const CutSlots* lowCutIdx(int64_t key) {
    static const std::map<int64_t, CutSlots> slots{{LogicKey::stereoDelay, {22, {23, 25}}},
                                                   {LogicKey::tapeDelay, {4, {5}}}};
    return findValue(slots, key);
}

}  // namespace trell::StockFX
