#include "formats/logic/write/LogicWriter.h"

#include <fmt/format.h>

#include <cmath>

#include "audio/AudioIO.h"
#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/ScopeGuard.h"
#include "files/FileNames.h"
#include "files/Safety.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/SeedLayout.h"
#include "formats/logic/write/AudioRegions.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/Mixer.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/TrackColours.h"
#include "formats/logic/write/TrackNames.h"
#include "formats/logic/write/TrackSynth.h"
#include "model/Colours.h"
#include "model/TempoMap.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/PropertyList.h"
#include "platform/Random.h"

namespace trell::LogicWriter {
namespace {

using Logic::LogicProjectData;

// A beat as a tick: halves to even; what is not finite is 0, and what is out of range the nearest extreme.
int64_t tickOf(double beat) {
    const double ticks = roundHalfEven(beat * Logic::Events::ticksPerBeat);
    if (!std::isfinite(ticks)) return 0;
    if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (ticks <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ticks);
}

constexpr size_t maxStemLength = 60;

// Each restores what the write changed in the song, at every exit.
struct TrackRename {
    TrackPtr track;
    std::string previous;
};

std::vector<TrackRename> latin1TrackNames(Project& song) {
    std::vector<TrackRename> renamed;
    for (const TrackPtr& track : song.allTracks()) {
        const std::string written = Logic::latin1Decode(Logic::latin1Replace(track->name));
        if (written == track->name) continue;
        song.warnings.push_back(fmt::format(
            "track '{}' written as '{}' (Logic track names hold latin-1 characters only)", track->name, written));
        renamed.push_back({track, track->name});
        track->name = written;
    }
    return renamed;
}

struct TrackPlan {
    Logic::NamedTracks instruments, audio;
    Logic::Aliases aliases;
};

// A track with MIDI clips becomes an instrument track, one with audio clips an audio track, one with both a track of
// each; a track without clips goes by its kind. Groups and returns without clips are not written yet, and say so.
TrackPlan planTracks(Project& song) {
    TrackPlan plan;
    int64_t stacks = 0;
    for (const TrackPtr& track : song.allTracks()) {
        const bool midi = !track->midiClips.empty(), audio = !track->audioClips.empty();
        if (midi && audio) {
            plan.instruments.emplace_back(track, track->name + " (MIDI)");
            plan.audio.emplace_back(track, track->name + " (Audio)");
        } else if (midi || (!audio && (track->kind == TrackKind::instrument || track->kind == TrackKind::midi))) {
            plan.instruments.emplace_back(track, track->name);
        } else if (audio || track->kind == TrackKind::audio) {
            plan.audio.emplace_back(track, track->name);
        } else {
            ++stacks;
        }
    }
    if (plan.instruments.empty() && plan.audio.empty()) {
        throw ConversionError("nothing to write: no instrument or audio tracks", "LogicWriter-502");
    }
    if (stacks > 0) {
        song.lost.push_back(fmt::format("{} group and return tracks (the Logic writer does not write track stacks "
                                        "and returns yet; their members are written as tracks of their own)",
                                        stacks));
    }
    plan.aliases = Logic::aliasTrackNames(plan.instruments, plan.audio);
    return plan;
}

// What the Logic writer does not carry yet, said once for each kind.
void reportNotWritten(Project& song) {
    int64_t plugins = 0, sends = 0, lanes = 0;
    for (const TrackPtr& track : song.allTracks()) {
        const Channel& channel = *track->channel;
        plugins += std::ssize(channel.plugins);
        sends += std::ssize(channel.sends);
        lanes += std::ssize(channel.automation);
        for (const MidiClipPtr& clip : track->midiClips) lanes += std::ssize(clip->automation);
    }
    lanes += std::ssize(song.master->automation) + (song.tempoAutomation ? 1 : 0);
    plugins += std::ssize(song.master->plugins);
    const auto say = [&](int64_t count, std::string_view what) {
        if (count > 0) song.lost.push_back(fmt::format("{} {} (not written to Logic yet)", count, what));
    };
    say(plugins, "plug-ins and devices");
    say(sends, "sends");
    say(lanes, "automation lanes");
}

struct MidiRegions {
    std::vector<Logic::LogicMidiRegion> specs;
    std::vector<int64_t> lengths;
    std::vector<std::optional<int>> colours;
    int64_t notes = 0;
};

int64_t lengthOf(double beats) {
    const double ticks = roundHalfEven(beats * Logic::Events::ticksPerBeat);
    if (!std::isfinite(ticks) || ticks <= -9.2e18) return 1;
    if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, static_cast<int64_t>(ticks));
}

MidiRegions midiRegions(const TrackPlan& plan) {
    MidiRegions regions;
    for (size_t k = 0; k < plan.instruments.size(); ++k) {
        const TrackPtr& track = plan.instruments[k].first;
        std::vector<MidiClipPtr> clips = track->midiClips;
        std::ranges::stable_sort(clips, {}, &MidiClip::start);
        for (const MidiClipPtr& clip : clips) {
            Logic::LogicMidiRegion region{
                int64_t(k) + 1, {}, tickOf(clip->start), clip->name.empty() ? track->name : clip->name, clip->muted};
            for (const Note& note : clip->notes) {
                region.notes.push_back(
                    {tickOf(note.time), note.key, std::clamp(note.velocity, 1, 127), lengthOf(note.duration)});
            }
            regions.notes += std::ssize(clip->notes);
            regions.specs.push_back(std::move(region));
            regions.lengths.push_back(lengthOf(clip->length));
            regions.colours.push_back(Colours::logicIndex(Colours::either(clip->color, track->color)));
        }
    }
    return regions;
}

struct AudioClips {
    std::vector<Logic::LogicAudio::ClipFile> clips;
    std::vector<int64_t> ends;  // ticks
    std::vector<std::optional<int>> colours;
};

// The first clip of each audio track decides: 44100 Hz when all of them are below 48000 Hz, else 48000 Hz.
int64_t sampleRate(const TrackPlan& plan) {
    std::optional<int64_t> highest;
    for (const auto& [track, name] : plan.audio) {
        if (track->audioClips.empty()) continue;
        const auto info = AudioIO::probe(track->audioClips.front()->file);
        highest = std::max<int64_t>(highest.value_or(0), info && info->sampleRate > 0 ? info->sampleRate : 48000);
    }
    return highest && *highest < 48000 ? 44100 : 48000;
}

// Each audio clip rendered to a 24-bit WAV file of what it plays, at the project's rate, read a piece at a time.
AudioClips prepareAudio(Project& song, const TrackPlan& plan, const Path& staging, int64_t rate) {
    AudioClips prepared;
    const Path folder = staging / "clips";
    createFolders(folder);
    const TempoMap tempo(song.tempo);
    UniqueNames stems;
    int64_t muted = 0, unstretched = 0;
    for (size_t k = 0; k < plan.audio.size(); ++k) {
        std::vector<AudioClipPtr> clips = plan.audio[k].first->audioClips;
        std::ranges::stable_sort(clips, {}, &AudioClip::start);
        for (const AudioClipPtr& clip : clips) {
            if (clip->muted) {
                ++muted;
                continue;
            }
            const double s0 = tempo.b2s(clip->start), s1 = tempo.b2s(clip->start + clip->length);
            const double seconds = s1 - s0;
            const double end = clip->srcEnd.value_or(clip->srcStart + seconds);
            if (seconds > 0 && std::abs((end - clip->srcStart) / seconds - 1) > 0.01) ++unstretched;
            const std::string stem =
                stems.claim(safeFileName(clip->name.empty() ? fileStem(clip->file) : clip->name, maxStemLength));
            const Path wav = folder / (stem + ".wav");
            AudioIO::renderWAV(clip->file, wav, {.rate = int(rate), .start = clip->srcStart, .end = end}, 24);
            prepared.clips.push_back({int64_t(k) + 1, wav, tickOf(clip->start), stem});
            prepared.ends.push_back(tickOf(clip->start) + lengthOf(clip->length));
            prepared.colours.push_back(Colours::logicIndex(Colours::either(clip->color, plan.audio[k].first->color)));
        }
    }
    if (muted > 0) {
        song.warnings.push_back(
            fmt::format("{} muted audio clips left out (the Logic writer has no audio region mute)", muted));
    }
    if (unstretched > 0) {
        song.warnings.push_back(
            fmt::format("{} audio clips need time-stretch, not applied yet: they play at original speed", unstretched));
    }
    return prepared;
}

// Region specs on their arrange rows, the records of the regions, and the project's rate when one rate is used.
std::vector<std::pair<std::string, Bytes>> writeAudioRegions(LogicProjectData& data, AudioClips& audio,
                                                             const Logic::Seeds& seeds, Logic::LogicRandom& random) {
    if (audio.clips.empty()) return {};
    const auto rows = Logic::LogicSynth::audioTrackArrangePositions(data);
    for (auto& clip : audio.clips) {
        const auto row = rows.find(clip.track);
        if (row == rows.end()) {
            throw ConversionError(
                fmt::format("audio track {} out of range (have {} audio tracks)", clip.track, rows.size()),
                "LogicWriter-580");
        }
        clip.track = row->second;
    }
    Logic::LogicAudio::RegionFiles files = Logic::LogicAudio::buildRegionSpecs(audio.clips);
    data = Logic::synthesizeAudioRegions(data, files.regions, seeds.infra.audioGroup, seeds.infra.audioEvent, random);
    if (files.rates.size() == 1 && (files.rates.front() == 44100 || files.rates.front() == 48000)) {
        Logic::setProjectSampleRate(data, files.rates.front());
    }
    return std::move(files.wavAssign);
}

int64_t projectEnd(const Project& song, const MidiRegions& regions, const AudioClips& audio) {
    int64_t end = 0;
    for (const int64_t each : audio.ends) end = std::max(end, each);
    for (size_t i = 0; i < regions.specs.size(); ++i) end = std::max(end, regions.specs[i].tick + regions.lengths[i]);
    for (const Marker& marker : song.markers) end = std::max(end, tickOf(marker.beat));
    return end;
}

void writeExact(const Path& path, ByteView bytes) { writeNewFile(path, bytes); }

}  // namespace

