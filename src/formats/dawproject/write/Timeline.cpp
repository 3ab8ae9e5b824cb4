#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/ConversionError.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/Writer.h"
#include "model/Curves.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

namespace {

double clampNumber(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// One clip of a track's joined list, with its place in it.
struct Placed {
    Clip clip;
    size_t position;
    bool content;
};

std::vector<Placed> clipOrder(const Track& track) {
    std::vector<Placed> clips;
    for (const MidiClipPtr& clip : track.midiClips) {
        clips.push_back({clip, clips.size(), !clip->notes.empty() || !clip->automation.empty()});
    }
    for (const AudioClipPtr& clip : track.audioClips) clips.push_back({clip, clips.size(), true});
    std::ranges::stable_sort(clips, [](const Placed& a, const Placed& b) {
        if (a.clip.start() != b.clip.start()) return a.clip.start() < b.clip.start();
        return !a.content && b.content;
    });
    return clips;
}

std::string expressionName(AutoKind kind) {
    switch (kind) {
        case AutoKind::midiCC: return "channelController";
        case AutoKind::pitchBend: return "pitchBend";
        case AutoKind::channelPressure: return "channelPressure";
        default: return "";
    }
}

double expressionValue(AutoKind kind, double value) {
    if (kind == AutoKind::pitchBend) return clampNumber((value + 8192) / 16384, 0, 1);
    return clampNumber(value / 127, 0, 1);
}

}  // namespace

// A line of at most 128 bytes for each note and point, which are nearly all of it.
size_t timelineBytes(const Project& song) {
    size_t lines = 0;
    const auto addLanes = [&](const std::vector<AutomationPtr>& lanes) {
        for (const AutomationPtr& lane : lanes) lines += lane->points.size() + 4;
    };
    const auto addClip = [&](const Clip& clip) {
        if (clip.midi()) lines += clip.midi()->notes.size() + 8;
        addLanes(clip.automation());
    };
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) addClip(Clip(clip));
        for (const AudioClipPtr& clip : track->audioClips) addClip(Clip(clip));
        for (const auto& [scene, clip] : track->slots) addClip(clip);
        addLanes(track->channel->automation);
    }
    addLanes(song.master->automation);
    return lines * 128;
}

std::vector<AutoPoint> withZeroPoint(std::vector<AutoPoint> points, bool fader) {
    if (points.empty() || points.front().time >= 0) return points;
    if (std::ranges::any_of(points, [](const AutoPoint& p) { return std::abs(p.time) < 1e-12; })) return points;
    size_t before = 0;
    while (before + 1 < points.size() && points[before + 1].time < 0) ++before;
    const AutoPoint& from = points[before];
    double value = from.value;
    if (before + 1 < points.size() && !from.hold && from.time < points[before + 1].time) {
        const AutoPoint& to = points[before + 1];
        const double x = (0 - from.time) / (to.time - from.time);
        if (from.curve && !curveIsLinear(from.curve)) {
            value = from.value + (to.value - from.value) * bezierY(*from.curve, std::clamp(x, 0.0, 1.0));
        } else if (from.logicCurve != 0) {
            const double y = logicCurveY(std::clamp(x, 0.0, 1.0), from.logicCurve);
            if (fader) {
                const double a = faderFromGain(from.value), b = faderFromGain(to.value);
                value = gainFromFader(a + (b - a) * y);
            } else {
                value = from.value + (to.value - from.value) * y;
            }
        } else {
            value = from.value + (to.value - from.value) * x;
        }
    }
    points.insert(points.begin() + static_cast<ptrdiff_t>(before) + 1,
                  AutoPoint{.time = 0, .value = value, .hold = from.hold});
    return points;
}

std::vector<std::pair<double, double>> stepPairs(const std::vector<AutoPoint>& points) {
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const AutoPoint& point = points[i];
        pairs.emplace_back(point.time, point.value);
        if (point.hold && i + 1 < points.size() && point.time < points[i + 1].time &&
            points[i + 1].value != point.value)
            pairs.emplace_back(points[i + 1].time, point.value);
    }
    return pairs;
}

