// The run of a Live set read: the set's own settings from its main track, then its tracks, each stage taking what
// the ones before made; the readers of samples, automation, devices and clips hold what the stages share.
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
        const bool damaged = error.code() == "Archive-42" || error.code() == "Archive-57";
        if (!damaged) throw;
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
    song.sourceFormat = rawValue(DAWFormat::ableton);
    song.sourceApp = root.attr("Creator").value_or("Ableton Live");
    return song;
}

// What the set holds that the song does not, counted over the whole set.
struct SetLosses {
    int unmappedLanes = 0;  // envelopes whose targets no lane took
    int clipEnvelopes = 0;
    int takeClips = 0;
    int externalOutputs = 0;
    int mutedClips = 0;  // deactivated clips, read as muted
};

void readTempo(XmlElement main, XmlElement mixer, EnvelopeReader& envelopes, Project& song) {
    // A damaged set can hold a tempo that would stop time; such a value is passed over.
    const auto usable = [](std::optional<double> bpm) { return bpm && usableTempo(*bpm); };
    const std::optional<double> stored = numberOf(paramValue(mixer.child("Tempo")));
    const double start = usable(stored) ? *stored : defaultBPM;
    if (stored && !usable(stored)) song.warnings.push_back(tempoReadAsDefault(*stored));
    const XmlElement parameter = mixer.child("Tempo");
    AutomationPtr tempoLane = envelopes.lane(main, parameter, {.kind = AutoKind::tempo});
    int64_t passed = 0;
    if (tempoLane)
        passed = std::erase_if(tempoLane->points, [&](const AutoPoint& point) { return !usable(point.value); });
    if (hasRamp(tempoLane)) {
        if (passed > 0) song.warnings.push_back(tempoPointsPassedOver(passed));
        song.tempo = tempoSteps(*tempoLane, start, 16);
        song.tempoAutomation = std::move(tempoLane);
        return;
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
    if (passed > 0) song.warnings.push_back(tempoPointsPassedOver(passed));
    song.tempo.clear();
    for (const auto& [beat, bpm] : steps) song.tempo.push_back({beat, bpm});
}

LiveFormat::Meter meterFrom(std::optional<std::string_view> code) {
    const std::optional<double> number = code ? parseDouble(*code) : std::nullopt;
    const bool usable = number && std::abs(*number) < 1e15;
    return LiveFormat::meterOf(usable ? toInteger<int64_t>(*number) : LiveFormat::commonTime);
}

void readMeter(XmlElement main, XmlElement mixer, EnvelopeReader& envelopes, Project& song) {
    const auto meterAt = [](double beat, std::optional<std::string_view> code) {
        const auto meter = meterFrom(code);
        return MeterPoint{beat, meter.num, meter.den};
    };
    const XmlElement parameter = mixer.child("TimeSignature");
    song.meter.assign(1, meterAt(0, paramValue(parameter)));
    for (const Event& event : envelopes.events(main, parameter, "EnumEvent")) {
        if (event.time > 0) song.meter.push_back(meterAt(event.time, event.value));
    }
}

void readLocators(XmlElement liveSet, Project& song) {
    // Tracks hold no locators, and most of a set.
    for (const XmlElement part : liveSet.kids()) {
        if (part.name() == "Tracks" || contains(LiveFormat::mainTrackNames, part.name())) continue;
        std::vector<XmlElement> locators = part.descendants("Locator");
        if (part.name() == "Locator") locators.insert(locators.begin(), part);
        for (const XmlElement locator : locators) {
            const std::string name(locator.value("Name").value_or(""));
            song.markers.push_back({locator.dbl("Time", 0), name.empty() ? "Marker" : name});
        }
    }
    sortBy(song.markers, &Marker::beat);
}

void reportLosses(const SetLosses& losses, Project& song) {
    if (losses.unmappedLanes >= 1) {
        song.lost.push_back(fmt::format("{} automation lanes on unsupported targets (rack/nested device parameters, "
                                        "modulation, split-stereo pan, …)",
                                        losses.unmappedLanes));
    }
    if (losses.clipEnvelopes >= 1)
        song.lost.push_back(fmt::format("{} clip envelopes (automation inside clips)", losses.clipEnvelopes));
    if (losses.takeClips >= 1) {
        song.lost.push_back(
            fmt::format("{} clips of take lanes (the clips on the arrangement are read)", losses.takeClips));
    }
    if (losses.externalOutputs >= 1) {
        song.lost.push_back(
            fmt::format("{} track outputs to the audio interface's outputs (they play through the main output)",
                        losses.externalOutputs));
    }
    if (losses.mutedClips >= 1)
        song.warnings.push_back(fmt::format("{} deactivated clips read as muted clips", losses.mutedClips));
}

// The share of every clip's groove that plays; a set of Live 9 has it as well.
void readGrooveAmount(XmlElement mixer, Project& song) {
    const std::optional<double> amount = numberOf(paramValue(mixer.child("GlobalGrooveAmount")));
    if (amount && std::isfinite(*amount)) song.grooveAmount = std::clamp(*amount, 0.0, LiveFormat::grooveAmountTop);
}

void readScenes(XmlElement liveSet, Project& song) {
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
    int count = static_cast<int>(std::ssize(names));
    for (const TrackPtr& track : song.allTracks()) {
        if (!track->slots.empty()) count = std::max(count, track->slots.rbegin()->first + 1);
    }
    for (int index = 0; index < count; ++index) {
        const bool named = index < std::ssize(names) && !names[index].empty();
        Scene scene = index < std::ssize(read) ? read[index] : Scene{};
        scene.name = named ? names[index] : fmt::format("Scene {}", index + 1);
        song.scenes.push_back(std::move(scene));
    }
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
    DeviceReader devices(document, samples, song);
    readTempo(main, mixer, envelopes, song);
    readGrooveAmount(mixer, song);
    readMeter(main, mixer, envelopes, song);
    song.master = readChannel(main, true, devices, envelopes);
    readLocators(liveSet, song);
    SetLosses losses{.unmappedLanes = envelopes.unmappedLanes(main)};
    if (!liveSet.child("Tracks")) return song;

    ClipReader clips(TempoMap(song.tempo), envelopes, samples, song);
    clips.readGrooves(liveSet);
    SetTracks tracks = readTracks(liveSet, {devices, envelopes, clips}, song);
    losses.unmappedLanes += tracks.unmappedLanes + readSends(tracks, envelopes);
    losses.takeClips = tracks.takeClips;
    losses.externalOutputs = readOutputs(tracks, song);
    readInputs(tracks, song);
    readSideChains(tracks, devices, song);
    nestTracks(tracks, song);
    losses.clipEnvelopes = envelopes.clipEnvelopesLeft();
    losses.mutedClips = clips.mutedClips();
    reportLosses(losses, song);
    readScenes(liveSet, song);
    return song;
}

}  // namespace trell::AbletonReader
