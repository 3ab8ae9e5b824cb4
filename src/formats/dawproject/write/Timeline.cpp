#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/NumberText.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/Writer.h"
#include "model/Curves.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

namespace {

int pointCount(XmlElement element) {
    int count = 0;
    for (const XmlElement& kid : element.kids()) count += kid.name().ends_with("Point");
    return count;
}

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
    arrangement_ = doc_.root().append("Arrangement").setAttr("id", id());
    const XmlElement lanes = arrangement_.append("Lanes").setAttr("timeUnit", "beats").setAttr("id", id());
    for (const TrackPtr& track : song_.allTracks()) {
        const auto companion = samplerAudio_.find(track->serial());
        if (companion != samplerAudio_.end()) trackLanes(lanes, companion->second);
        trackLanes(lanes, track);
    }
    if (!song_.master->automation.empty()) {
        const XmlElement master = lanes.append("Lanes").setAttr("track", masterTrackID_).setAttr("id", id());
        for (const AutomationPtr& lane : song_.master->automation) emitPoints(master, *song_.master, lane);
    }
    if (lostLanes_ > 0) {
        song_.warnings.push_back(
            fmt::format("{} automation lanes not written (DAWproject has no target for them: native "
                        "device parameters or plug-ins that were not written)",
                        lostLanes_));
    }
    if (!song_.markers.empty()) {
        const XmlElement markers = arrangement_.append("Markers").setAttr("id", id());
        for (const Marker& marker : song_.markers) {
            markers.append("Marker")
                .setAttr("time", fmtNum(marker.beat))
                .setAttr("name", marker.name.empty() ? "Marker" : marker.name);
        }
    }
    tempoAutomation(arrangement_);
    if (song_.meter.size() > 1) {
        const XmlElement meter = arrangement_.append("TimeSignatureAutomation").setAttr("id", id());
        meter.append("Target").setAttr("parameter", timeSignatureID_);
        for (const MeterPoint& point : song_.meter) {
            meter.append("TimeSignaturePoint")
                .setAttr("time", fmtNum(point.beat))
                .setAttr("numerator", std::to_string(point.num))
                .setAttr("denominator", std::to_string(point.den));
        }
    }
}

void Writer::tempoAutomation(XmlElement parent) {
    std::vector<std::pair<double, double>> pairs;
    if (song_.tempoAutomation && !song_.tempoAutomation->points.empty()) {
        for (auto [time, bpm] : stepPairs(song_.tempoAutomation->points))
            pairs.emplace_back(time, clampNumber(bpm, 20, 999));
    } else if (song_.tempo.size() > 1) {
        std::vector<AutoPoint> steps;
        for (const TempoPoint& point : song_.tempo)
            steps.push_back({.time = point.beat, .value = point.bpm, .hold = true});
        pairs = stepPairs(steps);
    } else {
        return;
    }
    const XmlElement tempo = parent.append("TempoAutomation").setAttr("unit", "bpm").setAttr("id", id());
    tempo.append("Target").setAttr("parameter", tempoID_);
    for (auto [time, bpm] : pairs) {
        tempo.append("RealPoint")
            .setAttr("time", fmtNum(time))
            .setAttr("value", fmtNum(bpm))
            .setAttr("interpolation", "linear");
    }
}

void Writer::trackLanes(XmlElement parent, const TrackPtr& track) {
    if (track->audioClips.empty() && track->midiClips.empty() && track->channel->automation.empty()) return;
    const XmlElement lanes = parent.append("Lanes").setAttr("track", trackIDs_[track->serial()]).setAttr("id", id());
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
        const XmlElement list = lanes.append("Clips").setAttr("id", id());
        for (const Placed& placed : clips) emitClip(list, placed.clip, {.skip = &skip});
    }
    for (const LaneGroup& group : groups) {
        const XmlElement points = emitExpression(lanes, mergedLane(group.members));
        if (!points) continue;
        ExtValue::Array members;
        for (const LaneMember& member : group.members) {
            members.push_back(ExtValue::Object{
                {"index", static_cast<int64_t>(member.index)},
                {"lane", DAWproject::clipLaneObject(*member.lane, snapshotOf(*member.lane))},
                {"pos", static_cast<int64_t>(member.pos)},
                {"start", fmtNum(member.clip->start)},
            });
        }
        records_.lifted[std::string(points.attr("id").value_or(""))] = ExtValue::Object{
            {"clips", std::move(members)}, {"n", pointCount(points)}, {"track", trackIDs_[track->serial()]}};
    }
    const bool rendered = samplerAudio_.contains(track->serial());
    for (const AutomationPtr& lane : track->channel->automation) {
        if (rendered && lane->target.kind == AutoKind::mute) continue;
        emitPoints(lanes, *track->channel, lane);
    }
}

