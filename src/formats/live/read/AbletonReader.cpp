// The run of a Live set read: the set's own settings from its main track, then its tracks, each stage taking what
// it needs of the ones before and returning what it makes, which the run puts on the song; the readers of samples,
// automation, devices and clips hold what the stages share, and say what they cannot read on the song.
#include "formats/live/read/AbletonReader.h"

#include <fmt/core.h>

#include <cmath>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "files/Gzip.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/Clips.h"
#include "formats/live/read/Devices.h"
#include "formats/live/read/Envelopes.h"
#include "formats/live/read/Samples.h"
#include "formats/live/read/Tracks.h"
#include "formats/live/read/Values.h"
#include "model/DAWFormat.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::AbletonReader {
namespace {

DecodedBytes setXML(const Path& path) {
    const MappedFile file(path);
    if (!Gzip::isGzip(file.bytes())) return DecodedBytes(file.bytes().begin(), file.bytes().end());
    try {
        return Gzip::decompress(file.bytes(), Limits::inflatedDocumentBytes);
    } catch (const ConversionError& error) {
        // A set that unpacks past the limit is not damaged, and says so itself.
        if (!Gzip::isDamage(error)) throw;
        throw ConversionError("not a readable Live set: its compressed data is damaged (" + error.message() + ")",
                              error.code());
    }
}

// The Core Libraries of the installed Live applications, newest name first, then the User Library.
std::vector<Path> libraryRoots() {
    std::vector<std::string> names;
    for (const Path& app : listFolder("/Applications")) names.push_back(fileName(app));
    std::ranges::sort(names, std::greater<>());
    std::vector<Path> roots;
    for (const std::string& name : names) {
        if (name.starts_with("Ableton Live"))
            roots.push_back(Path("/Applications") / name / "Contents/App-Resources/Core Library");
    }
    roots.push_back(homeFolder() / "Music/Ableton/User Library");
    return roots;
}

// A new song named after the set.
Project startSong(const Path& path, XmlElement root) {
    Project song;
    song.name = fileStem(path);
    song.sourceFormat = DAWFormat::ableton;
    song.sourceApp = root.attr("Creator").value_or("Ableton Live");
    return song;
}

// What the set holds that the song does not, counted over the whole set.
struct ReadLosses {
    int unmappedLanes = 0;  // envelopes whose targets no lane took
    int clipEnvelopes = 0;
    int takeClips = 0;
    int externalOutputs = 0;
    int mutedClips = 0;  // deactivated clips, read as muted
};

// The song's tempo: its steps, and the lane they stand for where it changes gradually.
struct SetTempo {
    std::vector<TempoPoint> steps;
    AutomationPtr ramps;
};

SetTempo readTempo(XmlElement main, XmlElement mixer, EnvelopeReader& envelopes, std::vector<std::string>& warnings) {
    // A damaged set can hold a tempo that would stop time; such a value is passed over.
    const auto usable = [](std::optional<double> bpm) { return bpm && usableTempo(*bpm); };
    const std::optional<double> stored = numberOf(paramValue(mixer.child("Tempo")));
    const double start = usable(stored) ? *stored : defaultBPM;
    if (stored && !usable(stored)) warnings.push_back(tempoReadAsDefault(*stored));
    const XmlElement parameter = mixer.child("Tempo");
    AutomationPtr tempoLane = envelopes.lane(main, parameter, {.kind = AutoKind::tempo});
    int64_t passed = 0;
    if (tempoLane)
        passed = std::erase_if(tempoLane->points, [&](const AutoPoint& point) { return !usable(point.value); });
    if (hasRamp(tempoLane)) {
        if (passed > 0) warnings.push_back(tempoPointsPassedOver(passed));
        std::vector<TempoPoint> steps = tempoSteps(*tempoLane, start, 16);
        return {.steps = std::move(steps), .ramps = std::move(tempoLane)};
    }
    passed = 0;
    std::map<double, double> steps{{0, start}};
    for (const Event& event : envelopes.events(main, parameter, "FloatEvent")) {
        if (const auto bpm = parseDouble(event.value); usable(bpm)) {
            steps[event.time] = *bpm;
        } else if (bpm) {
            ++passed;
        }
    }
    if (passed > 0) warnings.push_back(tempoPointsPassedOver(passed));
    SetTempo tempo;
    for (const auto& [beat, bpm] : steps) tempo.steps.push_back({beat, bpm});
    return tempo;
}

LiveFormat::Meter meterFrom(std::optional<std::string_view> code) {
    const std::optional<double> number = code ? parseDouble(*code) : std::nullopt;
    const bool usable = number && std::abs(*number) < 1e15;
    return LiveFormat::meterOf(usable ? toInteger<int64_t>(*number) : LiveFormat::commonTime);
}

std::vector<MeterPoint> readMeter(XmlElement main, XmlElement mixer, EnvelopeReader& envelopes) {
    const auto meterAt = [](double beat, std::optional<std::string_view> code) {
        const auto meter = meterFrom(code);
        return MeterPoint{beat, meter.num, meter.den};
    };
    const XmlElement parameter = mixer.child("TimeSignature");
    std::vector<MeterPoint> meter{meterAt(0, paramValue(parameter))};
    for (const Event& event : envelopes.events(main, parameter, "EnumEvent")) {
        if (event.time > 0) meter.push_back(meterAt(event.time, event.value));
    }
    return meter;
}

std::vector<Marker> readLocators(XmlElement liveSet) {
    std::vector<Marker> markers;
    // Tracks hold no locators, and most of a set.
    for (const XmlElement part : liveSet.kids()) {
        if (part.name() == "Tracks" || contains(LiveFormat::mainTrackNames, part.name())) continue;
        std::vector<XmlElement> locators = part.descendants("Locator");
        if (part.name() == "Locator") locators.insert(locators.begin(), part);
        for (const XmlElement locator : locators) {
            const std::string name(locator.value("Name").value_or(""));
            markers.push_back({locator.dbl("Time", 0), name.empty() ? "Marker" : name});
        }
    }
    sortBy(markers, &Marker::beat);
    return markers;
}

// How the losses are told: lines of what the song does not hold, and warnings of what it holds otherwise.
struct LossLines {
    std::vector<std::string> lost;
    std::vector<std::string> warnings;
};

LossLines reportLosses(const ReadLosses& losses) {
    LossLines lines;
    if (losses.unmappedLanes >= 1) {
        lines.lost.push_back(fmt::format("{} automation lanes on unsupported targets (rack/nested device parameters, "
                                         "modulation, split-stereo pan, …)",
                                         losses.unmappedLanes));
    }
    if (losses.clipEnvelopes >= 1)
        lines.lost.push_back(fmt::format("{} clip envelopes (automation inside clips)", losses.clipEnvelopes));
    if (losses.takeClips >= 1) {
        lines.lost.push_back(
            fmt::format("{} clips of take lanes (the clips on the arrangement are read)", losses.takeClips));
    }
    if (losses.externalOutputs >= 1) {
        lines.lost.push_back(
            fmt::format("{} track outputs to the audio interface's outputs (they play through the main output)",
                        losses.externalOutputs));
    }
    if (losses.mutedClips >= 1)
        lines.warnings.push_back(fmt::format("{} deactivated clips read as muted clips", losses.mutedClips));
    return lines;
}

// The share of every clip's groove that plays, where the set says it; a set of Live 9 has it as well.
std::optional<double> readGrooveAmount(XmlElement mixer) {
    const std::optional<double> amount = numberOf(paramValue(mixer.child("GlobalGrooveAmount")));
    if (!amount || !std::isfinite(*amount)) return std::nullopt;
    return std::clamp(*amount, 0.0, LiveFormat::grooveAmountTop);
}

// `slotCount`: one past the last launcher slot that holds a clip, on any track or pad.
std::vector<Scene> readScenes(XmlElement liveSet, int slotCount) {
    std::vector<std::string> names;
    std::vector<Scene> read;
    const XmlElement scenes = liveSet.child("Scenes");
    if (scenes && !scenes.kids().empty()) {
        for (const XmlElement scene : scenes.kids()) {
            names.emplace_back(scene.value("Name").value_or(""));
            Scene& made = read.emplace_back();
            const std::optional<double> bpm = parseDouble(scene.value("Tempo").value_or(""));
            if (scene.boolean("IsTempoEnabled", false) && bpm && usableTempo(*bpm)) made.bpm = bpm;
            if (scene.boolean("IsTimeSignatureEnabled", false)) {
                const LiveFormat::Meter meter = meterFrom(scene.value("TimeSignatureId"));
                made.meter = {meter.num, meter.den};
            }
        }
    } else {
        for (const XmlElement scene : liveSet.child("SceneNames").kids())
            names.emplace_back(scene.attr("Value").value_or(""));
    }
    // A scene sets its tempo and meter as it is launched, whether or not a clip sits in it.
    const int count = std::max(static_cast<int>(std::ssize(names)), slotCount);
    std::vector<Scene> made;
    for (int index = 0; index < count; ++index) {
        const bool named = index < std::ssize(names) && !names[index].empty();
        Scene scene = index < std::ssize(read) ? read[index] : Scene{};
        scene.name = named ? names[index] : fmt::format("Scene {}", index + 1);
        made.push_back(std::move(scene));
    }
    return made;
}

}  // namespace

