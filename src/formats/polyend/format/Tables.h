// The tracker's fixed vocabulary: effect numbers and names, volume scales and the words of the to-do list.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trell::PolyendReader {

namespace Effect {
inline constexpr int none = 0;
inline constexpr int off = 1;
inline constexpr int micromove = 2;
inline constexpr int roll = 3;
inline constexpr int chance = 4;
inline constexpr int randomNote = 5;
inline constexpr int randomInstrument = 6;
inline constexpr int randomVolume = 7;
inline constexpr int breakPattern = 13;
inline constexpr int midiChord = 14;
inline constexpr int tempo = 15;
inline constexpr int randomValue = 16;
inline constexpr int swing = 17;
inline constexpr int volume = 18;
inline constexpr int gateLength = 20;
inline constexpr int arpeggio = 21;
inline constexpr int slice = 25;
inline constexpr int panning = 31;
inline constexpr int microtuning = 34;
inline constexpr int tune = 40;
inline constexpr int last = 45;
}  // namespace Effect

// None above 45.
std::optional<std::string> effectName(int effect);

// MIDI controller effects, never reported one by one.
const std::set<int>& ccFx();
// Effects that the note conversion passes over in silence, on MIDI and on sample notes.
const std::set<int>& midiQuiet();
const std::set<int>& sampleQuiet();
// The only effects that a synth note takes.
const std::set<int>& synthOK();

// The engine's wording and the tracker's, in the order they are applied.
const std::vector<std::pair<std::string_view, std::string_view>>& words();

// Volume scales of older files, each from 0 to 255 to 0 to 100.
int projectVolume(int value);
int earlyProjectVolume(int value);
int instrumentVolume(int value);
int earlyInstrumentVolume(int value);

// A step volume of 0 to 100 as a gain: 50 is unity and 100 is +24 dB.
double levelOf(int volume);
// A track volume of 0 to 100 as a fader's gain: 86 is unity and 100 is +6 dB. Both tables keep ten decimals.
double trackFader(int volume);

// Ticks between the repeats of a roll, by its value; 0 is no roll.
int rollRate(int value);

// By an instrument's play mode.
std::string modeName(int mode);
// By the engine byte of a patch file; empty for an unknown one.
std::string synthEngineName(int engine);

}  // namespace trell::PolyendReader
