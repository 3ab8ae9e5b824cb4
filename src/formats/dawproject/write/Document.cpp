#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Text.h"
#include "files/Safety.h"
#include "files/ZipWriter.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/Writer.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

namespace {

std::string contentType(const Track& track) {
    std::vector<std::string> tokens;
    if (!track.audioClips.empty() || track.kind == TrackKind::audio) tokens.push_back("audio");
    if (!track.midiClips.empty() || track.kind == TrackKind::instrument || track.kind == TrackKind::midi)
        tokens.push_back("notes");
    // A group holds tracks even while it holds none, and reads back as a group.
    if (!track.children.empty() || (track.kind == TrackKind::group && tokens.empty())) tokens.push_back("tracks");
    if (tokens.empty()) return "audio";
    return join(tokens, " ");
}

std::string roleOf(const Track& track) {
    if (track.kind == TrackKind::returnTrack) return "effect";
    return !track.children.empty() || track.kind == TrackKind::group ? "submix" : "regular";
}

}  // namespace

Counts write(Project& song, const Path& output, const Path& workDir, const Options& options) {
    return Writer(song, workDir, options).run(output);
}

Writer::Writer(Project& song, const Path& workDir, const Options& options)
    : song_(song), workDir_(workDir), options_(options), media_(workDir) {}

Counts Writer::run(const Path& output) {
    const Path target = Safety::newOutput(output);
    plan_.emplace(planWrite(song_, workDir_, options_));
    devices_.emplace(song_, *plan_, options_.preferVST3, ids_, media_, states_);
    for (const char* key :
         {"audio_clips", "midi_clips", "notes", "plugins_with_state", "automation_lanes", "automation_points"})
        counts_[key] = 0;
    head();
    for (const TrackPtr& track : song_.tracks) emitSA(track);
    addReturns();
    routeOutputs();
    writeSends();
    WrittenDevices made = std::move(*devices_).finish();
    twinned_ = std::move(made.twinned);
    records_.twins = std::move(made.twins);
    records_.stock = std::move(made.stock);
    records_.external = std::move(made.external);
    for (const auto& [key, count] : made.counts) counts_[key] += count;
    document();
    reportLosses();
    package(target);
    return counts_;
}

// The usual range of a tempo, widened to hold every tempo of the song, so that a program that keeps to the declared
// range plays the song's own.
std::pair<double, double> Writer::tempoRange() const {
    std::pair<double, double> range{20, 999};
    const auto widen = [&range](double bpm) {
        if (!std::isfinite(bpm) || bpm <= 0) return;
        range = {std::min(range.first, bpm), std::max(range.second, bpm)};
    };
    for (const TempoPoint& point : song_.tempo) widen(point.bpm);
    if (song_.tempoAutomation) {
        for (const AutoPoint& point : song_.tempoAutomation->points) widen(point.value);
        if (song_.tempoAutomation->defaultValue) widen(*song_.tempoAutomation->defaultValue);
    }
    return range;
}

void Writer::head() {
    const XmlElement project = head_.root();
    project.append("Application").setAttr("name", "Tavrin Trellan").setAttr("version", "1.0");
    const XmlElement transport = project.append("Transport");
    double bpm = defaultBPM;
    if (song_.tempoAutomation) {
        const Automation& lane = *song_.tempoAutomation;
        bpm = lane.defaultValue.value_or(lane.points.empty() ? 0 : lane.points.front().value);
    } else if (!song_.tempo.empty()) {
        bpm = song_.tempo.front().bpm;
    }
    const auto [slowest, fastest] = tempoRange();
    tempoID_ = real(transport, "Tempo", DAWproject::finiteOr(bpm, defaultBPM), "bpm", slowest, fastest, "Tempo")
                   .attr("id")
                   .value_or("");
    // A song read from somewhere without a meter is in 4/4.
    const MeterPoint meter = song_.meter.empty() ? MeterPoint{0, 4, 4} : song_.meter.front();
    timeSignatureID_ = id();
    transport.append("TimeSignature")
        .setAttr("denominator", std::to_string(meter.den))
        .setAttr("numerator", std::to_string(meter.num))
        .setAttr("id", timeSignatureID_);
    structure_ = project.append("Structure");
    masterTrackID_ = id();
    masterTrack_ = structure_.append("Track");
    masterTrack_.setAttr("contentType", "audio notes").setAttr("loaded", "true").setAttr("id", masterTrackID_);
    masterTrack_.setAttr("name", "Master");
    masterChannelID_ = channelEl(masterTrack_, *song_.master, "master", "", false);
}

