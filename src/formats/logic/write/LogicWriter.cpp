#include "formats/logic/write/LogicWriter.h"

#include <fmt/format.h>

#include <functional>
#include <set>
#include <type_traits>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/ScopeGuard.h"
#include "base/Text.h"
#include "devices/sampler/DrumPads.h"
#include "files/Safety.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ArrangeRows.h"
#include "formats/logic/write/Automation.h"
#include "formats/logic/write/AutomationHolders.h"
#include "formats/logic/write/ClipLanes.h"
#include "formats/logic/write/ClipPreparation.h"
#include "formats/logic/write/CurveFitting.h"
#include "formats/logic/write/Dump.h"
#include "formats/logic/write/Mixer.h"
#include "formats/logic/write/Package.h"
#include "formats/logic/write/PadObjects.h"
#include "formats/logic/write/PluginInserts.h"
#include "formats/logic/write/PreFlight.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/RoutingInputs.h"
#include "formats/logic/write/SamplerInstruments.h"
#include "formats/logic/write/SamplerLevels.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/SongTiming.h"
#include "formats/logic/write/StackLayer.h"
#include "formats/logic/write/StripPool.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackColours.h"
#include "formats/logic/write/TrackNames.h"
#include "formats/logic/write/TrackPlan.h"
#include "formats/logic/write/TrackSynth.h"
#include "model/Colours.h"
#include "model/Flatten.h"
#include "model/Todo.h"
#include "platform/Environment.h"
#include "platform/Output.h"
#include "platform/Random.h"

