// Track automation: the lanes of the written channels, and the controller lanes lifted from their MIDI clips, become
// automation events merged into the "*Automation" holder that the project already has for each channel object.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/logic/format/ProjectData.h"
#include "model/Track.h"

namespace trell::Logic::LogicAutomation {

using Warn = std::function<void(std::string)>;

// One written track, under its name as it stands in the ProjectData ("Stereo Out" for the master).
struct TrackLanes {
    std::string name;
    ChannelPtr channel;
    std::map<Serial, int> sendSlots;       // the send slot, from 0, of each send target track as the sends were written
    std::vector<AutomationPtr> clipLanes;  // the MIDI clips' controller lanes in song time
};

// Lanes left out for what they automate or where they stand, each with a warning that says why.
struct LanesLeftOut {
    int64_t lanes = 0, points = 0;
    std::set<std::string> tracks;

    void add(const std::string& track, const Automation& lane);
    void add(const LanesLeftOut& other);
    // The report's line for them, when there are any.
    std::optional<std::string> text() const;
};

struct Written {
    int64_t lanes = 0;
    int64_t points = 0;
    // Of tracks whose holder found no sequence number left: the regions and other holders took them all.
    int64_t unplacedLanes = 0, unplacedTracks = 0;
    LanesLeftOut leftOut;
};

// The insert numbers, from 1, that the plug-in writer gives a channel's plug-ins, by plug-in, on an instrument strip
// or another.
using InsertSlots = std::function<std::map<Serial, int64_t>(const Channel& channel, bool instrument)>;

// Without `insertSlots` no plug-in is written to the project, and neither is any plug-in lane. `bpm` is the song's
// tempo, which some built-in device lanes depend on. What cannot be written is a warning; nothing fails.
Written addAutomation(LogicProjectData& data, const std::vector<TrackLanes>& tracks, const InsertSlots& insertSlots,
                      double bpm, const Warn& warn);

// Why the lane of an Audio Unit parameter cannot be written, if it cannot. `slot` is the plug-in's insert number.
std::optional<std::string> pluginParamSkip(const Plugin* plugin, std::optional<int64_t> slot,
                                           const std::string& paramID);
std::string slotPast15(const Plugin& plugin, int64_t slot);

}  // namespace trell::Logic::LogicAutomation