XmlElement Writer::emitClip(XmlElement parent, const Clip& clip, const ClipContext& context) {
    if (clip.midi()) return midiClip(parent, *clip.midi(), context);
    return audioClip(parent, *clip.audio(), context);
}

XmlElement Writer::midiClip(XmlElement parent, const MidiClip& clip, const ClipContext& context) {
    const XmlElement element = parent.append("Clip");
    element.setAttr("time", fmtNum(clip.start)).setAttr("duration", fmtNum(clip.length)).setAttr("playStart", "0");
    if (clip.muted) element.setAttr("enable", "false");
    if (!clip.name.empty()) element.setAttr("name", clip.name);
    if (clip.color) element.setAttr("color", *clip.color);
    std::vector<AutomationPtr> lanes;
    for (const AutomationPtr& lane : clip.automation) {
        if (!context.skip || !context.skip->contains(lane->serial())) lanes.push_back(lane);
    }
    const XmlElement container = lanes.empty() ? element : element.append("Lanes").setAttr("id", id());
    const XmlElement notes = container.append("Notes").setAttr("id", id());
    for (const Note& note : clip.notes) {
        notes.append("Note")
            .setAttr("time", fmtNum(note.time))
            .setAttr("duration", fmtNum(note.duration))
            .setAttr("channel", std::to_string(note.channel))
            .setAttr("key", std::to_string(note.key))
            .setAttr("vel", fmtNum(note.velocity / 127.0))
            .setAttr("rel", fmtNum(note.release / 127.0));
    }
    for (const AutomationPtr& lane : lanes) emitExpression(container, lane);
    ++counts_["midi_clips"];
    counts_["notes"] += std::ssize(clip.notes);
    return element;
}

XmlElement Writer::audioClip(XmlElement parent, const AudioClip& clip, const ClipContext& context) {
    const XmlElement element = parent.append("Clip");
    element.setAttr("time", fmtNum(clip.start)).setAttr("duration", fmtNum(clip.length));
    const Media media = mediaFor(clip.file);
    const double end =
        clip.srcEnd.value_or(clip.srcStart + (tempo_->b2s(clip.start + clip.length) - tempo_->b2s(clip.start)));
    if (clip.muted) element.setAttr("enable", "false");
    if (!clip.name.empty()) element.setAttr("name", clip.name);
    if (clip.color && !clip.color->empty()) element.setAttr("color", *clip.color);
    const bool fades = clip.fadeIn != 0 || clip.fadeOut != 0;
    const auto setFades = [&](XmlElement target) {
        if (!fades) return;
        target.setAttr("fadeTimeUnit", "seconds")
            .setAttr("fadeInTime", fmtNum(clip.fadeIn))
            .setAttr("fadeOutTime", fmtNum(clip.fadeOut));
    };
    const auto audio = [&](XmlElement holder, bool stretched) {
        const XmlElement audioElement = holder.append("Audio");
        if (stretched) audioElement.setAttr("algorithm", "stretch");
        audioElement.setAttr("channels", std::to_string(media.info.channels))
            .setAttr("duration", fmtNum(media.info.sampleRate < 1 ? 0 : media.info.duration()))
            .setAttr("sampleRate", std::to_string(media.info.sampleRate))
            .setAttr("id", id());
        audioElement.append("File").setAttr("path", media.zipPath);
    };
    if (!clip.automation.empty()) audioClipLanes_ += std::ssize(clip.automation);
    if (std::abs(clip.gain - 1) > 1e-9) ++clipGains_;
    if (clip.followsTempo) {
        std::vector<WarpMarker> warps = clip.warps.value_or(std::vector<WarpMarker>{});
        // A clip that follows the tempo without any marker plays its span over its length.
        if (warps.size() < 2) warps = {{0, clip.srcStart}, {clip.length, end}};
        setFades(element);
        element.setAttr("contentTimeUnit", "beats")
            .setAttr("playStart", fmtNum(warps.front().beat))
            .setAttr("playStop", fmtNum(warps.back().beat));
        const XmlElement warpList = element.append("Warps")
                                        .setAttr("contentTimeUnit", "seconds")
                                        .setAttr("timeUnit", "beats")
                                        .setAttr("id", id());
        audio(warpList, true);
        for (const WarpMarker& warp : warps)
            warpList.append("Warp").setAttr("time", fmtNum(warp.beat)).setAttr("contentTime", fmtNum(warp.sec));
    } else if (clip.srcStart > 1e-9 || fades || context.box) {
        element.setAttr("playStart", "0");
        if (context.slot) element.setAttr("contentTimeUnit", "seconds");
        const XmlElement inner = element.append("Clips").setAttr("id", id()).append("Clip");
        inner.setAttr("time", "0").setAttr("duration", fmtNum(context.slot ? end - clip.srcStart : clip.length));
        setFades(inner);
        inner.setAttr("contentTimeUnit", "seconds")
            .setAttr("playStart", fmtNum(clip.srcStart))
            .setAttr("playStop", fmtNum(end));
        audio(inner, false);
    } else {
        element.setAttr("contentTimeUnit", "seconds")
            .setAttr("playStart", fmtNum(clip.srcStart))
            .setAttr("playStop", fmtNum(end));
        audio(element, false);
    }
    ++counts_["audio_clips"];
    return element;
}