namespace trell::LogicWriter {

using Logic::LogicProjectData;

// The records' bytes read back as records: no other copy of them is held, since records that parse serialise to
// the bytes they were parsed from.
Bytes roundTrip(const LogicProjectData& data, const char* failure, const char* code) {
    Bytes bytes = data.serialize();
    try {
        LogicProjectData::checkLayout(bytes);
    } catch (const ConversionError& error) {
        throw ConversionError(fmt::format("{}: {}", failure, error.what()), code);
    }
    return bytes;
}

namespace {

// What no stage carries, said once for each kind: the plug-ins, sends and lanes of tracks that are not written (whose
// lanes have a warning of their own too, as do the plug-ins of folder stacks), the lanes of clips that do not move onto
// their track, and the tempo lane, of which Logic gets the tempo points.
void reportNotWritten(Project& song, const std::set<Serial>& written) {
    int64_t plugins = 0, sends = 0, lanes = 0, trackLanes = 0;
    for (const TrackPtr& track : song.allTracks()) {
        const Channel& channel = *track->channel;
        if (!written.contains(track->serial())) {
            plugins += std::ssize(channel.plugins);
            sends += std::ssize(channel.sends);
            trackLanes += std::ssize(channel.automation);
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
    if (trackLanes > 0) song.lost.push_back(counted(trackLanes, "automation lane") + " of tracks that are not written");
    say(lanes, "MIDI clip automation lanes (Logic takes the controller lanes of playing clips onto their track)");
    if (song.tempoAutomation) song.lost.emplace_back("the tempo automation lane (Logic gets the tempo points)");
}

// The rows of the tracks whose lanes the automation stage writes, and the lanes of folder stacks, which it does not.
struct LaneRows {
    std::vector<Logic::LaneRow> rows;
    Logic::LogicAutomation::LanesLeftOut leftOut;
};

// What a write gives the package and the caller.
struct WrittenSong {
    Bytes projectData;
    PackageFacts facts;
    std::vector<std::pair<std::string, Path>> audioFiles;  // by name in the package, the file that moves there
    Counts counts;
};

// One write: what the song gives, prepared before the seed is touched, and the stages that patch the seed. Each stage
// takes the ProjectData it patches and what it needs of the stages before it, and returns what the stages after it
// take, so that none can run before what it takes exists; the run holds only what was prepared from the song.
class Run {
public:
    Run(Project& song, const Path& staging, const Path& output, const Options& options)
        : song_(song),
          staging_(staging),
          output_(output),
          options_(options),
          plan_(Logic::planTracks(song)),
          regions_(midiRegionSpecs(song, plan_)),
          rate_(options.sampleRate.value_or(sampleRate(plan_))),
          audio_(prepareAudio(song, plan_, staging, rate_, !environmentValue("TRELL_LOGIC_NO_STRETCH"))),
          seeds_(dumpInputsAndLoadSeeds()) {}

    WrittenSong write() const {
        namespace Lanes = Logic::LogicAutomation;
        LogicProjectData data = LogicProjectData::parse(seeds_.projectData);
        Logic::LogicRandom random;  // the new records' bytes, drawn in the order of the stages
        Logic::LogicIdGen ids(random);
        const int64_t added = stage("1_tracks", data, &Run::tracks, ids);
        PlacedAudio audio = stage("2_audio_regions", data, &Run::audioRegions, random);
        stage("3_midi_regions", data, &Run::midiRegions);
        const Bytes synthesized = roundTrip(data, "synthesized ProjectData failed round-trip", "LogicWriter-593");
        data.records.clear();  // so that the records are held once while they are parsed again
        data = LogicProjectData::parse(synthesized);
        stage("4_rename", data, &Run::rename);
        const int64_t addedTracks = stage("5_lengths", data, &Run::lengthsAndColours, audio.regions, added);
        const Logic::StackLayer layer = stage("6_mixer", data, &Run::mixer);
        LaneRows lanes = stage("6a_sends", data, &Run::sends, layer);
        const Lanes::Written automation = stage("6a2_automation", data, &Run::automation, std::move(lanes));
        const Logic::SamplerFiles samplers = stage("6b_extras", data, &Run::extras);
        stage("7_tempo", data, &Run::tempo);
        stage("8_meter", data, &Run::meter);
        stage("9_markers", data, &Run::markers);
        Logic::restoreTrackNames(data, plan_.aliases);
        Logic::unaliasWarnings(song_, plan_);
        reportNotWritten(song_, written());
        if (seeds_.generated) {
            song_.warnings.emplace_back("written on the generated stand-in seed: nobody has seen Logic open a project "
                                        "built on it; a seed saved by Logic in the LogicSeeds resource folder "
                                        "replaces it");
        }
        Bytes projectData = roundTrip(data, "ProjectData failed round-trip", "LogicWriter-726");
        return {.projectData = std::move(projectData),
                .facts = facts(addedTracks, samplers),
                .audioFiles = std::move(audio.files),
                .counts = counts(automation, samplers)};
    }

    const Logic::Seeds& seeds() const { return seeds_; }

private:
    // The inputs are dumped before the seeds are read, so that a dump shows them also when the seeds fail.
    Logic::Seeds dumpInputsAndLoadSeeds() const {
        if (dumper_.on())
            dumper_.write("inputs.json",
                          asBytes(inputsJson(song_, plan_, regions_, audio_, rate_).serialise({.pretty = true})));
        return Logic::loadSeeds();
    }

    // Runs a stage on `data`, dumps the ProjectData under the stage's name, and gives what the stage made.
    template <class Step, class... Takes,
              class Made = std::invoke_result_t<Step, const Run*, LogicProjectData&, Takes...>>
    Made stage(const std::string& name, LogicProjectData& data, Step step, Takes&&... takes) const {
        if constexpr (std::is_void_v<Made>) {
            std::invoke(step, this, data, std::forward<Takes>(takes)...);
            dumper_.stage(name, data);
        } else {
            Made made = std::invoke(step, this, data, std::forward<Takes>(takes)...);
            dumper_.stage(name, data);
            return made;
        }
    }

    // The tracks beyond the seed's own one of each kind; how many it added.
    int64_t tracks(LogicProjectData& data, Logic::LogicIdGen& ids) const {
        const int64_t instruments = std::max<int64_t>(0, std::ssize(plan_.instruments) - 1);
        const int64_t audio = std::max<int64_t>(0, std::ssize(plan_.audio) - 1);
        Logic::LogicSynth::checkTrackRoom(data, instruments + audio,
                                          std::ssize(plan_.instruments) + std::ssize(plan_.audio));
        Logic::LogicSynth::growPoolIfNeeded(data, instruments + audio, instruments, audio, ids);
        Logic::LogicSynth::synthesizeAVTracks(data, instruments, audio, seeds_.infra, ids);
        return instruments + audio;
    }
    // The project's rate is the one its audio is rendered at, and the one its metadata states, with audio or without.
    PlacedAudio audioRegions(LogicProjectData& data, Logic::LogicRandom& random) const {
        PlacedAudio placed = writeAudioRegions(data, audio_, seeds_, random);
        if (lookUp(Logic::Song::sampleRateWords, rate_)) Logic::setProjectSampleRate(data, rate_);
        return placed;
    }
    void midiRegions(LogicProjectData& data) const {
        if (!regions_.specs.empty()) Logic::LogicSynth::synthesizeMidiRegions(data, regions_.specs, seeds_.infra);
    }
    void rename(LogicProjectData& data) const {
        Logic::renameTracks(data, names(plan_.instruments), names(plan_.audio));
    }
    // The regions' lengths and colours, and the seed's own track of a kind the song does not use taken out; the tracks
    // the project holds beyond the seed's, of the `added` ones.
    int64_t lengthsAndColours(LogicProjectData& data, const std::vector<std::pair<int64_t, int64_t>>& audioRegions,
                              int64_t added) const {
        Logic::setMidiRegionLengths(data, regions_.lengths);
        Logic::setRegionColors(data, regions_.colours, audio_.colours, audioRegions);
        return dropDonorTrack(data) ? added - 1 : added;
    }
    // The stacks and returns on their strips, and the levels; the buses and folders the stacks and returns took.
    Logic::StackLayer mixer(LogicProjectData& data) const {
        Logic::StackLayer layer = Logic::addStackLayer(data, song_, plan_, warn());
        std::vector<std::pair<std::string, ChannelPtr>> channels;
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) channels.emplace_back(name, track->channel);
        Logic::setMixer(data, channels, song_.master, warn());
        Logic::setMonoStrips(data, monoTracks(song_, plan_, audio_));
        return layer;
    }
    // Outputs to a stack's or return's bus, then the sends of every written track to those buses; the rows of the
    // tracks whose lanes are written, with the send slots their sends took, and the lanes of folder stacks.
    LaneRows sends(LogicProjectData& data, const Logic::StackLayer& layer) const {
        Logic::RoutingInputs routing = Logic::routingInputs(plan_, layer, warn());
        if (!routing.outputs.empty()) Logic::LogicExtras::setOutputs(data, routing.outputs, warn());
        Logic::LogicExtras::addSends(data, routing.sends, warn());
        append(song_.lost, routing.lost);
        return {std::move(routing.lanes), std::move(routing.leftOut)};
    }
    // A split track's MIDI clips play on its instrument track, and their lanes go there. The lanes left out, here and
    // on folder stacks, are counted among what is not carried.
    Logic::LogicAutomation::Written automation(LogicProjectData& data, LaneRows lanes) const {
        namespace Lanes = Logic::LogicAutomation;
        Logic::addMasterLanes(lanes.rows, song_, plan_, warn());
        std::vector<Lanes::TrackLanes> tracks;
        for (const Logic::LaneRow& row : lanes.rows) {
            const bool instrument =
                std::ranges::find(plan_.instruments, std::pair(row.track, row.name)) != plan_.instruments.end();
            tracks.push_back({row.name, row.channel, row.sendSlots,
                              instrument ? Lanes::clipLanes(*row.track, warn()) : std::vector<AutomationPtr>{}});
        }
        Lanes::fixRowsImpl(data);
        const Lanes::Written lanesWritten =
            Lanes::addAutomation(data, tracks, Logic::LogicExtras::insertSlots, song_.bpm(), warn());
        if (lanesWritten.unplacedLanes > 0) {
            const std::string lost = fmt::format(
                "{} automation lanes of {} tracks (a Logic project has {} sequences, which the regions and the other "
                "tracks' automation took)",
                lanesWritten.unplacedLanes, lanesWritten.unplacedTracks, Logic::Sequence::numbers);
            song_.lost.push_back(lost);
            warn()("not written: " + lost);
        }
        Lanes::LanesLeftOut leftOut = lanes.leftOut;
        leftOut.add(lanesWritten.leftOut);
        if (const auto text = leftOut.text()) song_.lost.push_back(*text);
        return lanesWritten;
    }
    // The samplers as Logic's own instruments, whose files the package takes, then the plug-ins, pads and colours.
    Logic::SamplerFiles extras(LogicProjectData& data) const {
        Logic::SamplerFiles samplers = samplerInstruments();
        plugins(data, samplers.tracks);
        pads(data);
        trackColours(data);
        return samplers;
    }
    // What Logic keeps on the instrument tracks' objects: drum pads, track delays and Drum Machine Designers.
    void pads(LogicProjectData& data) const {
        Logic::setDrumPads(data, Logic::padRows(song_, plan_.instruments), warn());
        Logic::setTrackDelays(data, Logic::delayRows(plan_.instruments), warn());
        if (!options_.drumTracks) {
            std::vector<TrackPtr> stacks;
            for (const Logic::TrackPlan::Stack& stack : plan_.stacks) stacks.push_back(stack.track);
            Logic::setDMD(data,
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
    Logic::LoseFunction todo(Carried carried) const {
        return [this, carried](const std::string& track, const Plugin& plugin, const std::string& problem,
                               const std::string& note) {
            Todo::plugin(song_, track == "Stereo Out" ? "Master" : track, plugin, problem, carried, note);
        };
    }
    std::function<void(std::string)> warn() const {
        return [this](std::string text) { song_.warnings.push_back(std::move(text)); };
    }
    // The seed's own track of a kind the song does not use; whether it went.
    bool dropDonorTrack(LogicProjectData& data) const {
        if (!plan_.instruments.empty() && !plan_.audio.empty()) return false;
        const bool instrument = plan_.instruments.empty();
        if (Logic::dropDonorTrack(data, instrument)) return true;
        song_.warnings.push_back(fmt::format("the template's empty {} track could not be removed; the project has "
                                             "an extra empty track",
                                             instrument ? "instrument" : "audio"));
        return false;
    }
    // The samplers of the written tracks, folder stacks aside, as Logic's own instruments with their files staged;
    // with the chains that hold them.
    Logic::SamplerFiles samplerInstruments() const {
        Logic::NamedChannels channels;
        std::set<std::string> instruments;
        for (const auto& [track, name] : plan_.instruments) instruments.insert(name);
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list)
                if (!plan_.folders.contains(name)) channels.emplace_back(name, track->channel);
        return Logic::samplerChannels(channels, instruments,
                                      {.output = output_,
                                       .stage = staging_ / samplerStage,
                                       .quick = options_.sampler == "quick",
                                       .warn = warn(),
                                       .lose = todo(Carried::nothing)});
    }
    // The plug-ins of every written track that has an audio path, in `chains` with its samplers now Logic's own, then
    // the master's on Stereo Out.
    void plugins(LogicProjectData& data, const Logic::NamedChannels& chains) const {
        std::vector<Logic::LogicExtras::PluginChannel> channels;
        for (const auto& [name, channel] : chains) channels.push_back({name, channel});
        const Logic::LoseFunction lose = todo(Carried::nothing);
        if (!song_.master->plugins.empty()) {
            if (Logic::LogicExtras::stripsByTrackName(data).contains("Stereo Out")) {
                channels.push_back({"Stereo Out", song_.master});
            } else {
                const std::string warning = "plug-ins on the master not written: no Stereo Out strip in the template";
                warn()(warning);
                for (const PluginPtr& plugin : song_.master->plugins)
                    lose("Master", *plugin, "not written: no Stereo Out strip", warning);
            }
        }
        Logic::LogicExtras::addAUPlugins(data, channels, warn(), song_.bpm(), lose, todo(Carried::partial));
    }
    void trackColours(LogicProjectData& data) const {
        std::vector<std::pair<std::string, std::optional<int>>> colours;
        for (const auto* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) colours.emplace_back(name, Colours::logicIndex(track->color));
        Logic::setTrackColors(data, colours);
    }
    void tempo(LogicProjectData& data) const { writeTempo(data, song_); }
    void meter(LogicProjectData& data) const { writeMeter(data, song_); }
    // The project's end and markers, and its name on the arrange.
    void markers(LogicProjectData& data) const {
        Logic::setProjectEnd(data, projectEnd(song_, regions_, audio_));
        writeMarkers(data, song_);
        Logic::LogicSynth::nameArrange(data.records, fileStem(output_));
    }

    PackageFacts facts(int64_t addedTracks, const Logic::SamplerFiles& samplers) const {
        return {.addedTracks = addedTracks,
                .sampleRate = rate_,
                .bpm = songStartBPM(song_),
                .numerator = songStartMeter(song_).num,
                .denominator = songStartMeter(song_).den,
                .key = song_.key,
                .samplerInstruments = samplers.exsFiles,
                .quickSamplers = samplers.quickFiles};
    }
    Counts counts(const Logic::LogicAutomation::Written& automation, const Logic::SamplerFiles& samplers) const {
        return {{"instrument_tracks", std::ssize(plan_.instruments)},
                {"audio_tracks", std::ssize(plan_.audio)},
                {"midi_regions", std::ssize(regions_.specs)},
                {"notes", regions_.notes},
                {"audio_regions", std::ssize(audio_.clips)},
                {"sample_rate", rate_},
                {"automation_lanes", automation.lanes},
                {"automation_points", automation.points},
                {"samplers", samplers.count},
                {"stretched_clips", audio_.stretched}};
    }

    static std::vector<std::string> names(const Logic::NamedTracks& list) {
        std::vector<std::string> out;
        for (const auto& [track, name] : list) out.push_back(name);
        return out;
    }

    Project& song_;  // its warnings, to-do entries and what was not carried; and the levels the stages write
    const Path staging_, output_;
    const Options options_;
    const Dumper dumper_;  // from before the tracks are planned
    const Logic::TrackPlan plan_;
    const MidiRegions regions_;
    const int64_t rate_;
    const AudioClips audio_;
    const Logic::Seeds seeds_;
    // Not const, as uuidBytes counts its time up through the pointer it registers.
    Logic::LogicExtras::SeededIdentifiers slotIds_{Logic::LogicRandom::environmentSeed()};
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
    refuseBeyond(double(song.markers.size()), Logic::mostMarkers, "markers in one Logic project");
    Restore pads = options.drumTracks ? DrumPads::split(song, "Logic", false) : DrumPads::playAtRoot(song);
    if (!options.drumTracks) DrumPads::unpaddedWarnings(song, "Logic's Drum Machine Designer");
    const ScopeGuard restoreLevels(Logic::samplerFaderRest(song));
    Logic::LogicAutomation::fitLogicCurves(song);
    flattenCurves(song, "Logic", "no Logic curve within 2 % of them");
    warnAudioClipLanes(song);
    Logic::warnCutTrackNames(song);
    const Path staging = workDir / ("logic-" + newUUID());
    createFolders(staging);
    const ScopeGuard removeStaging([&] {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    });
    Run run(song, staging, output, options);  // not const: its identifiers' seed counts up as they are made
    const WrittenSong written = run.write();
    writePackage(written.projectData, run.seeds(), written.facts, staging, output, written.audioFiles);
    return written.counts;
}

}  // namespace trell::LogicWriter