bool beyondLogic(const Project& song) {
    const auto beyond = [](double beat) { return beat > mostBeats; };
    for (const auto& point : song.tempo)
        if (beyond(point.beat)) return true;
    for (const auto& point : song.meter)
        if (beyond(point.beat)) return true;
    for (const auto& marker : song.markers)
        if (beyond(marker.beat)) return true;
    const auto lanesBeyond = [&](const std::vector<AutomationPtr>& lanes, double start) {
        for (const AutomationPtr& lane : lanes)
            for (const AutoPoint& point : lane->points)
                if (beyond(start + point.time)) return true;
        return false;
    };
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            if (beyond(clip->start) || beyond(clip->start + clip->length)) return true;
            if (lanesBeyond(clip->automation, clip->start)) return true;
        }
        for (const AudioClipPtr& clip : track->audioClips) {
            if (beyond(clip->start) || beyond(clip->start + clip->length)) return true;
            if (lanesBeyond(clip->automation, clip->start)) return true;
        }
        if (lanesBeyond(track->channel->automation, 0)) return true;
    }
    if (lanesBeyond(song.master->automation, 0)) return true;
    return song.tempoAutomation && lanesBeyond({song.tempoAutomation}, 0);
}

void writeSongTiming(LogicProjectData& data, Project& song) {
    std::vector<Logic::TickTempo> tempo;
    for (const auto& point : song.tempo) tempo.push_back({tickOf(point.beat), point.bpm});
    Logic::setTempoMap(data, tempo);
    std::vector<Logic::TickMeter> meter;
    for (const auto& point : song.meter) meter.push_back({tickOf(point.beat), point.num, point.den});
    Logic::setMeterMap(data, meter);
    if (!song.markers.empty()) {
        std::vector<Logic::TickMarker> markers;
        for (const auto& marker : song.markers) markers.push_back({tickOf(marker.beat), marker.name});
        for (size_t i = 0; i < markers.size(); ++i) {
            markers[i].name = Logic::latin1Decode(Logic::latin1Replace(song.markers[i].name));
            if (markers[i].name != song.markers[i].name) {
                song.warnings.push_back(fmt::format(
                    "marker '{}': characters Logic marker text cannot hold were written as '?'", song.markers[i].name));
            }
        }
        Logic::setMarkers(data, markers);
    }
}