namespace {

std::vector<AutoPoint> lanePoints(const Automation& lane, std::vector<AutoPoint> points) {
    if (lane.defaultValue && !points.empty() && points.front().time > 0 && points.front().value != *lane.defaultValue)
        points.insert(points.begin(), AutoPoint{.time = 0, .value = *lane.defaultValue, .hold = true});
    return withZeroPoint(std::move(points), isFader(lane.target.kind));
}

}  // namespace

void Writer::arrangement() {
    const XmlWriter::Element arrangement = xml_.element("Arrangement");
    arrangement.attr("id", id());
    arrangementLanes();
    if (!song_.markers.empty()) {
        const XmlWriter::Element markers = xml_.element("Markers");
        markers.attr("id", id());
        for (const Marker& marker : song_.markers) {
            // A name of characters that XML cannot hold is as good as none.
            const std::string name = xmlSafeText(marker.name);
            xml_.element("Marker").attr("time", fmtNum(marker.beat)).attr("name", name.empty() ? "Marker" : name);
        }
    }
    tempoAutomation();
    if (song_.meter.size() > 1) {
        const XmlWriter::Element meter = xml_.element("TimeSignatureAutomation");
        meter.attr("id", id());
        xml_.element("Target").attr("parameter", transport_.timeSignature);
        for (const MeterPoint& point : song_.meter) {
            xml_.element("TimeSignaturePoint")
                .attr("time", fmtNum(point.beat))
                .attr("numerator", std::to_string(point.num))
                .attr("denominator", std::to_string(point.den));
        }
    }
}

void Writer::arrangementLanes() {
    const XmlWriter::Element lanes = xml_.element("Lanes");
    lanes.attr("timeUnit", "beats").attr("id", id());
    for (const TrackPtr& track : song_.allTracks()) {
        const auto companion = plan_->companions.find(track->serial());
        if (companion != plan_->companions.end()) trackLanes(companion->second);
        trackLanes(track);
    }
    if (!song_.master->automation.empty()) {
        const XmlWriter::Element master = xml_.element("Lanes");
        master.attr("track", structure_.masterTrackID).attr("id", id());
        for (const AutomationPtr& lane : song_.master->automation) emitPoints(*song_.master, lane);
    }
}

void Writer::tempoAutomation() {
    std::vector<std::pair<double, double>> pairs;
    if (song_.tempoAutomation && !song_.tempoAutomation->points.empty()) {
        const auto [slowest, fastest] = tempoRange(song_);
        for (auto [time, bpm] : stepPairs(song_.tempoAutomation->points))
            pairs.emplace_back(time, clampNumber(bpm, slowest, fastest));
    } else if (song_.tempo.size() > 1) {
        std::vector<AutoPoint> steps;
        for (const TempoPoint& point : song_.tempo)
            steps.push_back({.time = point.beat, .value = point.bpm, .hold = true});
        pairs = stepPairs(steps);
    } else {
        return;
    }
    const XmlWriter::Element tempo = xml_.element("TempoAutomation");
    tempo.attr("unit", "bpm").attr("id", id());
    xml_.element("Target").attr("parameter", transport_.tempo);
    for (auto [time, bpm] : pairs) {
        xml_.element("RealPoint").attr("time", fmtNum(time)).attr("value", fmtNum(bpm)).attr("interpolation", "linear");
    }
}

