/*
 * Builds a song from the project.xml of a DAWproject archive, then lets the archive's extension
 * records correct it. The Reader takes the transport first, because its tempo map turns seconds
 * into beats, then the tracks and channels, the sends and outputs between them, the arrangement
 * and last the launcher clips. Sends and outputs wait in lists while the tracks are read, since
 * they may name a channel that comes later in the document. The id maps filled on the way outlive
 * the song's construction, and the restore passes use them to find the objects their records speak
 * of.
 */
#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/read/Reader.h"
#include "model/DAWFormat.h"
#include "platform/Regex.h"
#include "platform/XmlRoot.h"

namespace trell::DAWprojectReader {

namespace {

// Without a contentType none of the words that track() looks for is found, so such a track is read
// as audio unless its channel has the effect role.
std::vector<std::string> tokens(XmlElement element) { return split(element.attr("contentType").value_or(""), ' '); }

bool holds(const std::vector<std::string>& list, std::string_view token) {
    return std::ranges::find(list, token) != list.end();
}

bool hasChildTracks(XmlElement element) { return static_cast<bool>(element.child("Track")); }

// A whole number of a time signature; what is not one keeps the default.
int meterNumber(double value) {
    // Fractions are cut off and values outside 1 to 1024 give 4: 7.9 becomes 7, while 0.5 and 2000
    // both become 4. The finite test comes first because casting NaN or an infinity to int is
    // undefined.
    return std::isfinite(value) && value >= 1 && value <= 1024 ? static_cast<int>(std::trunc(value)) : 4;
}

}  // namespace

Project read(const Path& input, const Path& workDir) {
    const ZipReader zip(input);
    XmlDocument document = XmlDocument::parse(zip.read("project.xml", Limits::inflatedDocumentBytes));
    const XmlElement root = requireRoot(document.root(), "Project", "DAWproject document", "DAWprojectReader-10");
    if (!root) throw ConversionError("empty project.xml", "DAWprojectReader-9");
    Reader r(input, zip, root, workDir);
    // The Reader stays alive after its song is moved out, as the restore passes below need its id
    // maps. The Send pointers among them stay good, because the move hands over the channels'
    // pointers and leaves the channels where they are.
    Project song = r.read();

    std::vector<std::string> names = zip.names();
    // Sorted so that the warnings come in the same order whatever the order of entries in the
    // archive.
    std::ranges::sort(names);
    for (const std::string& name : names) {
        if (!name.starts_with("extensions/") || !name.ends_with(".json") || std::ranges::count(name, '/') != 1)
            continue;
        // The prefix "extensions/" has 11 characters and ".json" has 5, so
        // "extensions/au_twins.json", with 24, gives the 8 characters "au_twins". The slash count
        // above keeps files in deeper folders from becoming keys.
        const std::string key = name.substr(11, name.size() - 11 - 5);
        try {
            const DecodedBytes bytes = zip.read(name, Limits::inflatedDocumentBytes);
            // The right side of the assignment is evaluated first, so a text that fails to parse
            // leaves no empty entry under its key. One bad extension costs a warning and not the
            // song.
            song.ext[key] = ExtValue::parse(asText(bytes));
        } catch (const std::exception&) {
            song.warnings.push_back(name + ": not a readable extension (JSON without floats), ignored");
        }
    }
    // The passes look for their records in song.ext, so all extensions must be loaded by now.
    // restoreExternal follows restoreStock so that its instrument role is the one that stays, and
    // restoreDrumPads sees the track tree as restoreSamplerAudio leaves it.
    restoreLaneOriginals(song, r);
    restoreSendRoutes(song, r);
    restoreTwins(song, zip);
    restoreStock(song);
    restoreExternal(song);
    restoreSamplerAudio(song, r);
    restoreDrumPads(song, r);
    return song;
}

// The archive is held by reference, so the caller's ZipReader must live longer than this Reader.
Reader::Reader(const Path& url, const ZipReader& zip, XmlElement root, const Path& work)
    : zip(zip), url_(url), root_(root), work_(work) {}

// The fallback stands in for a missing element, a missing attribute and a text that is no number
// alike, so callers can pass the result of child() without testing it.
double Reader::f(XmlElement element, std::string_view attribute, double fallback) {
    if (!element) return fallback;
    const auto text = element.attr(attribute);
    if (!text) return fallback;
    return parseDouble(trimmedView(*text)).value_or(fallback);
}

Project Reader::read() {
    p_.name = fileStem(url_);
    p_.sourceFormat = rawValue(DAWFormat::dawproject);
    if (const XmlElement application = root_.child("Application")) {
        p_.sourceApp = trimmed(
            fmt::format("{} {}", application.attr("name").value_or(""), application.attr("version").value_or("")),
            " \t");
    }
    // Must come before anything with a time, since markers and clips in seconds go through the
    // tempo map built here.
    readTransport();
    if (const XmlElement markers = root_.child("Arrangement/Markers")) {
        const bool seconds = markers.attr("timeUnit") == "seconds";
        for (const XmlElement& marker : markers.descendants("Marker")) {
            const double time = f(marker, "time", 0);
            // With a constant 120 BPM, a marker at 10 seconds lands on beat 20; times not marked
            // as seconds are taken as beats unchanged.
            p_.markers.push_back(
                {seconds ? tempo_.s2b(time) : time, std::string(marker.attr("name").value_or("Marker"))});
        }
    }
    for (const XmlElement& element : root_.child("Structure").kids()) {
        if (element.name() == "Track") {
            if (TrackPtr track = this->track(element, "")) p_.tracks.push_back(std::move(track));
        } else if (element.name() == "Channel" && element.attr("role") == "master") {
            p_.master = channel(element);
        }
    }
    // Needs every channel in chanTrack_, so it waits until the whole structure is read. It also
    // has to run before walk(), because it registers the send levels that automation lanes may aim
    // at.
    resolveSends();
    resolveOutputs();
    if (const XmlElement lanes = root_.child("Arrangement/Lanes")) walk(lanes, std::nullopt, "beats", true, 0);
    readScenes();
    reportLosses();
    // A member is not moved by a plain return, hence the explicit move. It leaves p_ emptied, so
    // read() can be called once for each Reader.
    return std::move(p_);
}

void Reader::readTransport() {
    const XmlElement transport = root_.child("Transport");
    bpm0_ = f(transport.child("Tempo"), "value", defaultBPM);
    if (!usableTempo(bpm0_)) {
        p_.warnings.push_back(tempoReadAsDefault(bpm0_));
        bpm0_ = defaultBPM;
    }
    if (const XmlElement signature = transport.child("TimeSignature")) {
        p_.meter = {{0, meterNumber(f(signature, "numerator", 4)), meterNumber(f(signature, "denominator", 4))}};
    }
    // Seeded at beat 0, so the song has a tempo before its first automation point; a point at 0
    // replaces the seed. Being a map, it also sorts the points by beat.
    std::map<double, double> tempo{{0, bpm0_}};
    const XmlElement arrangement = root_.child("Arrangement");
    if (const XmlElement automation = arrangement.child("TempoAutomation")) {
        // No tempo map is passed, because it does not exist yet: times in seconds stay in seconds
        // until tempoSecondsToBeats() below.
        std::vector<AutoPoint> points = parsePoints(automation, nullptr, false);
        // Passed over before seconds become beats, so that no stretch of time runs at the tempo of such a point.
        if (const auto passed =
                std::erase_if(points, [](const AutoPoint& point) { return !usableTempo(point.value); })) {
            p_.warnings.push_back(tempoPointsPassedOver(passed));
        }
        if (automation.attr("timeUnit") == "seconds") {
            points = tempoSecondsToBeats(points, bpm0_);
            for (const AutoPoint& point : points) tempo[point.time] = point.value;
        } else {
            // Read from the elements again, since parsePoints() folds written steps together. Of
            // two points at the same beat the later one stays: 120 and then 140 at beat 8 leave
            // 140.
            for (const XmlElement& point : automation.kids()) {
                if (!point.name().ends_with("Point") || !point.attr("value")) continue;
                if (const double bpm = f(point, "value", 0); usableTempo(bpm)) tempo[f(point, "time", 0)] = bpm;
            }
        }
        p_.tempo.clear();
        for (const auto& [beat, bpm] : tempo) p_.tempo.push_back({beat, bpm});
        auto lane =
            std::make_shared<Automation>(AutoTarget{.kind = AutoKind::tempo}, std::move(points), bpm0_, "dawproject");
        // Only a tempo that glides keeps its lane; the plain tempo list is then replaced by steps
        // that follow the glide. For a tempo that merely jumps, the list already says everything.
        if (hasRamp(lane)) {
            p_.tempoAutomation = lane;
            p_.tempo = tempoSteps(*lane, bpm0_, 16);
        }
    } else {
        p_.tempo = {{0, bpm0_}};
    }
    for (const XmlElement& point : arrangement.child("TimeSignatureAutomation").all("TimeSignaturePoint")) {
        const auto time = parseDouble(point.attr("time").value_or(""));
        // The meter at the start comes from the transport, so points at or before 0 are passed
        // over, as are those without a readable time.
        if (!time || *time <= 0) continue;
        p_.meter.push_back({*time, meterNumber(f(point, "numerator", 4)), meterNumber(f(point, "denominator", 4))});
    }
    // Built last, from the final list, so that later conversions follow the same tempo the song
    // carries.
    tempo_ = TempoMap(p_.tempo);
}

TrackPtr Reader::track(XmlElement element, const std::string& parentCid) {
    const std::vector<std::string> types = tokens(element);
    const XmlElement channelElement = element.child("Channel");
    const std::string role(channelElement.attr("role").value_or("regular"));
    // A master that contains tracks or is routed onward is kept as an ordinary track. Otherwise it
    // becomes the song's master, and the null result tells the caller to add no track.
    if (role == "master" && !hasChildTracks(element) && channelElement.attr("destination").value_or("").empty()) {
        p_.master = channel(channelElement);
        return nullptr;
    }
    TrackKind kind = TrackKind::audio;
    if (role == "effect") {
        kind = TrackKind::returnTrack;
    } else if (holds(types, "tracks") &&
               ((!holds(types, "notes") && !holds(types, "audio")) || hasChildTracks(element))) {
        kind = TrackKind::group;
    } else if (holds(types, "notes")) {
        kind = TrackKind::instrument;
    }
    const std::string name(element.attr("name").value_or(element.attr("id").value_or("Track")));
    auto track = std::make_shared<Track>(name, kind);
    if (const auto color = element.attr("color")) track->color = std::string(*color);
    track->comment = element.attr("comment").value_or("");
    std::string cid;
    if (channelElement) {
        track->channel = channel(channelElement);
        cid = channelElement.attr("id").value_or("");
        chanTrack_[cid] = track;
        dests_.push_back({track, std::string(channelElement.attr("destination").value_or("")), parentCid});
    }
    trackById[std::string(element.attr("id").value_or(""))] = track;
    // Children get this channel's id as their parent's, which lets resolveOutputs() recognise
    // routing that the nesting already implies. For a folder without a channel it is empty.
    for (const XmlElement& child : element.all("Track")) {
        if (TrackPtr inner = this->track(child, cid)) track->children.push_back(std::move(inner));
    }
    if (kind == TrackKind::group) track->stack = stackKind(element, channelElement, *track);
    return track;
}

// Tells a mere folder from a stack that sums its children's audio. The tests run from the surest
// sign to the weakest, and summing is the answer when nothing speaks for a folder. Expects
// track.channel to be set whenever there is a channel element, as track() does.
StackKind Reader::stackKind(XmlElement element, XmlElement channelElement, const Track& track) {
    if (!channelElement) return StackKind::folder;
    if (holds(tokens(element), "notes")) return StackKind::summing;
    const std::string cid(channelElement.attr("id").value_or(""));
    if (!cid.empty() && hasChildTracks(element)) {
        bool routed = std::ranges::any_of(element.all("Track"), [&](const XmlElement& child) {
            return child.child("Channel").attr("destination") == cid;
        });
        if (!routed) {
            // The destinations of all channels and sends in the document are collected once, on
            // first need, and reused for later groups. A group that neither its children nor
            // anything else feeds is a folder.
            if (!routedIDs_) {
                routedIDs_.emplace();
                for (const XmlElement& channel : root_.descendants("Channel")) {
                    if (const auto destination = channel.attr("destination"))
                        routedIDs_->insert(std::string(*destination));
                }
                for (const XmlElement& send : root_.descendants("Send")) {
                    if (const auto destination = send.attr("destination"))
                        routedIDs_->insert(std::string(*destination));
                }
            }
            if (!routedIDs_->contains(cid)) return StackKind::folder;
        }
    }
    const Channel& channel = *track.channel;
    // Plain means that the channel changes nothing audible: a volume of 1.01 is about 0.09 dB and
    // passes, 1.02 is about 0.17 dB and does not. Volume is tested above 0 before the logarithm is
    // taken.
    const bool plain = channel.plugins.empty() && channelElement.descendants("Send").empty() && !channel.mute &&
                       channel.volume > 0 && std::abs(20 * std::log10(channel.volume)) < 0.1;
    static const Regex masterNote("channel Master \\d+");
    if (plain && masterNote.search(track.comment)) return StackKind::folder;
    return StackKind::summing;
}

void Reader::resolveSends() {
    std::vector<std::tuple<std::string, ChannelPtr, size_t>> named;
    for (const PendingSend& pending : pendingSends_) {
        const XmlElement send = pending.element;
        if (send.child("Enable").attr("value") == "false") continue;
        const std::string destination(send.attr("destination").value_or(""));
        if (destination == pending.ownID) continue;
        const auto target = chanTrack_.find(destination);
        // Also drops sends to the master read by track(), which is never entered in chanTrack_.
        if (target == chanTrack_.end()) continue;
        const XmlElement volume = send.child("Volume");
        // A level without a number counts as unity. Decibels are turned into a linear gain, so -20
        // dB is stored as 0.1.
        double gain = f(volume, "value", 1);
        if (volume.attr("unit") == "decibel") gain = gainFromDB(gain);
        const SendMode mode = send.attr("type") == "pre" ? SendMode::pre : SendMode::post;
        pending.channel->sends.push_back({target->second, gain, mode});
        if (const auto sendID = send.attr("id"); sendID && !sendID->empty())
            named.emplace_back(std::string(*sendID), pending.channel, pending.channel->sends.size() - 1);
        if (const auto volumeID = volume.attr("id"); volumeID && !volumeID->empty()) {
            // Lets an automation lane that names this Volume element find its way to the send. The
            // unit stays the written one, while the value is already linear.
            params_[std::string(*volumeID)] = {.kind = AutoKind::send,
                                               .ch = pending.channel,
                                               .send = target->second,
                                               .unit = std::string(volume.attr("unit").value_or("linear")),
                                               .value = gain};
        }
    }
    // Pointers are taken only now, after the last push_back: a growing send list may move its
    // elements, which is why the loop above noted indexes.
    for (const auto& [sendID, channel, index] : named) sendIDs[sendID] = &channel->sends[index];
}

void Reader::resolveOutputs() {
    for (const Destination& entry : dests_) {
        // Output into the enclosing group follows from the nesting and is left unset, so a set
        // output means a route that departs from it.
        if (entry.destination.empty() || entry.destination == entry.parentCid) continue;
        const auto target = chanTrack_.find(entry.destination);
        if (target != chanTrack_.end() && target->second != entry.track) entry.track->channel->output = target->second;
    }
}

void Reader::readScenes() {
    const XmlElement scenes = root_.child("Scenes");
    if (!scenes) return;
    int index = 0;
    for (const XmlElement& scene : scenes.all("Scene")) {
        p_.scenes.push_back({std::string(scene.attr("name").value_or(""))});
        for (const XmlElement& slot : scene.descendants("ClipSlot")) {
            const XmlElement clipElement = slot.child("Clip");
            const auto track = trackById.find(std::string(slot.attr("track").value_or("")));
            if (!clipElement || track == trackById.end()) continue;
            clip(clipElement, {.trackID = track->first, .slot = std::pair(track->second, index)});
        }
        // Counted for every scene, even one without usable clips, so a slot's number stays the
        // position of its scene in p_.scenes.
        ++index;
    }
}

void Reader::reportLosses() {
    // Counted after the scenes, so that the losses in launcher clips are told too.
    if (lostLanes_ > 0) {
        p_.lost.push_back(
            fmt::format("{} automation lanes on unsupported targets (unknown parameters or expressions)", lostLanes_));
    }
    if (clipLanes_ > 0) p_.lost.push_back(fmt::format("{} automation lanes inside clips", clipLanes_));
    if (expressiveNotes_ > 0) {
        p_.lost.push_back(fmt::format("the expression lanes inside {} (pitch, pressure, timbre and the like of single "
                                      "notes): the notes play without them",
                                      counted(expressiveNotes_, "note")));
    }
    if (videoClips_ > 0) {
        std::string files;
        // The set gives each file once and in order: two files read ": a.mp4, b.mp4", and none
        // leaves the sentence without a list.
        for (const std::string& file : videoFiles_) files += (files.empty() ? ": " : ", ") + file;
        p_.lost.push_back(fmt::format("{} and {}{}", counted(videoClips_, "video clip"),
                                      agreeing(videoClips_, "its video", "their videos"), files));
    }
    if (mutedClips_ > 0) p_.warnings.push_back(fmt::format("{} disabled clips read as muted clips", mutedClips_));
    if (unreadableStates_ > 0) {
        p_.warnings.push_back(
            fmt::format("{} plug-in states missing from the archive or unreadable: those plug-ins open at their "
                        "defaults",
                        unreadableStates_));
    }
    if (unknownTrackAudio_ > 0) {
        p_.warnings.push_back(fmt::format("{} audio clips on an unknown track skipped", unknownTrackAudio_));
    }
    if (hiddenSlotClips_ > 0) {
        p_.warnings.push_back(fmt::format(
            "{} launcher clips left out: a launcher slot holds one clip here, so only the last clip of a slot is kept",
            hiddenSlotClips_));
    }
}

// Expects the points in time order. Each beat is the previous beat plus the elapsed seconds times
// the tempo of that stretch: 120 BPM held for 10 seconds makes 20 beats.
std::vector<AutoPoint> tempoSecondsToBeats(const std::vector<AutoPoint>& points, double bpm0) {
    std::vector<AutoPoint> result;
    double previous = bpm0, t0 = 0, b0 = 0;
    bool ramps = false, first = true;
    for (const AutoPoint& point : points) {
        double beat;
        if (point.time < 0) {
            // Before time 0 the opening tempo holds, so -3 seconds at 120 BPM is beat -6. The
            // running position stays at 0.
            beat = bpm0 * point.time / 60;
        } else if (point.time > t0) {
            // A tempo that glides evenly in time covers the beats of its average: from 120 to 60
            // BPM over 10 seconds that is 90 BPM, so 15 beats.
            const double rate = !first && ramps ? (previous + point.value) / 2 : previous;
            beat = b0 + (point.time - t0) * rate / 60;
            t0 = point.time;
            b0 = beat;
        } else {
            // A point at the same time as the one before shares its beat, which keeps a jump in
            // tempo upright.
            beat = b0;
        }
        previous = point.value;
        ramps = !point.hold;
        first = false;
        result.push_back({.time = beat, .value = point.value, .hold = point.hold, .curve = point.curve});
    }
    return result;
}

}  // namespace trell::DAWprojectReader