Project read(const Path& path) {
    const auto document =
        std::make_shared<const XmlDocument>(XmlDocument::parse(setXML(path), LiveFormat::arrangerAutomation));
    const XmlElement root = document->root();
    const XmlElement liveSet = root.child("LiveSet");
    if (!root || !liveSet) throw ConversionError("not an Ableton Live set", "AbletonReader-64");
    Project song = startSong(path, root);
    const XmlElement main = firstChild(liveSet, LiveFormat::mainTrackNames);
    const XmlElement mixer = firstChild(main, LiveFormat::chainNames).child("Mixer");
    if (!main || !mixer) throw ConversionError("Live set has no main track");
    SampleFinder samples(path.parent_path(), libraryRoots(), song.warnings);
    EnvelopeReader envelopes(document->gathered());
    DeviceReader devices(document, samples, song.sampleRate, song.warnings);
    SetTempo tempo = readTempo(main, mixer, envelopes, song.warnings);
    song.tempo = std::move(tempo.steps);
    song.tempoAutomation = std::move(tempo.ramps);
    if (const std::optional<double> amount = readGrooveAmount(mixer)) song.grooveAmount = *amount;
    song.meter = readMeter(main, mixer, envelopes);
    song.master = readChannel(main, true, devices, envelopes);
    song.markers = readLocators(liveSet);
    // A set without its list of tracks still has the main track's losses and its scenes to tell of.
    ReadLosses losses{.unmappedLanes = envelopes.unmappedLanes(main)};
    ClipReader clips(TempoMap(song.tempo), song.bpm(), envelopes, samples, song);
    song.grooves = clips.readGrooves(liveSet);
    SetTracks tracks = readTracks(liveSet, {devices, envelopes, clips, song.sampleRate, song.warnings});
    losses.unmappedLanes += tracks.unmappedLanes + readSends(tracks, envelopes);
    losses.takeClips = tracks.takeClips;
    losses.externalOutputs = readOutputs(tracks, song.warnings);
    readInputs(tracks, song.warnings);
    readSideChains(tracks, devices, song.warnings);
    song.tracks = nestTracks(tracks);
    losses.clipEnvelopes = envelopes.clipEnvelopesLeft();
    losses.mutedClips = clips.mutedClips();
    const LossLines lines = reportLosses(losses);
    append(song.lost, lines.lost);
    append(song.warnings, lines.warnings);
    song.scenes = readScenes(liveSet, tracks.slotCount);
    return song;
}

}  // namespace trell::AbletonReader
