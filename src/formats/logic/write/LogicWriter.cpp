#include "formats/logic/write/LogicWriter.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <set>

#include "audio/AudioIO.h"
#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/ScopeGuard.h"
#include "devices/sampler/DrumPads.h"
#include "files/FileNames.h"
#include "files/Safety.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/SeedLayout.h"
#include "formats/logic/write/AudioRegions.h"
#include "formats/logic/write/Automation.h"
#include "formats/logic/write/AutomationHolders.h"
#include "formats/logic/write/ClipAudio.h"
#include "formats/logic/write/ClipLanes.h"
#include "formats/logic/write/CurveFitting.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/Mixer.h"
#include "formats/logic/write/PadObjects.h"
#include "formats/logic/write/PluginInserts.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/RoutingInputs.h"
#include "formats/logic/write/SamplerInstruments.h"
#include "formats/logic/write/SamplerLevels.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/Stacks.h"
#include "formats/logic/write/StripPool.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackColours.h"
#include "formats/logic/write/TrackNames.h"
#include "formats/logic/write/TrackPlan.h"
#include "formats/logic/write/TrackSynth.h"
#include "model/Colours.h"
#include "model/Flatten.h"
#include "model/TempoMap.h"
#include "model/Todo.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "platform/Output.h"
#include "platform/PropertyList.h"
#include "platform/Random.h"
#include "platform/Unicode.h"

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

