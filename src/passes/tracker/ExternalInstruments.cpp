/*
 * Goes through the tracks that hold a device with external MIDI settings and brings the to-do list
 * in line with the target. Clip controller lanes that the target does not take get an entry of
 * their own, and for Live the instrument entry is reworded to name the channel and program to set.
 * Only the to-do list changes; tracks, clips and devices stay as they are.
 */
#include "passes/tracker/ExternalInstruments.h"

#include <fmt/core.h>

#include <algorithm>
#include <set>

#include "base/Text.h"

namespace trell::Tracker {

void prepareExternalInstruments(Project& project, const WriterHolds& target) {
    for (const TrackPtr& track : project.allTracks()) {
        const auto plugin = std::ranges::find_if(track->channel->plugins,
                                                 [](const PluginPtr& device) { return device->external.has_value(); });
        if (plugin == track->channel->plugins.end()) continue;
        // Keyed by kind and controller number, so a lane that returns in several clips counts
        // once: CC 1 in three clips and pitch bend in one make 2.
        std::set<std::pair<int, int>> lanes;
        for (const MidiClipPtr& clip : track->midiClips) {
            for (const AutomationPtr& lane : clip->automation) {
                const AutoKind kind = lane->target.kind;
                if (kind == AutoKind::midiCC || kind == AutoKind::pitchBend || kind == AutoKind::channelPressure)
                    lanes.insert({static_cast<int>(kind), lane->target.controller.value_or(-1)});
            }
        }
        if (!lanes.empty() && !target.controllerLanes) {
            Todo::add(project, {track->name, "track", "MIDI controller lanes",
                                counted(std::ssize(lanes), "pitchbender / controller lane") +
                                    " not written: the converter writes no clip controller lanes for this app yet",
                                "Add them by hand if they matter."});
        }
        if (target.format != DAWFormat::ableton) continue;
        const ExternalInstrument& external = *(*plugin)->external;
        // Programs count from 0 in the model and from 1 in the text: program 0 reads as 1.
        std::string text = fmt::format(
            "written as an External Instrument without a port (Live stores the channel with the port: select the port "
            "and channel {}{})",
            external.midiChannel,
            external.sendProgram
                ? fmt::format("; it sends no program change: select program {} on the synth", external.program + 1)
                : "");
        constexpr std::string_view from = "written as an External Instrument";
        constexpr std::string_view to = "; the song names no MIDI port";
        project.todo.rewrite([&](const TodoPtr& todo) {
            if (todo->kind != "instrument" || todo->track != track->name) return;
            const size_t start = todo->problem.find(from);
            if (start == std::string::npos) return;
            const size_t stop = todo->problem.find(to, start);
            if (stop == std::string::npos) return;
            // The replaced part stops just before the words about the MIDI port, which stay. The
            // new text begins with the words in `from`, so a second run would find and replace the
            // same part.
            todo->problem.replace(start, stop - start, text);
        });
    }
}

}  // namespace trell::Tracker