void Writer::emitPoints(XmlElement parent, const Channel& channel, const AutomationPtr& lane) {
    const AutoTarget& target = lane->target;
    if (isMIDI(target.kind)) {
        emitExpression(parent, lane);
        return;
    }
    const std::string channelKey = objectKey(channel);
    std::string key;
    std::optional<std::string> unit;
    bool boolean = false;
    switch (target.kind) {
        case AutoKind::volume: key = channelKey + "|volume", unit = "linear"; break;
        case AutoKind::pan: key = channelKey + "|pan", unit = "normalized"; break;
        case AutoKind::mute: key = channelKey + "|mute", boolean = true; break;
        case AutoKind::send:
            if (const TrackPtr send = target.send.lock()) key = channelKey + "|send|" + objectKey(*send);
            unit = "linear";
            break;
        case AutoKind::pluginParam:
        case AutoKind::pluginEnabled:
            if (const PluginPtr plugin = target.plugin.lock()) {
                if (target.kind == AutoKind::pluginParam && twinned_.contains(plugin->serial())) return;
                key = objectKey(*plugin) + (target.kind == AutoKind::pluginParam ? "|p|" + target.paramID : "|enabled");
            }
            if (target.kind == AutoKind::pluginParam) {
                unit = "normalized";
            } else {
                boolean = true;
            }
            break;
        default: break;
    }
    const auto parameter = key.empty() ? paramIDs_.end() : paramIDs_.find(key);
    if (parameter == paramIDs_.end() || lane->points.empty()) {
        ++lostLanes_;
        return;
    }
    double divisor = 1;
    if (target.kind == AutoKind::send) {
        const auto found = sendDivisors_.find(channelKey + "|" + objectKey(*target.send.lock()));
        if (found != sendDivisors_.end()) {
            divisor = found->second;
            changed_.insert(lane->serial());
        }
    }
    const XmlElement points = parent.append("Points").setAttr("id", id());
    if (unit) points.setAttr("unit", *unit);
    points.append("Target").setAttr("parameter", parameter->second);
    const std::vector<AutoPoint> written = lanePoints(*lane, lane->points);
    if (boolean) {
        for (const AutoPoint& point : written) {
            points.append("BoolPoint")
                .setAttr("time", fmtNum(point.time))
                .setAttr("value", point.value >= 0.5 ? "true" : "false");
        }
    } else {
        for (auto [time, v] : stepPairs(written)) {
            std::string text;
            switch (target.kind) {
                case AutoKind::volume: text = fmtNum(clampNumber(v, 0, 2)); break;
                case AutoKind::pan: text = fmtNum(clampNumber((v + 1) / 2, 0, 1), 9); break;
                case AutoKind::send: text = fmtNum(clampNumber(v * divisor, 0, 2)); break;
                default: text = fmtNum(clampNumber(v, 0, 1)); break;
            }
            points.append("RealPoint")
                .setAttr("time", fmtNum(time))
                .setAttr("value", text)
                .setAttr("interpolation", "linear");
        }
    }
    keepOriginal(points, lane);
    ++counts_["automation_lanes"];
    counts_["automation_points"] += std::ssize(written);
}