// What no stage carries, said once for each kind: the plug-ins and sends of tracks that are not written (whose lanes
// have a warning of their own, as do the plug-ins of folder stacks), the lanes of clips that do not move onto their
// track, and the tempo lane, of which Logic gets the tempo points.
void reportNotWritten(Project& song, const std::set<Serial>& written) {
    int64_t plugins = 0, sends = 0, lanes = 0;
    for (const TrackPtr& track : song.allTracks()) {
        const Channel& channel = *track->channel;
        if (!written.contains(track->serial())) {
            plugins += std::ssize(channel.plugins);
            sends += std::ssize(channel.sends);
            continue;
        }
        for (const MidiClipPtr& clip : track->midiClips) {
            lanes += std::ranges::count_if(
                clip->automation, [&](const AutomationPtr& lane) { return clip->muted || !isMIDI(lane->target.kind); });
        }
    }
    const auto say = [&](int64_t count, std::string_view what) {
        if (count > 0) song.lost.push_back(fmt::format("{} {}", count, what));
    };
    say(plugins, "plug-ins on tracks that are not written");
    say(sends, "sends of tracks that are not written");
    say(lanes, "MIDI clip automation lanes (Logic takes the controller lanes of playing clips onto their track)");
    if (song.tempoAutomation) song.lost.emplace_back("the tempo automation lane (Logic gets the tempo points)");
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

MidiRegions midiRegionSpecs(const Logic::TrackPlan& plan) {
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
    std::vector<int64_t> frames;  // of each clip's file
    int64_t stretched = 0;
};

// The first playing clip of each audio track decides: 44100 Hz when all of them are below 48000 Hz, else 48000 Hz.
int64_t sampleRate(const Logic::TrackPlan& plan) {
    std::optional<int64_t> highest;
    for (const auto& [track, name] : plan.audio) {
        const auto first =
            std::ranges::find_if(track->audioClips, [](const AudioClipPtr& clip) { return !clip->muted; });
        if (first == track->audioClips.end()) continue;
        const auto info = AudioIO::probe((*first)->file);
        highest = std::max<int64_t>(highest.value_or(0), info && info->sampleRate > 0 ? info->sampleRate : 48000);
    }
    return highest && *highest < 48000 ? 44100 : 48000;
}

struct PlayingClips {
    std::vector<std::pair<int64_t, AudioClipPtr>> clips;  // track number, clip
    int64_t muted = 0;                                    // left out: Logic regions have no mute here
};

// The clips of the audio tracks in track order, each track's by start.
PlayingClips playingClips(const Logic::TrackPlan& plan) {
    PlayingClips playing;
    for (size_t k = 0; k < plan.audio.size(); ++k) {
        std::vector<AudioClipPtr> clips = plan.audio[k].first->audioClips;
        std::ranges::stable_sort(clips, {}, &AudioClip::start);
        for (const AudioClipPtr& clip : clips) {
            if (clip->muted) {
                ++playing.muted;
            } else {
                playing.clips.emplace_back(int64_t(k) + 1, clip);
            }
        }
    }
    return playing;
}

void warnAudioClips(Project& song, int64_t muted, int64_t stretched, int64_t unstretched) {
    if (muted > 0) {
        song.warnings.push_back(
            fmt::format("{} muted audio clips left out (the Logic writer has no audio region mute)", muted));
    }
    if (stretched > 0) {
        song.warnings.push_back(
            fmt::format("{} tempo-following audio clips time-stretched to fit the project tempo", stretched));
    }
    if (unstretched > 0) {
        song.warnings.push_back(
            fmt::format("{} audio clips need time-stretch, not applied yet: they play at original speed", unstretched));
    }
}

// Each audio clip rendered to a 24-bit WAV file of what it plays, at the project's rate, read a piece at a time; one
// that follows the tempo is stretched to its length on the timeline, unless `stretch` is off.
AudioClips prepareAudio(Project& song, const Logic::TrackPlan& plan, const Path& staging, int64_t rate, bool stretch) {
    AudioClips prepared;
    const Path folder = staging / "clips";
    createFolders(folder);
    const TempoMap tempo(song.tempo);
    const PlayingClips playing = playingClips(plan);
    std::vector<Path> sources;
    for (const auto& [track, clip] : playing.clips) sources.push_back(clip->file);
    Logic::LogicAudio::ClipRenderer renderer(int(rate), sources);
    UniqueNames stems;
    int64_t unstretched = 0;
    for (const auto& [track, clip] : playing.clips) {
        const double s0 = tempo.b2s(clip->start), s1 = tempo.b2s(clip->start + clip->length);
        const double seconds = s1 - s0;
        const double end = clip->srcEnd.value_or(clip->srcStart + seconds);
        const bool needsStretch = seconds > 0 && std::abs((end - clip->srcStart) / seconds - 1) > 0.01;
        const std::string stem = stems.claim(
            safeFileName(clip->name.empty() ? Unicode::composed(fileStem(clip->file)) : clip->name, maxStemLength));
        const Path wav = folder / (stem + ".wav");
        const auto [frames, stretched] =
            renderer.render({clip->file, clip->srcStart, end,
                             needsStretch && stretch && clip->followsTempo ? std::optional(seconds) : std::nullopt},
                            wav);
        if (stretched) {
            ++prepared.stretched;
        } else if (needsStretch) {
            ++unstretched;
        }
        prepared.clips.push_back({track, wav, tickOf(clip->start), stem});
        prepared.frames.push_back(frames);
        prepared.ends.push_back(tickOf(clip->start) + lengthOf(clip->length));
        prepared.colours.push_back(
            Colours::logicIndex(Colours::either(clip->color, plan.audio[size_t(track) - 1].first->color)));
    }
    warnAudioClips(song, playing.muted, prepared.stretched, unstretched);
    return prepared;
}

// Region specs on their arrange rows, the records of the regions, and the project's rate when one rate is used.
std::vector<std::pair<std::string, Path>> writeAudioRegions(LogicProjectData& data, AudioClips& audio,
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

void warnAudioClipLanes(Project& song) {
    int64_t lanes = 0;
    for (const TrackPtr& track : song.allTracks())
        for (const AudioClipPtr& clip : track->audioClips)
            if (!clip->muted) lanes += std::ssize(clip->automation);
    if (lanes > 0)
        song.warnings.push_back(
            fmt::format("{} audio clip automation lanes not written (Logic has no clip lanes)", lanes));
}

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

void writeTempo(LogicProjectData& data, const Project& song) {
    std::vector<Logic::TickTempo> tempo;
    for (const auto& point : song.tempo) tempo.push_back({tickOf(point.beat), point.bpm});
    Logic::setTempoMap(data, tempo);
}

void writeMeter(LogicProjectData& data, const Project& song) {
    std::vector<Logic::TickMeter> meter;
    for (const auto& point : song.meter) meter.push_back({tickOf(point.beat), point.num, point.den});
    Logic::setMeterMap(data, meter);
}

void writeMarkers(LogicProjectData& data, Project& song) {
    if (song.markers.empty()) return;
    std::vector<Logic::TickMarker> markers;
    for (const auto& marker : song.markers) {
        std::string text = Logic::latin1Decode(Logic::latin1Replace(marker.name));
        if (text != marker.name) {
            song.warnings.push_back(
                fmt::format("marker '{}': characters Logic marker text cannot hold were written as '?'", marker.name));
        }
        markers.push_back({tickOf(marker.beat), std::move(text)});
    }
    Logic::setMarkers(data, markers);
}

void writeSongTiming(LogicProjectData& data, Project& song) {
    writeTempo(data, song);
    writeMeter(data, song);
    writeMarkers(data, song);
}

Bytes roundTrip(const LogicProjectData& data, const char* failure, const char* code) {
    const Bytes first = data.serialize();
    const Bytes second = LogicProjectData::parse(first).serialize();
    if (first != second) throw ConversionError(failure, code);
    return first;
}

namespace {

// The seed's MetaData.plist with the song's files, tracks, rate, tempo and signature.
Bytes metaData(const Logic::Seeds& seeds, const PackageFacts& facts, const PropertyList::Array& audioFiles) {
    const auto meta = PropertyList::parse(seeds.metaData);
    if (!meta || !meta->isDictionary()) throw ConversionError("bad seed MetaData.plist", "LogicWriter-748");
    PropertyList written = *meta;
    const int64_t seedTracks = (*meta)["NumberOfTracks"].integer().value_or(1);
    written.set("AudioFiles", audioFiles);
    written.set("NumberOfTracks", std::max<int64_t>(0, seedTracks + facts.addedTracks));
    written.set("SampleRate", facts.sampleRate);
    const auto bpmText = fmt::format("{:.4f}", facts.bpm);
    written.set("BeatsPerMinute", std::strtod(bpmText.c_str(), nullptr));
    written.set("SongSignatureNumerator", facts.numerator);
    written.set("SongSignatureDenominator", facts.denominator);
    const auto setList = [&](const char* key, const std::vector<std::string>& paths) {
        if (!paths.empty()) written.set(key, PropertyList::Array(paths.begin(), paths.end()));
    };
    setList("SamplerInstrumentsFiles", facts.samplerInstruments);
    setList("QuicksamplerFiles", facts.quickSamplers);
    return written.serialiseBinary();
}

// The seed's ProjectInformation.plist, its one variant named after the output.
Bytes projectInformation(ByteView seed, const Path& output) {
    const auto parsed = PropertyList::parse(seed);
    if (!parsed) throw ConversionError("bad seed ProjectInformation.plist", "LogicWriter-760");
    PropertyList info = parsed->isDictionary() ? *parsed : PropertyList(PropertyList::Dictionary{});
    PropertyList variants = PropertyList::Dictionary{};
    variants.set("0", fileStem(output));
    info.set("VariantNames", variants);
    return info.serialiseBinary();
}

}  // namespace

void writePackage(const Bytes& projectData, const Logic::Seeds& seeds, const PackageFacts& facts, const Path& staging,
                  const Path& output, const std::vector<std::pair<std::string, Path>>& audio) {
    const Path package = staging / "out.logicx";
    const Path alternative = package / "Alternatives/000";
    createFolders(alternative);
    writeExact(alternative / "ProjectData", projectData);
    PropertyList::Array audioFiles;
    if (!audio.empty()) createFolders(package / "Media/Audio Files");
    for (const auto& [name, file] : audio) {
        moveToNewPath(file, package / "Media/Audio Files" / name);
        audioFiles.emplace_back("Audio Files/" + name);
    }
    if (!facts.samplerInstruments.empty() || !facts.quickSamplers.empty()) {
        for (const std::string_view folder : {"Media/Sampler Instruments", "Media/Samples"}) {
            const Path staged = staging / samplerStage / folder;
            if (!isFolder(staged)) continue;
            createFolders((package / folder).parent_path());
            moveToNewPath(staged, package / folder);
        }
    }
    writeExact(alternative / "MetaData.plist", metaData(seeds, facts, audioFiles));
    if (seeds.projectInfo) {
        createFolders(package / "Resources");
        writeExact(package / "Resources/ProjectInformation.plist", projectInformation(*seeds.projectInfo, output));
    }
    createFolders(output.parent_path());
    moveToNewPath(package, Safety::newOutput(output));
}

namespace {

// With TRELL_LOGIC_DUMP set, the writer's inputs and the ProjectData after each stage go into that folder. Dumps
// are for finding faults, so a dump that cannot be written is passed over.
class Dumper {
public:
    Dumper() {
        if (const auto dir = environmentValue("TRELL_LOGIC_DUMP")) {
            dir_ = Path(*dir);
            std::error_code ignored;
            std::filesystem::create_directories(*dir_, ignored);
        }
    }
    bool on() const { return dir_.has_value(); }
    void write(const std::string& name, ByteView bytes) const {
        if (!dir_) return;
        std::ofstream file(*dir_ / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    }
    void stage(const std::string& name, const LogicProjectData& data) const {
        if (!dir_) return;
        try {
            write(name, data.serialize());
        } catch (const std::exception&) {
            // a dump never changes the result
        }
    }

private:
    std::optional<Path> dir_;
};

Json inputsJson(const Project& song, const Logic::TrackPlan& plan, const MidiRegions& regions, const AudioClips& audio,
                int64_t rate) {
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
    for (size_t i = 0; i < audio.clips.size(); ++i) {
        const auto& clip = audio.clips[i];
        clips.emplace_back(Json::Object{
            {"track", clip.track}, {"file", clip.stem + ".wav"}, {"tick", clip.tick}, {"frames", audio.frames[i]}});
    }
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
    for (const auto& point : song.tempo) tempo.emplace_back(Json::Array{tickOf(point.beat), point.bpm});
    for (const auto& point : song.meter) meter.emplace_back(Json::Array{tickOf(point.beat), point.num, point.den});
    for (const auto& marker : song.markers) {
        markers.emplace_back(Json::Array{tickOf(marker.beat), Logic::latin1Decode(Logic::latin1Replace(marker.name))});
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

// One write: what the song gives, prepared before the seed is touched, and the stages that patch the seed.
class Run {
public:
    Run(Project& song, const Path& staging, const Path& output, const Options& options)
        : song_(song),
          staging_(staging),
          output_(output),
          options_(options),
          plan_(Logic::planTracks(song)),
          regions_(midiRegionSpecs(plan_)),
          rate_(options.sampleRate.value_or(sampleRate(plan_))),
          audio_(prepareAudio(song, plan_, staging, rate_, !environmentValue("TRELL_LOGIC_NO_STRETCH"))),
          seeds_(dumpInputsAndLoadSeeds()),
          ids_(random_),
          data_(LogicProjectData::parse(seeds_.projectData)) {}

    Bytes write() {
        stage("1_tracks", &Run::tracks);
        stage("2_audio_regions", &Run::audioRegions);
        stage("3_midi_regions", &Run::midiRegions);
        data_ =
            LogicProjectData::parse(roundTrip(data_, "synthesized ProjectData failed round-trip", "LogicWriter-593"));
        stage("4_rename", &Run::rename);
        stage("5_lengths", &Run::lengthsAndColours);
        stage("6_mixer", &Run::mixer);
        stage("6a_sends", &Run::sends);
        stage("6a2_automation", &Run::automation);
        stage("6b_extras", &Run::extras);
        stage("7_tempo", &Run::tempo);
        stage("8_meter", &Run::meter);
        stage("9_markers", &Run::markers);
        Logic::restoreTrackNames(data_, plan_.aliases);
        Logic::unaliasWarnings(song_, plan_);
        reportNotWritten(song_, written());
        if (seeds_.generated) {
            song_.warnings.emplace_back("written on the generated stand-in seed: nobody has seen Logic open a project "
                                        "built on it; a seed saved by Logic in the LogicSeeds resource folder "
                                        "replaces it");
        }
        return roundTrip(data_, "ProjectData failed round-trip", "LogicWriter-726");
    }

    PackageFacts facts() const {
        return {.addedTracks = addedTracks_,
                .sampleRate = rate_,
                .bpm = song_.bpm(),
                .numerator = song_.meter.empty() ? 4 : song_.meter.front().num,
                .denominator = song_.meter.empty() ? 4 : song_.meter.front().den,
                .samplerInstruments = samplers_.exsFiles,
                .quickSamplers = samplers_.quickFiles};
    }
    const Logic::Seeds& seeds() const { return seeds_; }
    const std::vector<std::pair<std::string, Path>>& audioFiles() const { return audioFiles_; }

    Counts counts() const {
        return {{"instrument_tracks", std::ssize(plan_.instruments)},
                {"audio_tracks", std::ssize(plan_.audio)},
                {"midi_regions", std::ssize(regions_.specs)},
                {"notes", regions_.notes},
                {"audio_regions", std::ssize(audio_.clips)},
                {"sample_rate", rate_},
                {"automation_lanes", automation_.lanes},
                {"automation_points", automation_.points},
                {"samplers", samplers_.count},
                {"stretched_clips", audio_.stretched}};
    }

private:
    // The inputs are dumped before the seeds are read, so that a dump shows them also when the seeds fail.
    Logic::Seeds dumpInputsAndLoadSeeds() const {
        if (dumper_.on())
            dumper_.write("inputs.json",
                          asBytes(inputsJson(song_, plan_, regions_, audio_, rate_).serialise({.pretty = true})));
        return Logic::loadSeeds();
    }

    void stage(const std::string& name, void (Run::*step)()) {
        (this->*step)();
        dumper_.stage(name, data_);
    }

    void tracks() {
        const int64_t instruments = std::max<int64_t>(0, std::ssize(plan_.instruments) - 1);
        const int64_t audio = std::max<int64_t>(0, std::ssize(plan_.audio) - 1);
        Logic::LogicSynth::growPoolIfNeeded(data_, instruments + audio, instruments, audio, ids_);
        Logic::LogicSynth::synthesizeAVTracks(data_, instruments, audio, seeds_.infra, ids_);
        addedTracks_ = instruments + audio;
    }
    void audioRegions() { audioFiles_ = writeAudioRegions(data_, audio_, seeds_, random_); }
    void midiRegions() {
        if (!regions_.specs.empty()) Logic::LogicSynth::synthesizeMidiRegions(data_, regions_.specs, seeds_.infra);
    }
    void rename() { Logic::renameTracks(data_, names(plan_.instruments), names(plan_.audio)); }
    void lengthsAndColours() {
        Logic::setMidiRegionLengths(data_, regions_.lengths);
        Logic::setRegionColors(data_, regions_.colours, audio_.colours);
        dropDonorTrack();
    }
    // Outputs to a stack's or return's bus, then the sends of every written track to those buses.
    void sends() {
        routing_ = Logic::routingInputs(plan_, layer_, warn());
        if (!routing_.outputs.empty()) Logic::LogicExtras::setOutputs(data_, routing_.outputs, warn());
        Logic::LogicExtras::addSends(data_, routing_.sends, warn());
    }
    // A split track's MIDI clips play on its instrument track, and their lanes go there.
    void automation() {
        namespace Lanes = Logic::LogicAutomation;
        Logic::addMasterLanes(routing_.lanes, song_, plan_, warn());
        std::vector<Lanes::TrackLanes> tracks;
        for (const Logic::LaneRow& row : routing_.lanes) {
            const bool instrument =
                std::ranges::find(plan_.instruments, std::pair(row.track, row.name)) != plan_.instruments.end();
            tracks.push_back({row.name, row.channel, row.sendSlots,
                              instrument ? Lanes::clipLanes(*row.track, warn()) : std::vector<AutomationPtr>{}});
        }
        Lanes::fixRowsImpl(data_);
        automation_ = Lanes::addAutomation(data_, tracks, Logic::LogicExtras::insertSlots, song_.bpm(), warn());
    }
    void extras() {
        samplers();
        plugins();
        pads();
        trackColours();
    }
    // What Logic keeps on the instrument tracks' objects: drum pads, track delays and Drum Machine Designers.
    void pads() {
        Logic::setDrumPads(data_, Logic::padRows(song_, plan_.instruments), warn());
        Logic::setTrackDelays(data_, Logic::latencyRows(plan_.instruments), warn());
        if (!options_.drumTracks) {
            std::vector<TrackPtr> stacks;
            for (const Logic::TrackPlan::Stack& stack : plan_.stacks) stacks.push_back(stack.track);
            Logic::setDMD(data_,
                          Logic::dmdRows(plan_.instruments, stacks,
                                         [this](const Track& track) { return plan_.stackName(track); }),
                          warn());
        }
    }
    std::set<Serial> written() const {
        std::set<Serial> tracks;
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) tracks.insert(track->serial());
        return tracks;
    }
    // A to-do for a plug-in that is not carried, or carried in part; the master's strip is "Stereo Out".
    Logic::LoseFunction todo(Carried carried) {
        return [this, carried](const std::string& track, const Plugin& plugin, const std::string& problem,
                               const std::string& note) {
            Todo::plugin(song_, track == "Stereo Out" ? "Master" : track, plugin, problem, carried, note);
        };
    }
    std::function<void(std::string)> warn() {
        return [this](std::string text) { song_.warnings.push_back(std::move(text)); };
    }
    // The seed's own track of a kind the song does not use.
    void dropDonorTrack() {
        if (!plan_.instruments.empty() && !plan_.audio.empty()) return;
        const bool instrument = plan_.instruments.empty();
        if (Logic::dropDonorTrack(data_, instrument)) {
            --addedTracks_;
        } else {
            song_.warnings.push_back(fmt::format("the template's empty {} track could not be removed; the project has "
                                                 "an extra empty track",
                                                 instrument ? "instrument" : "audio"));
        }
    }
    void mixer() {
        layer_ = Logic::addStackLayer(data_, song_, plan_, warn());
        std::vector<std::pair<std::string, ChannelPtr>> channels;
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) channels.emplace_back(name, track->channel);
        Logic::setMixer(data_, channels, song_.master,
                        [&](std::string text) { song_.warnings.push_back(std::move(text)); });
    }
    // The samplers of the written tracks, folder stacks aside, as Logic's own instruments with their files staged.
    void samplers() {
        Logic::NamedChannels channels;
        std::set<std::string> instruments;
        for (const auto& [track, name] : plan_.instruments) instruments.insert(name);
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list)
                if (!plan_.folders.contains(name)) channels.emplace_back(name, track->channel);
        samplers_ = Logic::samplerChannels(channels, instruments,
                                           {.output = output_,
                                            .stage = staging_ / samplerStage,
                                            .quick = options_.sampler == "quick",
                                            .warn = warn(),
                                            .lose = todo(Carried::nothing)});
    }
    // The plug-ins of every written track that has an audio path, its samplers now Logic's own, then the master's on
    // Stereo Out.
    void plugins() {
        std::vector<Logic::LogicExtras::PluginChannel> channels;
        for (const auto& [name, channel] : samplers_.tracks) channels.push_back({name, channel});
        const Logic::LoseFunction lose = todo(Carried::nothing);
        if (!song_.master->plugins.empty()) {
            if (Logic::LogicExtras::stripsByTrackName(data_).contains("Stereo Out")) {
                channels.push_back({"Stereo Out", song_.master});
            } else {
                const std::string warning = "plug-ins on the master not written: no Stereo Out strip in the template";
                warn()(warning);
                for (const PluginPtr& plugin : song_.master->plugins)
                    lose("Master", *plugin, "not written: no Stereo Out strip", warning);
            }
        }
        Logic::LogicExtras::addAUPlugins(data_, channels, warn(), song_.bpm(), lose, todo(Carried::partial));
    }
    void trackColours() {
        std::vector<std::pair<std::string, std::optional<int>>> colours;
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) colours.emplace_back(name, Colours::logicIndex(track->color));
        Logic::setTrackColors(data_, colours);
    }
    void tempo() { writeTempo(data_, song_); }
    void meter() { writeMeter(data_, song_); }
    void markers() {
        Logic::setProjectEnd(data_, projectEnd(song_, regions_, audio_));
        writeMarkers(data_, song_);
    }

    static std::vector<std::string> names(const Logic::NamedTracks& list) {
        std::vector<std::string> out;
        for (const auto& [track, name] : list) out.push_back(name);
        return out;
    }

    Project& song_;
    const Path staging_, output_;
    const Options options_;
    const Dumper dumper_;  // from before the tracks are planned
    const Logic::TrackPlan plan_;
    const MidiRegions regions_;
    const int64_t rate_;
    AudioClips audio_;
    const Logic::Seeds seeds_;
    Logic::LogicRandom random_;
    Logic::LogicIdGen ids_;
    LogicProjectData data_;
    int64_t addedTracks_ = 0;
    Logic::StackLayer layer_;
    Logic::RoutingInputs routing_;
    Logic::LogicAutomation::Written automation_;
    Logic::SamplerFiles samplers_;  // the chains that hold them go to the plug-in stage
    std::vector<std::pair<std::string, Path>> audioFiles_;
};

}  // namespace

Counts write(Project& song, const Path& requested, const Path& workDir, const Options& options) {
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
    Restore pads = options.drumTracks ? DrumPads::split(song, "Logic", false) : DrumPads::playAtRoot(song);
    if (!options.drumTracks) DrumPads::unpaddedWarnings(song, "Logic's Drum Machine Designer");
    const std::vector<TrackRename> renamed = latin1TrackNames(song);
    const ScopeGuard restoreNames([&] {
        for (const TrackRename& each : renamed) each.track->name = each.previous;
    });
    const ScopeGuard restoreLevels(Logic::samplerFaderRest(song));
    Logic::LogicAutomation::fitLogicCurves(song);
    flattenCurves(song, "Logic", "no Logic curve within 2 % of them");
    warnAudioClipLanes(song);
    const Path staging = workDir / ("logic-" + newUUID());
    createFolders(staging);
    const ScopeGuard removeStaging([&] {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    });
    Run run(song, staging, output, options);
    const Bytes bytes = run.write();
    writePackage(bytes, run.seeds(), run.facts(), staging, output, run.audioFiles());
    return run.counts();
}

}  // namespace trell::LogicWriter