void Writer::trackLanes(const TrackPtr& track) {
    const bool rendered = plan_->companions.contains(track->serial());
    std::vector<AutomationPtr> automation;
    for (const AutomationPtr& lane : track->channel->automation) {
        if (!rendered || lane->target.kind != AutoKind::mute) automation.push_back(lane);
    }
    // A track with nothing on its time line gets no lanes of its own.
    if (track->audioClips.empty() && track->midiClips.empty() &&
        std::ranges::none_of(automation, [&](const AutomationPtr& lane) {
            return laneFate(*track->channel, *lane) == LaneFate::written;
        })) {
        for (const AutomationPtr& lane : automation) lostLanes_ += laneFate(*track->channel, *lane) == LaneFate::lost;
        return;
    }
    const XmlWriter::Element lanes = xml_.element("Lanes");
    lanes.attr("track", structure_.trackIDs.at(track->serial())).attr("id", id());
    const std::vector<Placed> clips = clipOrder(*track);
    std::vector<LaneGroup> groups;
    std::set<Serial> skip;
    if (options_.clipLanesOnTrack && !clips.empty()) {
        std::set<std::string> own;
        for (const AutomationPtr& lane : track->channel->automation) {
            if (isMIDI(lane->target.kind)) own.insert(DAWproject::laneKey(*lane));
        }
        std::vector<MidiClipPtr> midi;
        for (const Placed& placed : clips) {
            if (placed.clip.midi()) midi.push_back(placed.clip.midi());
        }
        for (LaneGroup& group : liftedLanes(midi)) {
            if (own.contains(group.key)) continue;
            for (const LaneMember& member : group.members) skip.insert(member.lane->serial());
            groups.push_back(std::move(group));
        }
    }
    if (!clips.empty()) {
        const XmlWriter::Element list = xml_.element("Clips");
        list.attr("id", id());
        for (const Placed& placed : clips) emitClip(placed.clip, {.skip = &skip});
    }
    for (const LaneGroup& group : groups) {
        const std::optional<WrittenPoints> points = emitExpression(mergedLane(group.members));
        if (!points) continue;
        ExtValue::Array members;
        for (const LaneMember& member : group.members) {
            members.push_back(ExtValue::Object{
                {"index", static_cast<int64_t>(member.index)},
                {"lane", DAWproject::clipLaneObject(*member.lane, plan_->lanes.pointsBefore(*member.lane))},
                {"pos", static_cast<int64_t>(member.pos)},
                {"start", fmtNum(member.clip->start)},
            });
        }
        records_.lifted[points->id] = ExtValue::Object{
            {"clips", std::move(members)}, {"n", points->count}, {"track", structure_.trackIDs.at(track->serial())}};
    }
    for (const AutomationPtr& lane : automation) emitPoints(*track->channel, lane);
}

void Writer::emitClip(const Clip& clip, const ClipContext& context) {
    if (clip.midi()) {
        midiClip(*clip.midi(), context);
    } else {
        audioClip(*clip.audio(), context);
    }
}

void Writer::loopPoints(const XmlWriter::Element& element, const Clip& clip, std::string_view playStartText) const {
    const double playStart = DAWproject::finiteOr(parseDouble(playStartText).value_or(0), 0);
    double length = clip.length(), loopStart = 0;
    if (const AudioClipPtr audio = clip.audio()) {
        if (!audio->followsTempo) {
            const double end =
                audio->srcEnd.value_or(audio->srcStart + plan_->tempo.b2s(audio->length) - plan_->tempo.b2s(0));
            length = end - audio->srcStart;
        }
        loopStart = audio->loopStart ? *audio->loopStart - audio->srcStart : 0;
    }
    element.attr("loopStart", fmtNum(loopStart + playStart)).attr("loopEnd", fmtNum(length + playStart));
}