XmlElement Writer::emitExpression(XmlElement parent, const AutomationPtr& lane) {
    const AutoTarget& target = lane->target;
    const std::string expression = expressionName(target.kind);
    if (expression.empty() || lane->points.empty() || (target.kind == AutoKind::midiCC && !target.controller)) {
        ++lostLanes_;
        return {};
    }
    const XmlElement points = parent.append("Points").setAttr("id", id()).setAttr("unit", "normalized");
    const XmlElement targetElement = points.append("Target");
    targetElement.setAttr("expression", expression).setAttr("channel", std::to_string(target.midiChannel));
    if (target.kind == AutoKind::midiCC) targetElement.setAttr("controller", std::to_string(*target.controller));
    const std::vector<AutoPoint> written = lanePoints(*lane, lane->points);
    for (auto [time, v] : stepPairs(written)) {
        points.append("RealPoint")
            .setAttr("time", fmtNum(time))
            .setAttr("value", fmtNum(expressionValue(target.kind, v)))
            .setAttr("interpolation", "linear");
    }
    keepOriginal(points, lane);
    ++counts_["automation_lanes"];
    counts_["automation_points"] += std::ssize(written);
    return points;
}

void Writer::keepOriginal(XmlElement points, const AutomationPtr& lane) {
    if (!changed_.contains(lane->serial())) return;
    const auto pointsID = points.attr("id");
    if (!pointsID) return;
    records_.lanes[std::string(*pointsID)] = ExtValue::Object{
        {"default", lane->defaultValue ? ExtValue(DAWproject::exactText(*lane->defaultValue)) : ExtValue()},
        {"n", pointCount(points)},
        {"points", DAWproject::encPoints(snapshotOf(*lane))},
    };
}

void Writer::scenes() {
    std::vector<std::pair<TrackPtr, bool>> slotTracks;
    for (const TrackPtr& track : song_.allTracks()) {
        const auto companion = samplerAudio_.find(track->serial());
        if (companion != samplerAudio_.end()) slotTracks.emplace_back(companion->second, true);
        slotTracks.emplace_back(track, false);
    }
    const bool anySlots = std::ranges::any_of(slotTracks, [](const auto& pair) { return !pair.first->slots.empty(); });
    int64_t sceneless = 0;
    for (const auto& [track, box] : slotTracks) {
        for (const auto& [scene, clip] : track->slots) sceneless += scene < 0 || scene >= std::ssize(song_.scenes);
    }
    if (sceneless > 0) {
        song_.warnings.push_back(
            fmt::format("{} launcher clips not written: their slots belong to no scene", sceneless));
    }
    if (song_.scenes.empty() || !anySlots) return;
    const XmlElement scenes = doc_.root().append("Scenes");
    for (size_t i = 0; i < song_.scenes.size(); ++i) {
        const Scene& scene = song_.scenes[i];
        const XmlElement element = scenes.append("Scene").setAttr("id", id());
        element.setAttr("name", scene.name.empty() ? fmt::format("Scene {}", i + 1) : scene.name);
        const XmlElement lanes = element.append("Lanes").setAttr("timeUnit", "beats").setAttr("id", id());
        for (const auto& [track, box] : slotTracks) {
            const auto slot = track->slots.find(static_cast<int>(i));
            if (slot == track->slots.end()) continue;
            const XmlElement clipSlot = lanes.append("ClipSlot");
            clipSlot.setAttr("track", trackIDs_[track->serial()]).setAttr("hasStop", "true").setAttr("id", id());
            const Clip& clip = slot->second;
            const XmlElement written = emitClip(clipSlot, clip, {.slot = true, .box = box});
            if (!clip.loop()) continue;
            const double playStart =
                DAWproject::finiteOr(parseDouble(written.attr("playStart").value_or("")).value_or(0), 0);
            double length = clip.length(), loopStart = 0;
            if (const AudioClipPtr audio = clip.audio()) {
                if (!audio->followsTempo) {
                    const double end =
                        audio->srcEnd.value_or(audio->srcStart + tempo_->b2s(audio->length) - tempo_->b2s(0));
                    length = end - audio->srcStart;
                }
                loopStart = audio->loopStart ? *audio->loopStart - audio->srcStart : 0;
            }
            written.setAttr("loopStart", fmtNum(loopStart + playStart)).setAttr("loopEnd", fmtNum(length + playStart));
        }
    }
}

}  // namespace trell::DAWprojectWriter

namespace trell::DAWprojectWriter {

void Writer::reportClipLosses() {
    if (audioClipLanes_ > 0) {
        song_.warnings.push_back(fmt::format(
            "{} automation lanes inside audio clips not written (this writer puts clip lanes only into MIDI clips)",
            audioClipLanes_));
    }
    if (clipGains_ > 0) {
        song_.warnings.push_back(
            fmt::format("{} audio clips with a clip gain other than 0 dB written at 0 dB (DAWproject clips have no "
                        "gain)",
                        clipGains_));
    }
}

}  // namespace trell::DAWprojectWriter