Bytes roundTrip(const LogicProjectData& data, const char* failure, const char* code) {
    const Bytes first = data.serialize();
    const Bytes second = LogicProjectData::parse(first).serialize();
    if (first != second) throw ConversionError(failure, code);
    return first;
}

void writePackage(const Bytes& projectData, const Logic::Seeds& seeds, const PackageFacts& facts, const Path& staging,
                  const Path& output, const std::vector<std::pair<std::string, Bytes>>& audio) {
    const Path package = staging / "out.logicx";
    const Path alternative = package / "Alternatives/000";
    createFolders(alternative);
    writeExact(alternative / "ProjectData", projectData);
    PropertyList::Array audioFiles;
    if (!audio.empty()) createFolders(package / "Media/Audio Files");
    for (const auto& [name, bytes] : audio) {
        writeExact(package / "Media/Audio Files" / name, bytes);
        audioFiles.emplace_back("Audio Files/" + name);
    }

    const auto meta = PropertyList::parse(seeds.metaData);
    if (!meta || !meta->isDictionary()) throw ConversionError("bad seed MetaData.plist", "LogicWriter-748");
    PropertyList written = *meta;
    const int64_t seedTracks = (*meta)["NumberOfTracks"].integer().value_or(1);
    written.set("AudioFiles", audioFiles);
    written.set("NumberOfTracks", seedTracks + facts.addedTracks);
    written.set("SampleRate", facts.sampleRate);
    const auto bpmText = fmt::format("{:.4f}", facts.bpm);
    written.set("BeatsPerMinute", std::strtod(bpmText.c_str(), nullptr));
    written.set("SongSignatureNumerator", facts.numerator);
    written.set("SongSignatureDenominator", facts.denominator);
    writeExact(alternative / "MetaData.plist", written.serialiseBinary());

    if (seeds.projectInfo) {
        const auto parsed = PropertyList::parse(*seeds.projectInfo);
        if (!parsed) throw ConversionError("bad seed ProjectInformation.plist", "LogicWriter-760");
        PropertyList info = parsed->isDictionary() ? *parsed : PropertyList(PropertyList::Dictionary{});
        PropertyList variants = PropertyList::Dictionary{};
        variants.set("0", fileStem(output));
        info.set("VariantNames", variants);
        createFolders(package / "Resources");
        writeExact(package / "Resources/ProjectInformation.plist", info.serialiseBinary());
    }

    createFolders(output.parent_path());
    moveToNewPath(package, Safety::newOutput(output));
}