void Writer::midiClip(const MidiClip& clip, const ClipContext& context) {
    const XmlWriter::Element element = xml_.element("Clip");
    element.attr("time", fmtNum(clip.start)).attr("duration", fmtNum(clip.length)).attr("playStart", "0");
    if (clip.muted) element.attr("enable", "false");
    if (!clip.name.empty()) element.attr("name", clip.name);
    if (clip.color) element.attr("color", *clip.color);
    if (context.looping) loopPoints(element, *context.looping, "0");
    std::vector<AutomationPtr> lanes;
    for (const AutomationPtr& lane : clip.automation) {
        if (!context.skip || !context.skip->contains(lane->serial())) lanes.push_back(lane);
    }
    std::optional<XmlWriter::Element> container;
    if (!lanes.empty()) container.emplace(xml_, "Lanes").attr("id", id());
    {
        const XmlWriter::Element notes = xml_.element("Notes");
        notes.attr("id", id());
        // A note's start and end are written so that they add up with the clip's written start to the note's place
        // in the song, each rounded once: rounding times and lengths on their own could move them, make a note
        // overlap the next, and so change all that is made from it each time the song goes through a file.
        const double writtenStart = DAWproject::asWritten(clip.start);
        const auto place = [&](double inClip) {
            return writtenStart == clip.start ? DAWproject::asWritten(inClip)
                                              : DAWproject::asWritten(clip.start + inClip) - writtenStart;
        };
        for (const Note& note : clip.notes) {
            const double on = place(note.time);
            xml_.element("Note")
                .attr("time", fmtNum(on))
                .attr("duration", fmtNum(place(note.time + note.duration) - on))
                .attr("channel", std::to_string(note.channel))
                .attr("key", std::to_string(note.key))
                .attr("vel", fmtNum(note.velocity / 127.0))
                .attr("rel", fmtNum(note.release / 127.0));
        }
    }
    for (const AutomationPtr& lane : lanes) emitExpression(lane);
    ++counts_["midi_clips"];
    counts_["notes"] += std::ssize(clip.notes);
}

namespace {

void fadeAttrs(const XmlWriter::Element& target, const AudioClip& clip) {
    if (clip.fadeIn == 0 && clip.fadeOut == 0) return;
    target.attr("fadeTimeUnit", "seconds")
        .attr("fadeInTime", fmtNum(clip.fadeIn))
        .attr("fadeOutTime", fmtNum(clip.fadeOut));
}

void playAttrs(const XmlWriter::Element& target, const std::string& playStart, double playStop) {
    target.attr("playStart", playStart).attr("playStop", fmtNum(playStop));
}

}  // namespace

void Writer::audioClip(const AudioClip& clip, const ClipContext& context) {
    // A clip whose file cannot be read as audio costs that clip alone.
    std::optional<Media> media;
    try {
        media = media_.packaged(clip.file);
    } catch (const ConversionError& error) {
        song_.lost.push_back(fmt::format("audio clip '{}' left out: {}", clip.name, error.what()));
        return;
    }
    const XmlWriter::Element element = xml_.element("Clip");
    element.attr("time", fmtNum(clip.start)).attr("duration", fmtNum(clip.length));
    const AudioLayout layout{.clip = clip,
                             .media = *media,
                             .end = clip.srcEnd.value_or(clip.srcStart + (plan_->tempo.b2s(clip.start + clip.length) -
                                                                          plan_->tempo.b2s(clip.start))),
                             .context = context};
    if (clip.muted) element.attr("enable", "false");
    if (!clip.name.empty()) element.attr("name", clip.name);
    if (clip.color && !clip.color->empty()) element.attr("color", *clip.color);
    if (!clip.automation.empty()) audioClipLanes_ += std::ssize(clip.automation);
    if (std::abs(clip.gain - 1) > 1e-9) ++clipGains_;
    const bool fades = clip.fadeIn != 0 || clip.fadeOut != 0;
    if (clip.followsTempo) {
        warpedAudio(element, layout);
    } else if (clip.srcStart > 1e-9 || fades || context.box) {
        boxedAudio(element, layout);
    } else {
        element.attr("contentTimeUnit", "seconds");
        const std::string playStart = fmtNum(clip.srcStart);
        playAttrs(element, playStart, layout.end);
        if (context.looping) loopPoints(element, *context.looping, playStart);
        audioFile(layout.media, false);
    }
    ++counts_["audio_clips"];
}