void Writer::document() {
    xml_.reserve(timelineBytes(song_));
    const XmlWriter::Element project = xml_.element("Project");
    project.attr("version", "1.0");
    for (const XmlElement part : head_.root().kids()) xml_.copy(part);
    arrangement();
    scenes();
}

void Writer::emitSA(const TrackPtr& track) {
    const auto companion = plan_->companions.find(track->serial());
    if (companion == plan_->companions.end()) {
        emit(structure_, track, masterChannelID_, false, masterTrack_);
        return;
    }
    const std::string companionID = emit(structure_, companion->second, masterChannelID_, false, masterTrack_);
    const std::string sourceID = emit(structure_, track, masterChannelID_, true, masterTrack_);
    records_.samplerAudio[companionID] = ExtValue::Object{{"mute", track->channel->mute},
                                                          {"name", track->name},
                                                          {"notes_track", sourceID},
                                                          {"solo", track->channel->solo}};
}

std::string Writer::emit(XmlElement parent, const TrackPtr& track, const std::string& destination, bool companion,
                         XmlElement before) {
    const std::string trackID = id();
    const XmlElement element = parent.insertBefore("Track", before);
    element.setAttr("contentType", contentType(*track)).setAttr("loaded", "true").setAttr("id", trackID);
    element.setAttr("name", companion ? track->name + " (MIDI)" : track->name);
    if (track->color) element.setAttr("color", *track->color);
    if (!track->comment.empty()) element.setAttr("comment", track->comment);
    const std::string channelID = channelEl(element, *track->channel, roleOf(*track), destination, companion);
    trackIDs_[track->serial()] = trackID;
    channelIDs_[track->serial()] = channelID;
    if (track->drumPad) records_.drumPads[trackID] = DAWproject::drumPadExt(*track->drumPad);
    for (const TrackPtr& child : track->children) {
        const auto pair = plan_->companions.find(child->serial());
        if (pair == plan_->companions.end()) {
            emit(element, child, channelID, false);
            continue;
        }
        const std::string companionID = emit(element, pair->second, channelID, false);
        const std::string sourceID = emit(element, child, channelID, true);
        records_.samplerAudio[companionID] = ExtValue::Object{{"mute", child->channel->mute},
                                                              {"name", child->name},
                                                              {"notes_track", sourceID},
                                                              {"solo", child->channel->solo}};
    }
    return trackID;
}

void Writer::addReturns() {
    const int64_t added = std::ssize(plan_->returnTargets);
    for (const TrackPtr& target : plan_->returnTargets) {
        auto helper = std::make_shared<Track>(target->name + " (send)", TrackKind::returnTrack);
        helper->color = target->color;
        helper->channel->output = target;
        const std::string helperID = emit(structure_, helper, masterChannelID_, false, masterTrack_);
        addedReturns_[target->serial()] = helper;
        records_.helpers[helperID] = ExtValue::Object{{"target", trackIDs_[target->serial()]}};
    }
    if (added > 0) {
        song_.warnings.push_back(
            fmt::format("{} that {} (groups, tracks) reached through an added return routed to {}, as "
                        "Bitwig sends only to effect tracks (our reader removes it)",
                        counted(added, "send target"), agreeing(added, "is not a return", "are not returns"),
                        agreeing(added, "it", "them")));
    }
}

void Writer::routeOutputs() {
    for (const auto& [element, channel] : channels_) {
        const TrackPtr output = channel->output.lock();
        if (!output) continue;
        const auto target = channelIDs_.find(output->serial());
        if (target != channelIDs_.end() && element.attr("id") != target->second)
            element.setAttr("destination", target->second);
    }
}

