#include "formats/logic/write/LogicWriter.h"

#include <fmt/format.h>

#include <cmath>

#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/ScopeGuard.h"
#include "files/Safety.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/SeedLayout.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/SongPatchers.h"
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
    std::vector<TrackPtr> instruments, audio;
};

TrackPlan planTracks(const Project& song) {
    TrackPlan plan;
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind == TrackKind::instrument || track->kind == TrackKind::midi) plan.instruments.push_back(track);
        if (track->kind == TrackKind::audio) plan.audio.push_back(track);
    }
    if (plan.instruments.empty() && plan.audio.empty()) {
        throw ConversionError("nothing to write: no instrument or audio tracks", "LogicWriter-502");
    }
    return plan;
}

// The tracks stage is not built yet: a song is written only once its tracks can be.
void synthesizeTracks(const TrackPlan& plan) {
    throw ConversionError(fmt::format("the Logic writer does not write tracks yet ({} instrument and {} audio tracks "
                                      "in the song): not written",
                                      plan.instruments.size(), plan.audio.size()),
                          "LogicWriter-510");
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

void writeSongTiming(LogicProjectData& data, const Project& song) {
    std::vector<Logic::TickTempo> tempo;
    for (const auto& point : song.tempo) tempo.push_back({tickOf(point.beat), point.bpm});
    Logic::setTempoMap(data, tempo);
    std::vector<Logic::TickMeter> meter;
    for (const auto& point : song.meter) meter.push_back({tickOf(point.beat), point.num, point.den});
    Logic::setMeterMap(data, meter);
    if (!song.markers.empty()) {
        std::vector<Logic::TickMarker> markers;
        for (const auto& marker : song.markers) markers.push_back({tickOf(marker.beat), marker.name});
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
                  const Path& output) {
    const Path package = staging / "out.logicx";
    const Path alternative = package / "Alternatives/000";
    createFolders(alternative);
    writeExact(alternative / "ProjectData", projectData);

    const auto meta = PropertyList::parse(seeds.metaData);
    if (!meta || !meta->isDictionary()) throw ConversionError("bad seed MetaData.plist", "LogicWriter-748");
    PropertyList written = *meta;
    const int64_t seedTracks = (*meta)["NumberOfTracks"].integer().value_or(1);
    written.set("AudioFiles", PropertyList::Array{});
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
    const Logic::Seeds seeds = Logic::loadSeeds();
    LogicProjectData data = LogicProjectData::parse(seeds.projectData);
    synthesizeTracks(plan);
    data = LogicProjectData::parse(roundTrip(data, "synthesized ProjectData failed round-trip", "LogicWriter-593"));
    writeSongTiming(data, song);
    const Bytes bytes = roundTrip(data, "ProjectData failed round-trip", "LogicWriter-726");
    if (seeds.generated) {
        song.warnings.emplace_back("written on the generated stand-in seed: nobody has seen Logic open a project "
                                   "built on it; a seed saved by Logic in the LogicSeeds resource folder replaces it");
    }
    const PackageFacts facts{
        .addedTracks = 0,
        .sampleRate = song.sampleRate,
        .bpm = song.bpm(),
        .numerator = song.meter.empty() ? 4 : song.meter.front().num,
        .denominator = song.meter.empty() ? 4 : song.meter.front().den,
    };
    writePackage(bytes, seeds, facts, staging, output);
    return {{"instrument_tracks", std::ssize(plan.instruments)}, {"audio_tracks", std::ssize(plan.audio)}};
}

}  // namespace trell::LogicWriter
