#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/live/write/DrumMachines.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/SetLevel.h"
#include "formats/live/write/Writer.h"
#include "model/Colours.h"
#include "model/Flatten.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {
SetWriter::SetWriter(Project& song, Path output, Path templateFile)
    : p(song),
      out(std::move(output)),
      set(std::move(templateFile)),
      deviceWriter(set.file(), std::string(set.root().attr("MinorVersion").value_or(""))),
      ids(set.firstFreeId()),
      tempo(song.tempo),
      samples(out) {
    for (const char* key : {"tracks", "midi_clips", "notes", "audio_clips", "slot_clips", "audio_files", "locators",
                            "tempo_points", "meter_points", "automation_lanes", "automation_points"})
        stats[key] = 0;
}

std::string volumeText(double gain) { return fmt::format("{:+.1f}", 20 * std::log10(gain)); }

void SetWriter::freshIds(XmlElement subtree) { ids.renew(subtree); }

Counts SetWriter::write(bool drumTracks) {
    std::set<Serial> racks;
    const Restore split = decideDrumRacks(p, deviceWriter.presets(), drumTracks, racks);
    const SetPlan plan = planSet(p, set.liveSet(), std::move(racks));
    writeSetFrame(set.liveSet(), p, plan, losses);

    for (const TrackPtr& track : p.tracks) {
        if (track->kind != TrackKind::returnTrack) emit(track, -1, plan);
    }
    for (const TrackPtr& track : plan.returns) {
        writeDelay(newTrack("ReturnTrack", track->name, track->channel, -1, ids.newTrack(), plan, track->color),
                   track->delay);
        losses.trackMidiLanes += static_cast<int>(midiLanes(track->channel).size());
        if (!track->midiClips.empty() || !track->audioClips.empty() || !track->slots.empty())
            p.warnings.push_back(
                fmt::format("return track '{}': clips dropped (Live return tracks hold no clips)", track->name));
    }
    routing.route(p);

    const MainTrack main = writeMainTrack(set.liveSet(), p, losses);
    stats["tempo_points"] = main.tempoPoints;
    stats["meter_points"] = main.meterPoints;
    DeviceMap deviceMap;
    if (const XmlElement list = main.element.child("DeviceChain/DeviceChain/Devices"))
        deviceMap = deviceWriter.devices(list, *p.master, false, "Main", shared);
    if (!p.master->automation.empty())
        lanes(main.element, main.element.child("DeviceChain/Mixer"), *p.master, {}, deviceMap);
    stats["locators"] = writeLocators(set.liveSet(), p);

    losses.say(p, set.standIn(), deviceWriter.presets().standInTaken());
    for (const auto& [attribute, value] : deviceWriter.setVersion()) set.root().setAttr(attribute, value);
    for (const auto& [key, count] : deviceWriter.counts()) stats[key] += count;
    sv(set.liveSet(), "NextPointeeId", ids.nextTarget());
    set.save(out);
    stats["audio_files"] = samples.files();
    return stats;
}

Counts writeScoped(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks) {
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