void Writer::writeSends() {
    SendCounts counts;
    for (const auto& [element, channel] : channels_) channelSends(element, *channel, counts);
    if (counts.converted > 0) {
        song_.warnings.push_back(
            fmt::format("{} written as post-fader {} at {} level divided by the track volume (static fader: "
                        "the same sound; Bitwig has no pre-fader sends); our reader restores {}",
                        counted(counts.converted, "pre-fader send"), agreeing(counts.converted, "send", "sends"),
                        agreeing(counts.converted, "its", "their"), agreeing(counts.converted, "it", "them")));
    }
    if (counts.keptPre > 0) {
        song_.warnings.push_back(
            fmt::format("{} written as pre-fader: Bitwig plays {} post-fader (the track is muted or its volume / "
                        "mute automated, or the level would be above 0 dB)",
                        counted(counts.keptPre, "pre-fader send"), agreeing(counts.keptPre, "it", "them")));
    }
    if (counts.aboveUnity > 0) {
        song_.warnings.push_back(fmt::format("{} above 0 dB: Bitwig plays {} at 0 dB (its send range ends there)",
                                             counted(counts.aboveUnity, "send"),
                                             agreeing(counts.aboveUnity, "it", "them")));
    }
}

void Writer::channelSends(XmlElement element, const Channel& channel, SendCounts& counts) {
    // Send lanes to a written track that the channel has no send to get a send of their own.
    std::vector<std::pair<TrackPtr, AutomationPtr>> extra;
    for (const AutomationPtr& lane : channel.automation) {
        if (lane->target.kind != AutoKind::send) continue;
        const TrackPtr target = lane->target.send.lock();
        if (!target || !channelIDs_.contains(target->serial())) continue;
        const auto sendsThere = [&](const Send& send) { return send.target.lock() == target; };
        const auto listed = [&](const auto& pair) { return pair.first == target; };
        if (std::ranges::any_of(channel.sends, sendsThere) || std::ranges::any_of(extra, listed)) continue;
        extra.emplace_back(target, lane);
    }
    if (channel.sends.empty() && extra.empty()) return;
    const auto faderLane = [](const AutomationPtr& lane) {
        return lane->target.kind == AutoKind::volume || lane->target.kind == AutoKind::mute;
    };
    const bool staticFader = channel.volume > 0 && !channel.mute && std::ranges::none_of(channel.automation, faderLane);
    const XmlElement sends = element.insertBefore("Sends", element.child("Volume"));
    std::set<Serial> seen;
    for (const Send& send : channel.sends) {
        const TrackPtr target = send.target.lock();
        const double ratio = send.gain / channel.volume;
        const bool first = target ? seen.insert(target->serial()).second : false;
        if (send.mode == SendMode::pre && first && staticFader && ratio <= 1.000000001) {
            const std::string sendID = writeSend(sends, channel, target, "post", ratio);
            sendDivisors_[objectKey(channel) + "|" + objectKey(*target)] = 1 / channel.volume;
            records_.sends[sendID] =
                ExtValue::Object{{"gain", DAWproject::exactText(send.gain)}, {"mode", rawValue(send.mode)}};
            ++counts.converted;
            continue;
        }
        if (send.mode == SendMode::pre) ++counts.keptPre;
        if (send.gain > 1.000000001) ++counts.aboveUnity;
        writeSend(sends, channel, target, send.mode == SendMode::pre ? "pre" : "post", send.gain);
    }
    for (const auto& [target, lane] : extra)
        writeSend(sends, channel, target, "post", std::clamp(lane->startValue(), 0.0, 2.0));
}

std::string Writer::writeSend(XmlElement sends, const Channel& channel, const TrackPtr& target, std::string_view type,
                              double level) {
    const std::string sendID = id();
    const XmlElement send = sends.append("Send");
    send.setAttr("id", sendID);
    if (target) {
        // A target that is no return is reached through the return added in front of it.
        const auto helper = addedReturns_.find(target->serial());
        const Track& written = helper != addedReturns_.end() ? *helper->second : *target;
        if (const auto found = channelIDs_.find(written.serial()); found != channelIDs_.end())
            send.setAttr("destination", found->second);
    }
    send.setAttr("type", type);
    const XmlElement volume = real(send, "Volume", std::min(level, 2.0), "linear", 0, 2, "Send");
    if (target) {
        paramIDs_.try_emplace(objectKey(channel) + "|send|" + objectKey(*target),
                              std::string(volume.attr("id").value_or("")));
    }
    return sendID;
}