Counts write(Project& song, const Path& requested, const Path& workDir) {
    const Colours::Scope palette(song);
    const Path output = Safety::newOutput(requested);
    if (lowerExtension(output) != "logicx") {
        throw ConversionError("Logic output must end in .logicx", "LogicWriter-346");
    }
    if (beyondLogic(song)) {
        throw ConversionError(
            fmt::format("a position beyond Logic's range (over {} beats): not written", int64_t(mostBeats)),
            "LogicWriter-347");
    }
    const std::vector<TrackRename> renamed = latin1TrackNames(song);
    const ScopeGuard restoreNames([&] {
        for (const TrackRename& each : renamed) each.track->name = each.previous;
    });
    const Path staging = workDir / ("logic-" + newUUID());
    createFolders(staging);
    const ScopeGuard removeStaging([&] {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    });

    const TrackPlan plan = planTracks(song);
    const MidiRegions regions = midiRegions(plan);
    const int64_t rate = sampleRate(plan);
    AudioClips audio = prepareAudio(song, plan, staging, rate);
    const Logic::Seeds seeds = Logic::loadSeeds();
    Logic::LogicRandom random;
    Logic::LogicIdGen ids(random);
    const int64_t addInstruments = std::max<int64_t>(0, std::ssize(plan.instruments) - 1);
    const int64_t addAudio = std::max<int64_t>(0, std::ssize(plan.audio) - 1);
    LogicProjectData data = LogicProjectData::parse(seeds.projectData);

    Logic::LogicSynth::growPoolIfNeeded(data, addInstruments + addAudio, addInstruments, addAudio, ids);
    Logic::LogicSynth::synthesizeAVTracks(data, addInstruments, addAudio, seeds.infra, ids);
    const auto audioFiles = writeAudioRegions(data, audio, seeds, random);
    if (!regions.specs.empty()) Logic::LogicSynth::synthesizeMidiRegions(data, regions.specs, seeds.infra);
    data = LogicProjectData::parse(roundTrip(data, "synthesized ProjectData failed round-trip", "LogicWriter-593"));

    std::vector<std::string> instrumentNames, audioNames;
    for (const auto& [track, name] : plan.instruments) instrumentNames.push_back(name);
    for (const auto& [track, name] : plan.audio) audioNames.push_back(name);
    Logic::renameTracks(data, instrumentNames, audioNames);
    Logic::setMidiRegionLengths(data, regions.lengths);
    Logic::setRegionColors(data, regions.colours, audio.colours);
    int64_t addedTracks = addInstruments + addAudio;
    if (plan.instruments.empty() || plan.audio.empty()) {
        const bool instrument = plan.instruments.empty();
        if (Logic::dropDonorTrack(data, instrument)) {
            --addedTracks;
        } else {
            song.warnings.push_back(fmt::format("the template's empty {} track could not be removed; the project has "
                                                "an extra empty track",
                                                instrument ? "instrument" : "audio"));
        }
    }
    std::vector<std::pair<std::string, ChannelPtr>> mixer;
    for (const auto* list : {&plan.instruments, &plan.audio})
        for (const auto& [track, name] : *list) mixer.emplace_back(name, track->channel);
    Logic::setMixer(data, mixer, song.master, [&](std::string text) { song.warnings.push_back(std::move(text)); });
    std::vector<std::pair<std::string, std::optional<int>>> trackColours;
    for (const auto* list : {&plan.instruments, &plan.audio})
        for (const auto& [track, name] : *list) trackColours.emplace_back(name, Colours::logicIndex(track->color));
    Logic::setTrackColors(data, trackColours);
    reportNotWritten(song);
    writeSongTiming(data, song);
    Logic::setProjectEnd(data, projectEnd(song, regions, audio));
    Logic::restoreTrackNames(data, plan.aliases);
    const Bytes bytes = roundTrip(data, "ProjectData failed round-trip", "LogicWriter-726");
    if (seeds.generated) {
        song.warnings.emplace_back("written on the generated stand-in seed: nobody has seen Logic open a project "
                                   "built on it; a seed saved by Logic in the LogicSeeds resource folder replaces it");
    }
    const PackageFacts facts{
        .addedTracks = addedTracks,
        .sampleRate = rate,
        .bpm = song.bpm(),
        .numerator = song.meter.empty() ? 4 : song.meter.front().num,
        .denominator = song.meter.empty() ? 4 : song.meter.front().den,
    };
    writePackage(bytes, seeds, facts, staging, output, audioFiles);
    return {{"instrument_tracks", std::ssize(plan.instruments)}, {"audio_tracks", std::ssize(plan.audio)},
            {"midi_regions", std::ssize(regions.specs)},         {"notes", regions.notes},
            {"audio_regions", std::ssize(audio.clips)},          {"sample_rate", facts.sampleRate}};
}

}  // namespace trell::LogicWriter