void Writer::warpedAudio(const XmlWriter::Element& element, const AudioLayout& layout) {
    const AudioClip& clip = layout.clip;
    std::vector<WarpMarker> warps = clip.warps.value_or(std::vector<WarpMarker>{});
    // A clip that follows the tempo without any marker plays its span over its length.
    if (warps.size() < 2) warps = {{0, clip.srcStart}, {clip.length, layout.end}};
    fadeAttrs(element, clip);
    element.attr("contentTimeUnit", "beats");
    const std::string playStart = fmtNum(warps.front().beat);
    playAttrs(element, playStart, warps.back().beat);
    if (layout.context.looping) loopPoints(element, *layout.context.looping, playStart);
    const XmlWriter::Element warpList = xml_.element("Warps");
    warpList.attr("contentTimeUnit", "seconds").attr("timeUnit", "beats").attr("id", id());
    audioFile(layout.media, true);
    for (const WarpMarker& warp : warps)
        xml_.element("Warp").attr("time", fmtNum(warp.beat)).attr("contentTime", fmtNum(warp.sec));
}

void Writer::boxedAudio(const XmlWriter::Element& element, const AudioLayout& layout) {
    const AudioClip& clip = layout.clip;
    const bool slot = layout.context.slot;
    element.attr("playStart", "0");
    if (slot) element.attr("contentTimeUnit", "seconds");
    if (layout.context.looping) loopPoints(element, *layout.context.looping, "0");
    const XmlWriter::Element inner = xml_.element("Clips");
    inner.attr("id", id());
    const XmlWriter::Element innerClip = xml_.element("Clip");
    innerClip.attr("time", "0").attr("duration", fmtNum(slot ? layout.end - clip.srcStart : clip.length));
    fadeAttrs(innerClip, clip);
    innerClip.attr("contentTimeUnit", "seconds");
    playAttrs(innerClip, fmtNum(clip.srcStart), layout.end);
    audioFile(layout.media, false);
}

void Writer::audioFile(const Media& media, bool stretched) {
    const XmlWriter::Element audioElement = xml_.element("Audio");
    if (stretched) audioElement.attr("algorithm", "stretch");
    audioElement.attr("channels", std::to_string(media.info.channels))
        .attr("duration", fmtNum(media.info.sampleRate < 1 ? 0 : media.info.duration()))
        .attr("sampleRate", std::to_string(media.info.sampleRate))
        .attr("id", id());
    xml_.element("File").attr("path", media.zipPath);
}

namespace {

// Where a channel or device lane points in the parameter-id table, and how its points are written. An empty key has no
// target there.
struct LaneAim {
    std::string key;
    std::optional<std::string> unit;
    bool boolean = false;
};

LaneAim aimOf(const Channel& channel, const AutoTarget& target) {
    const std::string channelKey = objectKey(channel);
    switch (target.kind) {
        case AutoKind::volume: return {channelKey + "|volume", "linear"};
        case AutoKind::pan: return {channelKey + "|pan", "normalized"};
        case AutoKind::mute: return {channelKey + "|mute", std::nullopt, true};
        case AutoKind::send: {
            const TrackPtr send = target.send.lock();
            return {send ? channelKey + "|send|" + objectKey(*send) : "", "linear"};
        }
        case AutoKind::pluginParam: {
            const PluginPtr plugin = target.plugin.lock();
            return {plugin ? objectKey(*plugin) + "|p|" + target.paramID : "", "normalized"};
        }
        case AutoKind::pluginEnabled: {
            const PluginPtr plugin = target.plugin.lock();
            return {plugin ? objectKey(*plugin) + "|enabled" : "", std::nullopt, true};
        }
        default: return {};
    }
}

std::string encodedValue(AutoKind kind, double value, double divisor) {
    switch (kind) {
        case AutoKind::volume: return fmtNum(clampNumber(value, 0, 2));
        case AutoKind::pan: return fmtNum(clampNumber((value + 1) / 2, 0, 1), 9);
        case AutoKind::send: return fmtNum(clampNumber(value * divisor, 0, 2));
        default: return fmtNum(clampNumber(value, 0, 1));
    }
}

}  // namespace

