// The routings of a Live set: a track's audio and MIDI input, at "AudioInputRouting/Target" and
// "MidiInputRouting/Target" in its chain, the same for reading and for writing; the audio that keys a device's
// side-chain, at "SideChain/RoutedInput/Routable/Target"; and the outputs that the writer routes. Each routing also
// holds the two texts that Live shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/Sources.h"

namespace trell::LiveFormat {

// A routing's target and the texts Live shows for it.
struct Route {
    std::string target;
    std::string upper;
    std::string lower;
};

// An audio input as a set names it: none ("AudioIn/None"), the interface's inputs ("AudioIn/External/S<pair>" for a
// pair from 0, "/M<input>" for one), a track ("AudioIn/Track.<id>/<tap>") or the main output: a track resamples it as
// "AudioIn/Main" ("AudioIn/Master" before Live 12), shown as "Resampling", and a side-chain takes it at a tap,
// "AudioIn/Main/<tap>". The source of a track's input names no track: `trackId` does.
struct AudioInput {
    AudioSource source;
    std::string trackId;
};
// None for a target of another form.
std::optional<AudioInput> audioInputOf(std::string_view target);

// The route of an audio input; of a track's, the id and name it is written with. `forDevice` is a side-chain's,
// which shows no input as "No Output" where a track shows "No Input".
Route audioInputRoute(const AudioSource& source, int trackId, const std::string& trackName, bool forDevice);

// A MIDI input from outside the set: none ("MidiIn/None"), every port ("MidiIn/External.All/<channel>") or one
// ("MidiIn/External.Dev:<port>/<channel>"), the channel counted from 0 and -1 for every channel. None for another
// form: another track's MIDI is read apart.
std::optional<MidiSource> midiInputOf(std::string_view target);
Route midiInputRoute(const MidiSource& source);

// Where a track plays: through the main output, or the group that holds it (`inGroup`); through its sends only; into
// another track's input, by the id and name it is written with. A Drum Rack's chain plays into its rack.
Route mainOutputRoute(bool inGroup);
Route sendsOnlyRoute();
Route trackOutputRoute(int trackId, const std::string& trackName);
Route chainIntoRackRoute();

}  // namespace trell::LiveFormat
