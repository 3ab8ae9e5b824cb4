/*
 * Converts a chord of added voices between the neutral parameters, Live's Chord and Logic's Chord
 * Trigger. Live has a shift, velocity and chance for each voice plus a strum, and all of these
 * pass in both directions. Logic has a list of keys as semitones from the played one, so velocity,
 * chance and strum are reported as approximated when they matter. The played key is 0 in Logic's
 * list but is implied in the neutral form, so reading takes it out and writing puts it first.
 */
#include "devices/stock/notes/Chord.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/PluginSettings.h"

namespace trell::StockFX {
namespace {

constexpr int widestShift = 36;  // semitones
constexpr int playedKey = 0;

namespace Slot {
constexpr size_t multiMode = 0, lowestKey = 1, highestKey = 2, triggerKey = 3, transpose = 8;
}
constexpr int lowestPianoKey = 21, highestPianoKey = 108, middleC = 60;

// Keeps the first of equal keys and the order of the list: 0, 4, 7, 4 gives 4, 7.
std::vector<int> voicesOf(const std::vector<int>& keys) {
    std::vector<int> voices;
    for (const int key : keys) {
        if (key != playedKey && !contains(voices, key)) voices.push_back(key);
    }
    return voices;
}

// A velocity that is NaN fails the comparison, so such a voice counts as altered.
bool playsAsPlayed(const ParamView& p, int voice) {
    return std::abs(p[voiceKey("velocity", voice)] - 1) <= 1e-6 &&
           finiteOr(p[voiceKey("chance", voice)], 0) >= 0.999999;
}

}  // namespace

Readings chordFromLive(const LiveSource& live) {
    Readings params{{"strum", live.value("Strum", 0)}};
    // Voices are numbered from 1 in the parameter names on both sides. A missing value reads as no
    // shift, full velocity and certain chance.
    for (int voice = 1; voice <= chordVoices; ++voice) {
        params[voiceKey("shift", voice)] = live.value(voiceKey("Shift", voice), 0);
        params[voiceKey("velocity", voice)] = live.value(voiceKey("Velocity", voice), 1);
        params[voiceKey("chance", voice)] = live.value(voiceKey("Chance", voice), 1);
    }
    if (whole(live.value("UseCurrentScale", 0)) != 0)
        live.warn("Chord in scale degrees (Use Current Scale) not converted: read as semitones");
    if (live.differs("StrumTension", 0, 1e-9) || live.differs("StrumCrescendo", 0, 1e-9)) {
        live.warn("Chord strum tension / crescendo not converted");
    }
    return params;
}

LiveValues chordLiveValues(const ParamView& p, LiveTarget& live) {
    LiveValues values;
    for (int voice = 1; voice <= chordVoices; ++voice) {
        const auto key = [&](std::string_view word) { return voiceKey(word, voice); };
        // The shift is limited first and then made whole, since it is written in whole semitones.
        // The scale degrees are set to 0 so that the semitone shift stands alone.
        values.push_back({key("Shift"), whole(live.clamp(p[key("shift")], -widestShift, widestShift, "chord shift"))});
        values.push_back({key("ShiftScaleDegrees"), 0});
        values.push_back({key("Velocity"), live.clamp(p[key("velocity")], 0.01, 2, "chord velocity")});
        values.push_back({key("Chance"), live.clamp(p[key("chance")], 0, 1, "chord chance")});
    }
    values.push_back({"Strum", live.clamp(p["strum"], -400, 400, "strum")});
    values.push_back({"StrumTension", 0.0});
    values.push_back({"StrumCrescendo", 0.0});
    values.push_back({"UseCurrentScale", false});
    return values;
}

Params chordTrigFromLogic(const LogicSource& logic) {
    const std::vector<int> keys = ChordVector::keys(logic.stored);
    std::vector<int> voices = voicesOf(keys);
    if (whole(logic[Slot::multiMode]) != 0) logic.warn("Chord Trigger Multi mode (a chord per key) not converted");
    if (whole(logic[Slot::transpose]) != 0) logic.warn("Chord Trigger's Chord Transpose not converted");
    // An empty list has no chord to compare, so it gives no warning.
    if (!keys.empty() && !contains(keys, playedKey)) {
        logic.warn("approximated: Chord Trigger's chord leaves out the played key; it sounds too");
    }
    // voicesOf left out the played key, so the message adds 1 to both counts. The cut keeps the
    // earliest voices and stops the numbering below from going past chordVoices.
    if (voices.size() > chordVoices) {
        logic.warn(
            fmt::format("Chord Trigger's chord has {} keys: the first {} kept", voices.size() + 1, chordVoices + 1));
        voices.resize(chordVoices);
    }
    // Warns only when the range cuts into the piano's keys 21 to 108; a wider one loses nothing on
    // a piano keyboard.
    if (whole(logic[Slot::lowestKey]) > lowestPianoKey || whole(logic[Slot::highestKey]) < highestPianoKey) {
        logic.warn("Chord Trigger key range not converted (the chord on every key)");
    }

    Params params;
    int voice = 0;
    // The voice number is raised before use, so the first shift goes to voice 1. Velocity, chance
    // and strum are not set here.
    for (const int shift : voices) params[voiceKey("shift", ++voice)] = std::clamp(shift, -widestShift, widestShift);
    return params;
}

void chordTrigLogicParams(const ParamView& p, LogicTarget& logic) {
    std::vector<int> keys{playedKey};
    for (int voice = 1; voice <= chordVoices; ++voice) {
        const int shift = whole(p[voiceKey("shift", voice)]);
        // A voice with shift 0 adds no key, so its velocity and chance are not checked either.
        if (shift == 0) continue;
        if (!contains(keys, shift)) keys.push_back(std::clamp(shift, -widestShift, widestShift));
        if (!playsAsPlayed(p, voice)) {
            logic.approximated(
                "the chord voices' velocity and chance (Chord Trigger plays every voice at the played velocity)");
        }
    }
    if (std::abs(finiteOr(p["strum"], 0)) > 1e-6)
        logic.approximated("the strum (Chord Trigger plays the chord at once)");

    logic[Slot::multiMode] = 0;
    logic[Slot::lowestKey] = lowestPianoKey;
    logic[Slot::highestKey] = highestPianoKey;
    logic[Slot::triggerKey] = middleC;
    logic[ChordVector::keyCount] = static_cast<double>(keys.size());
    // Fills every key slot, so keys from an earlier chord don't remain. The filler 0 is also the
    // played key's number, which is why the count is stored separately. mostKeys has to be at
    // least chordVoices + 1 for a full chord to fit.
    for (size_t i = 0; i < ChordVector::mostKeys; ++i) logic[ChordVector::firstKey + i] = i < keys.size() ? keys[i] : 0;
}

}  // namespace trell::StockFX