Writer::LaneFate Writer::laneFate(const Channel& channel, const Automation& lane) const {
    const AutoTarget& target = lane.target;
    if (isMIDI(target.kind)) {
        const bool written = !expressionName(target.kind).empty() && !lane.points.empty() &&
                             (target.kind != AutoKind::midiCC || target.controller);
        return written ? LaneFate::written : LaneFate::lost;
    }
    if (target.kind == AutoKind::pluginParam) {
        if (const PluginPtr plugin = target.plugin.lock(); plugin && twinned_.contains(plugin->serial()))
            return LaneFate::kept;
    }
    const LaneAim aim = aimOf(channel, target);
    const bool written = !aim.key.empty() && parameters_.contains(aim.key) && !lane.points.empty();
    return written ? LaneFate::written : LaneFate::lost;
}

void Writer::emitPoints(const Channel& channel, const AutomationPtr& lane) {
    const AutoTarget& target = lane->target;
    if (isMIDI(target.kind)) {
        emitExpression(lane);
        return;
    }
    // A plug-in written as its VST3 twin keeps its lanes in the twin's record.
    if (target.kind == AutoKind::pluginParam) {
        if (const PluginPtr plugin = target.plugin.lock(); plugin && twinned_.contains(plugin->serial())) return;
    }
    const LaneAim aim = aimOf(channel, target);
    const auto parameter = aim.key.empty() ? parameters_.end() : parameters_.find(aim.key);
    if (parameter == parameters_.end() || lane->points.empty()) {
        ++lostLanes_;
        return;
    }
    double divisor = 1;
    if (target.kind == AutoKind::send) {
        const auto found = sends_.divisors.find(objectKey(channel) + "|" + objectKey(*target.send.lock()));
        if (found != sends_.divisors.end()) {
            divisor = found->second;
            plan_->lanes.changed.insert(lane->serial());
        }
    }
    WrittenPoints points{id(), 0};
    const XmlWriter::Element element = xml_.element("Points");
    element.attr("id", points.id);
    if (aim.unit) element.attr("unit", *aim.unit);
    xml_.element("Target").attr("parameter", parameter->second);
    const std::vector<AutoPoint> written = lanePoints(*lane, lane->points);
    if (aim.boolean) {
        for (const AutoPoint& point : written) {
            xml_.element("BoolPoint")
                .attr("time", fmtNum(point.time))
                .attr("value", point.value >= 0.5 ? "true" : "false");
        }
        points.count = std::ssize(written);
    } else {
        const std::vector<std::pair<double, double>> pairs = stepPairs(written);
        for (auto [time, v] : pairs) {
            xml_.element("RealPoint")
                .attr("time", fmtNum(time))
                .attr("value", encodedValue(target.kind, v, divisor))
                .attr("interpolation", "linear");
        }
        points.count = std::ssize(pairs);
    }
    keepOriginal(points, lane);
    ++counts_["automation_lanes"];
    counts_["automation_points"] += std::ssize(written);
}

std::optional<WrittenPoints> Writer::emitExpression(const AutomationPtr& lane) {
    const AutoTarget& target = lane->target;
    const std::string expression = expressionName(target.kind);
    if (expression.empty() || lane->points.empty() || (target.kind == AutoKind::midiCC && !target.controller)) {
        ++lostLanes_;
        return std::nullopt;
    }
    WrittenPoints points{id(), 0};
    const XmlWriter::Element element = xml_.element("Points");
    element.attr("id", points.id).attr("unit", "normalized");
    {
        const XmlWriter::Element targetElement = xml_.element("Target");
        targetElement.attr("expression", expression).attr("channel", std::to_string(target.midiChannel));
        if (target.kind == AutoKind::midiCC) targetElement.attr("controller", std::to_string(*target.controller));
    }
    const std::vector<AutoPoint> written = lanePoints(*lane, lane->points);
    const std::vector<std::pair<double, double>> pairs = stepPairs(written);
    for (auto [time, v] : pairs) {
        xml_.element("RealPoint")
            .attr("time", fmtNum(time))
            .attr("value", fmtNum(expressionValue(target.kind, v)))
            .attr("interpolation", "linear");
    }
    points.count = std::ssize(pairs);
    keepOriginal(points, lane);
    ++counts_["automation_lanes"];
    counts_["automation_points"] += std::ssize(written);
    return points;
}

