/*
 * Saves snapshots of the writer's work to a folder named by an environment variable, and builds
 * the JSON account of what the stages receive. The folder is looked up once, at construction, and
 * without it the write calls return at once. File errors and serializing exceptions are swallowed,
 * so control comes back to the writer either way.
 */
#include "formats/logic/write/Dump.h"

#include <fstream>

#include "formats/logic/write/Ticks.h"
#include "platform/Environment.h"

namespace trell::LogicWriter {

Dumper::Dumper() {
    if (const auto dir = environmentValue("TRELL_LOGIC_DUMP")) {
        dir_ = Path(*dir);
        // The error code overload reports failure here instead of throwing. The folder stays set
        // even then, and later writes fail quietly on a stream that did not open.
        std::error_code ignored;
        std::filesystem::create_directories(*dir_, ignored);
    }
}

void Dumper::write(const std::string& name, ByteView bytes) const {
    if (!dir_) return;
    // Truncating means that a second dump under the same name replaces the first.
    std::ofstream file(*dir_ / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

void Dumper::stage(const std::string& name, const Logic::LogicProjectData& data) const {
    // Checked here as well as in write, so that the project is not serialized when dumping is off.
    if (!dir_) return;
    try {
        write(name, data.serialize());
    } catch (const std::exception&) {
        // a dump never changes the result
    }
}

Json inputsJson(const Project& song, const Logic::TrackPlan& plan, const MidiRegions& regions, const AudioClips& audio,
                int64_t rate) {
    // Gives the written names in plan order, leaving out the tracks they belong to.
    const auto names = [](const Logic::NamedTracks& list) {
        Json::Array out;
        for (const auto& [track, name] : list) out.emplace_back(name);
        return out;
    };
    Json::Array midi, clips, mixer, tempo, meter, markers;
    for (const auto& region : regions.specs) {
        Json::Array notes;
        for (const auto& note : region.notes)
            notes.emplace_back(Json::Array{note.tick, note.pitch, note.velocity, note.length});
        midi.emplace_back(Json::Object{
            {"track", region.instTrack}, {"tick", region.tick}, {"name", region.name}, {"notes", std::move(notes)}});
    }
    // Clips and frames are matched by index, so frames must have at least as many entries as
    // clips.
    for (size_t i = 0; i < audio.clips.size(); ++i) {
        const auto& clip = audio.clips[i];
        clips.emplace_back(Json::Object{
            {"track", clip.track}, {"file", clip.stem + ".wav"}, {"tick", clip.tick}, {"frames", audio.frames[i]}});
    }
    // Instruments come before audio tracks, so the mixer entries follow the \"inst\" names and
    // then the \"audio\" names.
    for (const auto* list : {&plan.instruments, &plan.audio}) {
        for (const auto& [track, name] : *list) {
            const Channel& channel = *track->channel;
            mixer.emplace_back(Json::Object{{"name", name},
                                            {"volume", channel.volume},
                                            {"pan", channel.pan},
                                            {"mute", channel.mute},
                                            {"solo", channel.solo}});
        }
    }
    // Song positions are in beats and are turned into ticks here, to share a unit with the region
    // ticks, which are written as they stand.
    for (const auto& point : song.tempo) tempo.emplace_back(Json::Array{tickOf(point.beat), point.bpm});
    for (const auto& point : song.meter) meter.emplace_back(Json::Array{tickOf(point.beat), point.num, point.den});
    for (const auto& marker : song.markers) {
        markers.emplace_back(Json::Array{tickOf(marker.beat), marker.name});
    }
    return Json::Object{{"inst", names(plan.instruments)},
                        {"audio", names(plan.audio)},
                        {"rate", rate},
                        {"lengths", Json::arrayOf(regions.lengths)},
                        {"midi_regions", std::move(midi)},
                        {"audio_regions", std::move(clips)},
                        {"mixer", std::move(mixer)},
                        {"tempo", std::move(tempo)},
                        {"meter", std::move(meter)},
                        {"markers", std::move(markers)}};
}

}  // namespace trell::LogicWriter
