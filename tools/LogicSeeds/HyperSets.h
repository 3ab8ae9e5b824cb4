// The three hyper sets every new Logic project holds, as the Hyper Editor of Logic 10.8 and 11 names and lays them out:
// the automatic set, the MIDI controls and the General MIDI drum kit. Each lists its lanes in order; the first is the
// set's own and the second carries the set's name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace trell::Logic::HyperSets {

// hyperSet() in main.cpp turns each lane into a fixed part followed by the length and text of its
// name. Several fields there aren't stored here but worked out from the lane's position and
// status, so moving a lane or changing its status also changes its written shape and form.
struct Lane {
    // Status and number are tested together: controller with number 7 gets the range 0xFF, any
    // other pair gets anyNumber. A note lane numbered 7 would therefore not count as volume.
    uint8_t status, number;
    // A view, not a copy: the text must outlive the lane, as the string literals below do.
    std::string_view name;
    bool grouped = false;  // a hi-hat or tom lane of the drum kit
};

// The lane count is taken from the span, but the words are plain constants that nothing
// recomputes. A lane added to one of the arrays is written without further change, while word
// keeps its old value until it is edited by hand.
struct Set {
    // Shifted left by 16 to form the reference: 4 becomes 0x40000.
    uint32_t number;  // the upper half of the record's reference word
    // Repeated in every lane of the set, not stored once for the record.
    uint16_t word, word2;
    // Written to the lane at index 1 alone, so that lane has to stay second.
    uint8_t nameMark;  // in the lane that carries the set's name
    std::span<const Lane> lanes;
};

// MIDI status bytes with the channel bits zero. hyperSet() compares the whole byte, so a status
// carrying a channel, such as 0x91, would miss the note test and get form 6 instead of 16.
inline constexpr uint8_t controller = 0xB0, note = 0x90, pitchBend = 0xE0, channelPressure = 0xD0, polyPressure = 0xA0,
                         program = 0xC0;
// The first three are standard MIDI controller numbers. MIDI data bytes end at 0x7F, so 0x80 can't
// be mistaken for a real controller or note number.
inline constexpr uint8_t volume = 0x07, pan = 0x0A, modulation = 0x01, any = 0x80;
// The velocities of every note.
inline constexpr uint8_t allNotes = 0xBC;

// Both lanes are controller 7 and differ by position: the first gets shape 0, the second shape -6
// and the name mark. Two lanes at 602 give the set's word, 1204.
inline constexpr Lane automaticLanes[] = {{controller, volume, "Volume"}, {controller, volume, "Automatic"}};

// Nine lanes at 602 give 5418. Pitch Bend is the one lane in these sets that takes shape -4 and
// form 3; All Velocities has a note status and so takes form 16 like a drum lane.
inline constexpr Lane midiControlLanes[] = {{controller, volume, "Volume"},
                                            {controller, volume, "MIDI Controls"},
                                            {controller, pan, "Pan"},
                                            {controller, modulation, "Modulation"},
                                            {pitchBend, any, "Pitch Bend"},
                                            {channelPressure, any, "Aftertouch"},
                                            {polyPressure, any, "Poly Aftertouch"},
                                            {program, any, "Program"},
                                            {note, allNotes, "All Velocities"}};

// The lanes are written in this order, which is not numeric: the hi-hats 42, 44 and 46 stand
// together, then 49, then the toms from 41 to 50. Sorting by note would split both runs of grouped
// lanes. Each note from 28 to 87 appears once, which with the two leading controller lanes makes
// 62.
inline constexpr Lane drumKitLanes[] = {{controller, volume, "Volume"},
                                        {controller, volume, "GM Drum Kit"},
                                        {note, 28, "SLAP"},
                                        {note, 29, "SCRAPUSH"},
                                        {note, 30, "SCRAPULL"},
                                        {note, 31, "STICKS"},
                                        {note, 32, "SQ CLICK"},
                                        {note, 33, "METROCLICK"},
                                        {note, 34, "METROBELL"},
                                        {note, 35, "KICK 2"},
                                        {note, 36, "KICK 1"},
                                        {note, 37, "SIDESTICK"},
                                        {note, 38, "SD 1"},
                                        {note, 39, "HANDCLAP"},
                                        {note, 40, "SD 2"},
                                        {note, 42, "Closed HH", true},
                                        {note, 44, "PED HH", true},
                                        {note, 46, "Open HH", true},
                                        {note, 49, "CRASH 1"},
                                        {note, 41, "Low TOM 2", true},
                                        {note, 43, "Low TOM 1", true},
                                        {note, 45, "Mid TOM 2", true},
                                        {note, 47, "Mid TOM 1", true},
                                        {note, 48, "High TOM 2", true},
                                        {note, 50, "High TOM 1", true},
                                        {note, 51, "RIDE 1"},
                                        {note, 52, "CHINA"},
                                        {note, 53, "RIDE BELL"},
                                        {note, 54, "TAMB."},
                                        {note, 55, "SPLASH"},
                                        {note, 56, "COWBELL"},
                                        {note, 57, "CRASH 2"},
                                        {note, 58, "VIBRA"},
                                        {note, 59, "RIDE 2"},
                                        {note, 60, "H BONGO"},
                                        {note, 61, "L BONGO"},
                                        {note, 62, "MH CONGA"},
                                        {note, 63, "OH CONGA"},
                                        {note, 64, "L CONGA"},
                                        {note, 65, "H TIMB"},
                                        {note, 66, "L TIMB"},
                                        {note, 67, "H AGOGO"},
                                        {note, 68, "L AGOGO"},
                                        {note, 69, "CABASA"},
                                        {note, 70, "MARACAS"},
                                        {note, 71, "SH WHISTLE"},
                                        {note, 72, "LL WHISTLE"},
                                        {note, 73, "S GUIRO"},
                                        {note, 74, "L GUIRO"},
                                        {note, 75, "CLAVES"},
                                        {note, 76, "H WOODBLO"},
                                        {note, 77, "L WOODBLO"},
                                        {note, 78, "M CUICA"},
                                        {note, 79, "O CUICA"},
                                        {note, 80, "M TRIANGL"},
                                        {note, 81, "O TRIANGL"},
                                        {note, 82, "SHAKER"},
                                        {note, 83, "JINGLEB."},
                                        {note, 84, "BELLTREE"},
                                        {note, 85, "CASTANET"},
                                        {note, 86, "M SURDO"},
                                        {note, 87, "O SURDO"}};

// The set's words: 602 for each lane of the first two sets; the drum kit's are its own, as is its name's mark.
inline constexpr Set sets[] = {
    {0, 1204, 0, 0, automaticLanes}, {4, 5418, 0, 0, midiControlLanes}, {8, 60825, 0x91CC, 0x13, drumKitLanes}};

}  // namespace trell::Logic::HyperSets
