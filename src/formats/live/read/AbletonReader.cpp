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
#include "formats/live/read/Reader.h"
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

}  // namespace

Project read(const Path& path) {
    auto document = std::make_shared<const XmlDocument>(XmlDocument::parse(setXML(path)));
    const XmlElement root = document->root();
    const XmlElement liveSet = root.child("LiveSet");
    if (!root || !liveSet) throw ConversionError("not an Ableton Live set", "AbletonReader-64");
    return Reader(path, std::move(document), liveSet).read();
}

Reader::Reader(const Path& url, std::shared_ptr<const XmlDocument> document, XmlElement liveSet)
    : url_(url),
      document_(std::move(document)),
      root_(document_->root()),
      ls_(liveSet),
      samples_(url.parent_path(), libraryRoots(), p_.warnings),
      devices_(document_, samples_, p_) {
    p_.name = fileStem(url);
    p_.sourceFormat = rawValue(DAWFormat::ableton);
    p_.sourceApp = root_.attr("Creator").value_or("Ableton Live");
}

Project Reader::read() {
    const XmlElement main = mainTrack();
    const XmlElement mixer = firstChild(main, LiveFormat::chainNames).child("Mixer");
    if (!main || !mixer) throw ConversionError("Live set has no main track");
    readTempo(main, mixer);
    readGrooveAmount(mixer);
    readMeter(main, mixer);
    p_.master = channel(main, true);
    readLocators();
    unmapped_ = envelopes_.unmappedLanes(main);
    if (!ls_.child("Tracks")) return std::move(p_);
    clips_.emplace(TempoMap(p_.tempo), envelopes_, samples_, p_);
    clips_->readGrooves(ls_);
    readTracks();
    readSends();
    readOutputs();
    readMidiInputs();
    nestTracks();
    reportLosses();
    readScenes();
    return std::move(p_);
}

XmlElement Reader::mainTrack() const { return firstChild(ls_, LiveFormat::mainTrackNames); }

void Reader::readTempo(XmlElement main, XmlElement mixer) {
    // A damaged set can hold a tempo that would stop time; such a value is passed over.
    const auto usable = [](std::optional<double> bpm) { return bpm && usableTempo(*bpm); };
    const std::optional<double> stored = numberOf(paramValue(mixer.child("Tempo")));
    const double start = usable(stored) ? *stored : defaultBPM;
    if (stored && !usable(stored)) p_.warnings.push_back(tempoReadAsDefault(*stored));
    const XmlElement parameter = mixer.child("Tempo");
    AutomationPtr tempoLane = envelopes_.lane(main, parameter, {.kind = AutoKind::tempo});
    int64_t passed = 0;
    if (tempoLane)
        passed = std::erase_if(tempoLane->points, [&](const AutoPoint& point) { return !usable(point.value); });
    if (hasRamp(tempoLane)) {
        if (passed > 0) p_.warnings.push_back(tempoPointsPassedOver(passed));
        p_.tempo = tempoSteps(*tempoLane, start, 16);
        p_.tempoAutomation = std::move(tempoLane);
        return;
    }
    passed = 0;
    std::map<double, double> steps{{0, start}};
    for (const Event& event : envelopes_.events(main, parameter, "FloatEvent")) {
        if (const auto bpm = parseDouble(event.value); usable(bpm)) {
            steps[event.time] = *bpm;
        } else if (bpm) {
            ++passed;
        }
    }
    if (passed > 0) p_.warnings.push_back(tempoPointsPassedOver(passed));
    p_.tempo.clear();
    for (const auto& [beat, bpm] : steps) p_.tempo.push_back({beat, bpm});
}

namespace {

LiveFormat::Meter meterFrom(std::optional<std::string_view> code) {
    const std::optional<double> number = code ? parseDouble(*code) : std::nullopt;
    const bool usable = number && std::abs(*number) < 1e15;
    return LiveFormat::meterOf(usable ? toInteger<int64_t>(*number) : LiveFormat::commonTime);
}

}  // namespace

void Reader::readMeter(XmlElement main, XmlElement mixer) {
    const auto meterAt = [](double beat, std::optional<std::string_view> code) {
        const auto meter = meterFrom(code);
        return MeterPoint{beat, meter.num, meter.den};
    };
    const XmlElement parameter = mixer.child("TimeSignature");
    p_.meter.assign(1, meterAt(0, paramValue(parameter)));
    for (const Event& event : envelopes_.events(main, parameter, "EnumEvent")) {
        if (event.time > 0) p_.meter.push_back(meterAt(event.time, event.value));
    }
}

void Reader::readLocators() {
    // Tracks hold no locators, and most of a set.
    for (const XmlElement part : ls_.kids()) {
        if (part.name() == "Tracks" || contains(LiveFormat::mainTrackNames, part.name())) continue;
        std::vector<XmlElement> locators = part.descendants("Locator");
        if (part.name() == "Locator") locators.insert(locators.begin(), part);
        for (const XmlElement locator : locators) {
            const std::string name(locator.value("Name").value_or(""));
            p_.markers.push_back({locator.dbl("Time", 0), name.empty() ? "Marker" : name});
        }
    }
    sortBy(p_.markers, &Marker::beat);
}

void Reader::reportLosses() {
    if (unmapped_ >= 1) {
        p_.lost.push_back(fmt::format("{} automation lanes on unsupported targets (rack/nested device parameters, "
                                      "modulation, split-stereo pan, …)",
                                      unmapped_));
    }
    if (const int clipEnvelopes = envelopes_.clipEnvelopesLeft(); clipEnvelopes >= 1)
        p_.lost.push_back(fmt::format("{} clip envelopes (automation inside clips)", clipEnvelopes));
    if (takeClips_ >= 1) {
        p_.lost.push_back(fmt::format("{} clips of take lanes (the clips on the arrangement are read)", takeClips_));
    }
    if (externalOutputs_ >= 1) {
        p_.lost.push_back(fmt::format(
            "{} track outputs to the audio interface's outputs (they play through the main output)", externalOutputs_));
    }
    if (const int muted = clips_->mutedClips(); muted >= 1)
        warn(fmt::format("{} deactivated clips read as muted clips", muted));
}

// The share of every clip's groove that plays; a set of Live 9 has it as well.
void Reader::readGrooveAmount(XmlElement mixer) {
    const std::optional<double> amount = numberOf(paramValue(mixer.child("GlobalGrooveAmount")));
    if (amount && std::isfinite(*amount)) p_.grooveAmount = std::clamp(*amount, 0.0, LiveFormat::grooveAmountTop);
}

void Reader::readScenes() {
    std::vector<std::string> names;
    std::vector<Scene> read;
    const XmlElement scenes = ls_.child("Scenes");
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
        for (const XmlElement scene : ls_.child("SceneNames").kids())
            names.emplace_back(scene.attr("Value").value_or(""));
    }
    // A scene sets its tempo and meter as it is launched, whether or not a clip sits in it.
    int count = static_cast<int>(std::ssize(names));
    for (const TrackPtr& track : p_.allTracks()) {
        if (!track->slots.empty()) count = std::max(count, track->slots.rbegin()->first + 1);
    }
    for (int index = 0; index < count; ++index) {
        const bool named = index < std::ssize(names) && !names[index].empty();
        Scene scene = index < std::ssize(read) ? read[index] : Scene{};
        scene.name = named ? names[index] : fmt::format("Scene {}", index + 1);
        p_.scenes.push_back(std::move(scene));
    }
}

}  // namespace trell::AbletonReader