std::string Writer::channelEl(XmlElement parent, const Channel& channel, const std::string& role,
                              const std::string& destination, bool companion) {
    const std::string channelID = id();
    const XmlElement element = parent.append("Channel");
    element.setAttr("audioChannels", std::to_string(channel.audioChannels));
    if (!destination.empty()) element.setAttr("destination", destination);
    element.setAttr("role", role).setAttr("solo", channel.solo && !companion ? "true" : "false");
    element.setAttr("id", channelID);
    devices_->write(element, channel, paramIDs_);
    const std::string muteID = id();
    element.append("Mute")
        .setAttr("value", companion || channel.mute ? "true" : "false")
        .setAttr("id", muteID)
        .setAttr("name", "Mute");
    const XmlElement pan = real(element, "Pan", (channel.pan + 1) * 0.5, "normalized", 0, 1, "Pan");
    channels_.emplace_back(element, &channel);
    const double volume = std::isnan(channel.volume) ? 0 : std::clamp(channel.volume, 0.0, 2.0);
    const XmlElement fader = real(element, "Volume", volume, "linear", 0, 2, "Volume");
    const std::string key = objectKey(channel);
    paramIDs_[key + "|mute"] = muteID;
    paramIDs_[key + "|pan"] = std::string(pan.attr("id").value_or(""));
    paramIDs_[key + "|volume"] = std::string(fader.attr("id").value_or(""));
    return channelID;
}

std::string Writer::metadata() const {
    XmlDocument meta("MetaData");
    meta.root().append("Title").setText(song_.name);
    const std::string& from = song_.sourceApp.empty() ? song_.sourceFormat : song_.sourceApp;
    meta.root().append("Comment").setText("Converted from " + from + " with Tavrin Trellan");
    return meta.serialise("  ", true);
}

std::map<std::string, std::string> Writer::recordTexts() const {
    std::map<std::string, std::string> texts;
    for (const auto& [key, record] : song_.ext) texts[key] = record.json();
    const auto put = [&](std::string_view key,
                         std::initializer_list<std::pair<const char*, const ExtValue::Object*>> maps) {
        if (std::ranges::all_of(maps, [](const auto& map) { return map.second->empty(); })) return;
        ExtValue::Object record{{"version", 1}};
        for (const auto& [name, map] : maps) record[name] = *map;
        texts[std::string(key)] = ExtValue(std::move(record)).json();
    };
    using namespace DAWproject;
    put(RecordKey::auTwins, {{"devices", &records_.twins}});
    put(RecordKey::stockDevices, {{"devices", &records_.stock}});
    put(RecordKey::externalInstruments, {{"devices", &records_.external}});
    put(RecordKey::drumPads, {{"tracks", &records_.drumPads}});
    put(RecordKey::samplerAudio, {{"tracks", &records_.samplerAudio}});
    put(RecordKey::sendRoutes, {{"helpers", &records_.helpers}, {"sends", &records_.sends}});
    // The lanes' texts are joined as they are, in the order of their ids, which is the order of the keys of an object.
    if (!records_.lanes.empty() || !records_.lifted.empty()) {
        std::string& text = texts[std::string(RecordKey::laneOriginals)];
        text = R"({"lanes":{)";
        for (const auto& [id, lane] : records_.lanes) {
            if (text.back() != '{') text += ',';
            text += ExtValue(id).json() + ':' + lane;
        }
        text += R"(},"lifted":)" + ExtValue(records_.lifted).json() + R"(,"version":1})";
    }
    return texts;
}

void Writer::package(const Path& output) {
    const std::string project = std::move(xml_).finish();
    const std::string meta = metadata();
    if (!records_.samplerAudio.empty()) counts_["sampler_audio_tracks"] = std::ssize(records_.samplerAudio);
    ZipWriter zip(output);
    zip.add("project.xml", asBytes(project), true);
    zip.add("metadata.xml", asBytes(meta), true);
    for (const auto& [zipPath, file] : media_.table()) zip.addFile(zipPath, file, false);
    for (const auto& [zipPath, bytes] : states_.table()) zip.add(zipPath, bytes, true);
    counts_["extensions"] = 0;
    for (const auto& [key, text] : recordTexts()) {
        zip.add(fmt::format("{}{}.json", DAWproject::recordFolder, key), asBytes(text), true);
        ++counts_["extensions"];
    }
    zip.finish();
    counts_["audio_files"] = std::ssize(media_.table());
}

}  // namespace trell::DAWprojectWriter
