/*
 * Fills Live's default set with a song and saves it, in one pass whose order matters. `write`
 * first settles the drum racks and the plan, then writes the frame, the tracks, the main track and
 * its channel, and only then the routing, losses, version and next free id. The stages share the
 * ids, samples and losses through `SetShared`. The free functions below prepare the song before a
 * `SetWriter` is made for it.
 */
#include "formats/live/write/SetWriter.h"

#include "files/Safety.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/live/write/ChannelLanes.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/DrumMachines.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/SetLevel.h"
#include "formats/live/write/SetPlan.h"
#include "formats/live/write/TrackWriter.h"
#include "model/Colours.h"
#include "model/Flatten.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {
namespace {

// What a write counts, the stages' counts added to those every write gives.
Counts setCounts(std::initializer_list<const Counts*> stages) {
    Counts counts;
    // Every key starts at 0, so a caller finds it even when no stage counted such a thing.
    for (const char* key : {"tracks", "midi_clips", "notes", "audio_clips", "slot_clips", "audio_files", "locators",
                            "tempo_points", "meter_points", "automation_lanes", "automation_points"})
        counts[key] = 0;
    for (const Counts* stage : stages) {
        for (const auto& [key, count] : *stage) counts[key] += count;
    }
    return counts;
}

}  // namespace

// `output` is moved from here, so the samples get the member `out_`; the first free id can be read
// only once the template is loaded.
SetWriter::SetWriter(Project& song, Path output, Path templateFile)
    : song_(song), out_(std::move(output)), set_(std::move(templateFile)), ids_(set_.firstFreeId()), samples_(out_) {}

Counts SetWriter::write(bool drumTracks) {
    DeviceWriter devices(set_.file(), std::string(set_.root().attr("MinorVersion").value_or("")));
    std::set<Serial> racks;
    const Restore split = decideDrumRacks(song_, devices.presets(), drumTracks, racks);
    // `racks` is filled by `decideDrumRacks` and moved away here, so it is not to be read
    // afterwards.
    const SetPlan plan = planSet(song_, set_.liveSet(), std::move(racks));
    SetShared shared{song_, ids_, samples_, losses_};

    writeSetFrame(set_.liveSet(), song_, plan, losses_);
    ChannelLanes lanes;
    TrackWriter tracks{TempoMap(song_.tempo)};
    tracks.write({plan, set_, devices, lanes, shared});
    const MainTrack main = writeMainTrack(set_.liveSet(), song_, losses_);
    writeChannel(main.element, *song_.master, false, "Main", {}, devices, lanes, shared);
    tracks.route(devices, song_);
    // The main track holds no clips for its MIDI controller lanes to go into.
    losses_.trackMidiLanes += static_cast<int>(midiLanes(song_.master).size());
    const int locators = writeLocators(set_.liveSet(), song_);

    losses_.say(song_, set_.standIn(), devices.presets().standInTaken());
    // The version is known only after the last device, since a newer device class can raise it.
    for (const auto& [attribute, value] : devices.setVersion()) set_.root().setAttr(attribute, value);
    // Goes in after everything that takes ids, just before the save.
    sv(set_.liveSet(), "NextPointeeId", ids_.nextTarget());
    set_.save(out_);

    Counts counts = setCounts({&tracks.counts(), &devices.counts(), &lanes.counts()});
    counts["tempo_points"] = main.tempoPoints;
    counts["meter_points"] = main.meterPoints;
    counts["locators"] = locators;
    counts["audio_files"] = samples_.files();
    return counts;
}

Counts writeScoped(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks) {
    // The output is checked before the song is changed, so a refused path leaves the song as it
    // was.
    const Path checked = Safety::newOutput(output);
    LiveTaper::fitLogicCurves(song);
    flattenLogicCurves(song, "Ableton Live");
    const Path chosen = templateFile ? *templateFile : findTemplate();
    SetWriter writer(song, checked, chosen);
    return writer.write(drumTracks);
}

Counts write(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks) {
    const Colours::Scope scope(song);
    return writeScoped(song, output, templateFile, drumTracks);
}

}  // namespace trell::AbletonWriter
