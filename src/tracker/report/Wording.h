// How the engine's to-do entries put things. Passes and readers find entries by these phrases and rewrite them, so the
// phrases are spelt here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace trell::Tracker {

namespace Wording {

inline constexpr const char* bendWhat = "pitch slides";
inline constexpr const char* bendAsAutomation = " as pitch-bend automation, range ";
inline constexpr const char* glideNote = "glide note";
inline constexpr const char* bendByHand = "Bend them by hand if it matters.";

inline constexpr const char* arpeggiatorKind = "midi_fx";
inline constexpr const char* arpeggiatorWhat = "Arpeggiator";
inline constexpr const char* withArpeggiator = " with an Arpeggiator (";
inline constexpr const char* fullGate = ", gate 100 %";  // the closing bracket is the start of `playsEachChord`
inline constexpr const char* playsEachChord = "): it plays each chord";
inline constexpr const char* groupArpeggioWhat = "arpeggio on the group";
inline constexpr const char* withMembersArpeggiator = " written there with the member's Arpeggiator";

inline constexpr const char* gateWhat = "Tremolo (gate)";
inline constexpr const char* playedBy = ": played by";
inline constexpr const char* playedByTremolo = ": played by a tremolo";

inline constexpr const char* convertedTo = "converted to the target's ";  // starts the entry of a translated effect

inline constexpr const char* writtenAsVolume = " written as volume automation";
inline constexpr const char* writtenAsLevels = " written as volume changes inside the notes";
inline constexpr const char* noTrackAutomation = "the converter writes no track automation for this app yet";
inline constexpr const char* drawVolumeAgain = "Draw the volume automation again if it matters.";

inline constexpr const char* noSampleAudio = "has no sample audio in the song";
inline constexpr const char* drawAgain = "Draw the automation again if it matters.";

inline constexpr const char* automationWhat = "automation";
// Closes the entry of a track's envelopes that are not carried, saying which others are.
inline constexpr const char* carriedEnvelopes = "mixer volume envelopes and the converted effects' main parameters are";

}  // namespace Wording

// "2 bars", "3/8 note", "0.1 beats".
std::string fmtBeats(double beats);

}  // namespace trell::Tracker