// Written as text while the lane is at hand: a dense lane would take many times its points as values.
void Writer::keepOriginal(const WrittenPoints& points, const AutomationPtr& lane) {
    if (!plan_->lanes.changed.contains(lane->serial())) return;
    std::string& text = records_.lanes[points.id];
    text = R"({"default":)";
    text += lane->defaultValue ? ExtValue(DAWproject::exactText(*lane->defaultValue)).json() : "null";
    text += R"(,"n":)" + std::to_string(points.count) + R"(,"points":)";
    DAWproject::appendPointsText(plan_->lanes.pointsBefore(*lane), text);
    text += '}';
}

void Writer::scenes() {
    std::vector<std::pair<TrackPtr, bool>> slotTracks;
    for (const TrackPtr& track : song_.allTracks()) {
        const auto companion = plan_->companions.find(track->serial());
        if (companion != plan_->companions.end()) slotTracks.emplace_back(companion->second, true);
        slotTracks.emplace_back(track, false);
    }
    const bool anySlots = std::ranges::any_of(slotTracks, [](const auto& pair) { return !pair.first->slots.empty(); });
    int64_t sceneless = 0;
    for (const auto& [track, box] : slotTracks) {
        for (const auto& [scene, clip] : track->slots) sceneless += scene < 0 || scene >= std::ssize(song_.scenes);
    }
    if (sceneless > 0) {
        song_.warnings.push_back(fmt::format("{} not written: {} to no scene", counted(sceneless, "launcher clip"),
                                             agreeing(sceneless, "its slot belongs", "their slots belong")));
    }
    if (song_.scenes.empty() || !anySlots) return;
    const XmlWriter::Element scenes = xml_.element("Scenes");
    for (size_t i = 0; i < song_.scenes.size(); ++i) {
        const Scene& scene = song_.scenes[i];
        const XmlWriter::Element element = xml_.element("Scene");
        element.attr("id", id()).attr("name", scene.name.empty() ? fmt::format("Scene {}", i + 1) : scene.name);
        const XmlWriter::Element lanes = xml_.element("Lanes");
        lanes.attr("timeUnit", "beats").attr("id", id());
        for (const auto& [track, box] : slotTracks) {
            const auto slot = track->slots.find(static_cast<int>(i));
            if (slot == track->slots.end()) continue;
            const XmlWriter::Element clipSlot = xml_.element("ClipSlot");
            clipSlot.attr("track", structure_.trackIDs.at(track->serial())).attr("hasStop", "true").attr("id", id());
            const Clip& clip = slot->second;
            emitClip(clip, {.slot = true, .box = box, .looping = clip.loop() ? &clip : nullptr});
        }
    }
}

}  // namespace trell::DAWprojectWriter

namespace trell::DAWprojectWriter {

// Told once the launcher clips are written too, as their lanes can be lost as well.
void Writer::reportLosses() {
    if (lostLanes_ > 0) {
        song_.warnings.push_back(fmt::format("{} not written (DAWproject has no target for {}: native "
                                             "device parameters or plug-ins that were not written)",
                                             counted(lostLanes_, "automation lane"),
                                             agreeing(lostLanes_, "it", "them")));
    }
    if (audioClipLanes_ > 0) {
        song_.warnings.push_back(
            fmt::format("{} inside audio clips not written (this writer puts clip lanes only into MIDI clips)",
                        counted(audioClipLanes_, "automation lane")));
    }
    if (clipGains_ > 0) {
        song_.warnings.push_back(
            fmt::format("{} with a clip gain other than 0 dB written at 0 dB (DAWproject clips have no "
                        "gain)",
                        counted(clipGains_, "audio clip")));
    }
}

}  // namespace trell::DAWprojectWriter
