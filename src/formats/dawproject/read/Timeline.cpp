#include "formats/dawproject/read/Timeline.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/MediaBudget.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/read/Values.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::DAWprojectReader {

// Where a clip is read into, and what it inherits from the clip around it.
struct ClipContext {
    std::optional<std::string> trackID;
    std::string unit = "beats";  // of `time` and `duration`
    double offset = 0;           // beats added to the start
    std::optional<std::pair<TrackPtr, int>> slot;
    std::optional<std::pair<double, double>> window;  // beats
    std::string parentName;
    std::optional<std::pair<double, double>> parentLoop;
    XmlElement parentEl;
    bool parentMuted = false;
    // Whether the enclosing clip's fades play at the ends of this part of it: a loop's seams have none.
    bool parentFadesIn = true;
    bool parentFadesOut = true;
    int depth = 0;
};

// One pass of a looped clip through its loop: where it starts in the clip, where in the content it begins, and for how
// long, all in the content's unit.
struct LoopPass {
    double at;
    double from;
    double length;
};

// What a clip's header decided for the content inside it. Times in beats unless they say otherwise.
struct ClipFacts {
    XmlElement element;
    std::string name;
    bool muted;
    double start;
    std::optional<double> duration;
    std::string contentUnit;
    double playStart;  // in the content's unit, as are the play stop and the loop
    std::optional<double> playStop;
    std::optional<std::pair<double, double>> loop;
    TrackPtr track;
    std::optional<std::pair<TrackPtr, int>> slot;
    Color color;
    // Whether the clip's own fades play at its start and its end: a pass of a loop has none at its seams.
    bool fadesIn = true;
    bool fadesOut = true;

    bool unrolls() const { return loop && !slot; }

    // How warnings name the clip: by its name, or where it lies when it has none.
    std::string label() const {
        if (!name.empty()) return "clip '" + name + "'";
        const TrackPtr& on = slot ? slot->first : track;
        std::string where = slot ? fmt::format("the clip in scene {}", slot->second + 1)
                                 : "the clip at beat " + DAWproject::fmtNum(start);
        if (on) where += " on '" + on->name + "'";
        return where;
    }

    // Whether the clip plays past the end of its loop, and so repeats what it holds. A clip of unknown length may.
    bool repeats(const TempoMap& tempo) const {
        if (!unrolls()) return false;
        if (!duration) return true;
        const double shown = contentUnit == "seconds" ? tempo.b2s(start + *duration) - tempo.b2s(start) : *duration;
        return playStart + shown > loop->second + 1e-9;
    }

    // How long the clip shows its content, in the content's unit. None when neither its duration nor its play stop
    // says.
    std::optional<double> shownLength(const TempoMap& tempo) const {
        if (!duration) return playStop ? std::optional(*playStop - playStart) : std::nullopt;
        return contentUnit == "seconds" ? tempo.b2s(start + *duration) - tempo.b2s(start) : *duration;
    }
};

// A note as the document states it, before the model's limits. Notes sort by these fields in this order.
struct RawNote {
    double time, duration;
    int key;
    double vel;
    int channel;
    double rel;

    auto operator<=>(const RawNote&) const = default;
};

class TimelineReader {
public:
    TimelineReader(XmlElement root, const Transport& transport, const Structure& structure, ArchiveMedia& media,
                   Project& song)
        : root_(root), transport_(transport), structure_(structure), media_(media), song_(song) {}

    Timeline read() && {
        if (const XmlElement lanes = root_.child("Arrangement/Lanes")) walk(lanes, std::nullopt, "beats", true, 0);
        readScenes();
        return std::move(made_);
    }

private:
    void walk(XmlElement lanes, std::optional<std::string> track, std::string unit, bool points, int depth);
    void readScenes();
    void clip(XmlElement element, const ClipContext& context);
    // None for a clip outside the window of the clip around it.
    std::optional<ClipFacts> clipFacts(XmlElement element, const ClipContext& context);
    static std::vector<XmlElement> clipContent(std::vector<XmlElement> content);
    // The content of a clip that names another timeline as its own.
    std::vector<XmlElement> referencedContent(XmlElement element, const std::string& label);
    void video(XmlElement element);
    MidiClipPtr notesClip(XmlElement notes, const ClipFacts& facts);
    std::vector<LoopPass> loopPasses(double length, double playStart, std::pair<double, double> loop);
    std::vector<RawNote> unrolled(const std::vector<RawNote>& notes, double length, double playStart,
                                  std::pair<double, double> loop);
    // Reads the content once for each pass of the clip's loop, as a clip of its own without one.
    void eachPass(const ClipFacts& facts, std::string_view what, const std::function<void(const ClipFacts&)>& read);
    void putInSlot(const std::pair<TrackPtr, int>& slot, Clip clip);
    void nestedClips(XmlElement part, const ClipFacts& facts, const ClipContext& context);
    void clipLane(XmlElement points, const MidiClipPtr& made, const ClipFacts& facts);
    void audio(XmlElement element, const ClipFacts& facts, XmlElement fades, bool fadesIn, bool fadesOut);
    void audioMissing(const ClipFacts& facts, XmlElement fileElement);
    std::optional<Path> mediaFile(XmlElement file);
    void pointsLane(XmlElement points, const std::string& unit, const std::optional<std::string>& track);
    AutomationPtr exprLane(XmlElement points, const TempoMap* tempo);
    void keepID(XmlElement points, const AutomationPtr& lane);

    XmlElement root_;
    const Transport& transport_;
    const Structure& structure_;
    ArchiveMedia& media_;
    Project& song_;
    std::optional<std::map<std::string, XmlElement, std::less<>>> byID_;  // every element with an id, once a clip asks
    int64_t unrolled_ = 0;                                                // passes of looped clips, against the limit
    std::set<std::string> saidMissing_;                                   // warnings of missing audio files
    Timeline made_;
};

namespace {

int truncated(double value, int fallback = 0) {
    return std::isfinite(value) && std::abs(value) < 1e9 ? static_cast<int>(std::trunc(value)) : fallback;
}

std::optional<double> attrNumber(XmlElement element, std::string_view name) {
    const auto text = element.attr(name);
    return text ? parseDouble(*text) : std::nullopt;
}

// A note's attributes, read in one pass over them.
constexpr std::string_view noteAttributes[] = {"time", "duration", "key", "vel", "channel", "rel"};

double numberOr(const std::optional<std::string_view>& text, double fallback) {
    return text ? parseDouble(trimmedView(*text)).value_or(fallback) : fallback;
}

int64_t pointElements(XmlElement points) {
    int64_t count = 0;
    for (const XmlElement& kid : points.kids()) count += kid.name().ends_with("Point");
    return count;
}

// The clip shows its content from the play start for its length: notes before or after that do not sound.
std::vector<RawNote> shown(const std::vector<RawNote>& raw, double length, double playStart) {
    std::vector<RawNote> notes;
    for (RawNote note : raw) {
        note.time -= playStart;
        if (note.time < -1e-9 || note.time >= length - 1e-9) continue;
        note.duration = std::min(length - note.time, note.duration);
        notes.push_back(note);
    }
    return notes;
}

}  // namespace

void TimelineReader::walk(XmlElement lanes, std::optional<std::string> track, std::string unit, bool points,
                          int depth) {
    checkLimit(depth, Limits::nestingDepth, "levels of nested lanes");
    if (const auto own = lanes.attr("track")) track = std::string(*own);
    if (const auto own = lanes.attr("timeUnit")) unit = std::string(*own);
    for (const XmlElement& kid : lanes.kids()) {
        if (kid.name() == "Lanes") {
            walk(kid, track, unit, points, depth + 1);
        } else if (kid.name() == "Clips") {
            const auto clipsTrack = kid.attr("track");
            const std::string clipsUnit(kid.attr("timeUnit").value_or(unit));
            for (const XmlElement& element : kid.all("Clip")) {
                clip(element, {.trackID = clipsTrack ? std::optional(std::string(*clipsTrack)) : track,
                               .unit = clipsUnit,
                               .depth = depth + 1});
            }
        } else if (kid.name() == "Points" && points) {
            const auto own = kid.attr("track");
            pointsLane(kid, unit, own ? std::optional(std::string(*own)) : track);
        }
    }
}

void TimelineReader::readScenes() {
    const XmlElement scenes = root_.child("Scenes");
    if (!scenes) return;
    int index = 0;
    for (const XmlElement& scene : scenes.all("Scene")) {
        song_.scenes.push_back({std::string(scene.attr("name").value_or(""))});
        for (const XmlElement& slot : scene.descendants("ClipSlot")) {
            const XmlElement clipElement = slot.child("Clip");
            const auto track = structure_.trackById.find(std::string(slot.attr("track").value_or("")));
            if (!clipElement || track == structure_.trackById.end()) continue;
            clip(clipElement, {.trackID = track->first, .slot = std::pair(track->second, index)});
        }
        ++index;
    }
}

void TimelineReader::clip(XmlElement element, const ClipContext& context) {
    checkLimit(context.depth, Limits::nestingDepth, "levels of nested clips");
    const std::optional<ClipFacts> facts = clipFacts(element, context);
    if (!facts) return;
    std::vector<XmlElement> content = clipContent(element.kids());
    if (content.empty() && element.attr("reference")) content = referencedContent(element, facts->label());
    MidiClipPtr made;
    const auto isPoints = [](const XmlElement& e) { return e.name() == "Points"; };
    const bool expressionOnly = !content.empty() && std::ranges::all_of(content, isPoints) &&
                                std::ranges::any_of(content, [](const XmlElement& e) {
                                    return e.child("Target").attr("expression").has_value();
                                });
    if (expressionOnly) made = notesClip(XmlElement(), *facts);
    for (const XmlElement& part : content) {
        const std::string_view kind = part.name();
        if (kind == "Notes") {
            made = notesClip(part, *facts);
        } else if (kind == "Video" || (kind == "Warps" && !part.child("Audio") && part.child("Video"))) {
            video(kind == "Video" ? part : part.child("Video"));
        } else if (kind == "Audio" || kind == "Warps") {
            const bool parentFades = context.parentEl && !element.attr("fadeInTime") && !element.attr("fadeOutTime");
            eachPass(*facts, "audio loop", [&](const ClipFacts& pass) {
                if (parentFades) {
                    audio(part, pass, context.parentEl, context.parentFadesIn && pass.fadesIn,
                          context.parentFadesOut && pass.fadesOut);
                } else {
                    audio(part, pass, element, pass.fadesIn, pass.fadesOut);
                }
            });
        } else if (kind == "Clips" || kind == "Lanes") {
            eachPass(*facts, "looped container clip", [&](const ClipFacts& pass) { nestedClips(part, pass, context); });
        }
    }
    for (const XmlElement& part : content) {
        if (isPoints(part)) clipLane(part, made, *facts);
    }
}

std::optional<ClipFacts> TimelineReader::clipFacts(XmlElement element, const ClipContext& context) {
    ClipFacts facts{.element = element,
                    .name = std::string(element.attr("name").value_or(context.parentName)),
                    .slot = context.slot};
    const bool disabled = element.attr("enable") == "false";
    facts.muted = context.parentMuted || disabled;
    if (disabled && !context.parentMuted) ++made_.losses.mutedClips;
    const bool seconds = context.unit == "seconds";
    const double t = numberAt(element, "time", 0);
    facts.start = context.offset + (seconds ? transport_.tempo.s2b(t) : t);
    if (const auto duration = attrNumber(element, "duration")) {
        facts.duration = seconds ? transport_.tempo.s2b(t + *duration) - transport_.tempo.s2b(t) : *duration;
    }
    facts.contentUnit = element.attr("contentTimeUnit").value_or("beats");
    facts.playStart = numberAt(element, "playStart", 0);
    facts.playStop = attrNumber(element, "playStop");
    if (context.window && facts.duration) {
        // Only the part inside the enclosing clip plays.
        const double hi = std::min(context.window->second, facts.start + *facts.duration);
        const double lo = std::max(context.window->first, facts.start);
        if (hi <= lo + 1e-9) return std::nullopt;
        if (lo > facts.start + 1e-9) {
            facts.playStart += facts.contentUnit == "seconds"
                                   ? transport_.tempo.b2s(lo) - transport_.tempo.b2s(facts.start)
                                   : lo - facts.start;
            facts.start = lo;
        }
        facts.duration = hi - facts.start;
    }
    const double loopStart = numberAt(element, "loopStart", 0), loopEnd = numberAt(element, "loopEnd", 0);
    if (loopEnd > loopStart) {
        facts.loop = std::pair(loopStart, loopEnd);
    } else if (context.slot) {
        facts.loop = context.parentLoop;
    }
    if (context.slot) {
        facts.track = context.slot->first;
    } else if (const auto found = structure_.trackById.find(context.trackID.value_or(""));
               found != structure_.trackById.end()) {
        facts.track = found->second;
    }
    if (const auto own = element.attr("color"); own && !own->empty()) {
        facts.color = std::string(*own);
    } else if (const auto inherited = context.parentEl.attr("color")) {
        facts.color = std::string(*inherited);
    }
    return facts;
}

std::vector<XmlElement> TimelineReader::clipContent(std::vector<XmlElement> content) {
    if (content.size() == 1 && content[0].name() == "Lanes" && content[0].child("Notes")) content = content[0].kids();
    if (content.size() == 1 && content[0].name() == "Lanes") {
        const std::vector<XmlElement> inner = content[0].kids();
        if (!inner.empty() && std::ranges::all_of(inner, [](const XmlElement& e) { return e.name() == "Points"; }))
            content = inner;
    }
    return content;
}

std::vector<XmlElement> TimelineReader::referencedContent(XmlElement element, const std::string& label) {
    if (!byID_) {
        byID_.emplace();
        for (const XmlElement& each : root_.iterAll()) {
            if (const auto id = each.attr("id")) byID_->try_emplace(std::string(*id), each);
        }
    }
    const std::string_view id = *element.attr("reference");
    const auto found = byID_->find(id);
    if (found == byID_->end() || found->second == element) {
        song_.warnings.push_back(fmt::format("{}: the content it names ({}) is not in the document", label, id));
        return {};
    }
    const XmlElement timeline = found->second;
    return clipContent(timeline.name() == "Clip" ? timeline.kids() : std::vector<XmlElement>{timeline});
}

void TimelineReader::video(XmlElement element) {
    ++made_.losses.videoClips;
    const std::string path(element.child("File").attr("path").value_or(""));
    if (!path.empty()) made_.losses.videoFiles.insert(fileName(Path(path)));
}

MidiClipPtr TimelineReader::notesClip(XmlElement notesElement, const ClipFacts& facts) {
    if (!facts.track) {
        song_.warnings.push_back("notes on an unknown track skipped");
        return nullptr;
    }
    std::vector<RawNote> raw;
    for (XmlElement note = notesElement.child("Note"); note; note = note.nextSibling("Note")) {
        std::optional<std::string_view> found[std::size(noteAttributes)];
        note.attrs(noteAttributes, found);
        raw.push_back({.time = numberOr(found[0], 0),
                       .duration = numberOr(found[1], 0),
                       .key = truncated(numberOr(found[2], 0)),
                       .vel = numberOr(found[3], 0.8),
                       .channel = truncated(numberOr(found[4], 0)),
                       .rel = numberOr(found[5], 0.5)});
        made_.losses.expressiveNotes += note.child("Points") || note.child("Lanes");
    }
    double length;
    if (facts.duration) {
        length = *facts.duration;
    } else if (facts.playStop) {
        length = *facts.playStop - facts.playStart;
    } else {
        double last = raw.empty() ? 4 : 0;
        for (const RawNote& note : raw) last = std::max(last, note.time + note.duration);
        length = last - facts.playStart;
    }
    std::vector<RawNote> notes;
    if (facts.unrolls()) {
        notes = unrolled(raw, length, facts.playStart, *facts.loop);
    } else {
        notes = shown(raw, length, facts.playStart);
    }
    std::ranges::sort(notes);
    auto midi = std::make_shared<MidiClip>(facts.slot ? 0 : facts.start, length, facts.name);
    midi->color = facts.color;
    midi->loop = facts.slot && facts.loop;
    midi->muted = facts.muted;
    midi->notes.reserve(notes.size());
    for (const RawNote& note : notes) {
        midi->notes.push_back({.time = note.time,
                               // A length below 0 is damage, which the reading of the song as a whole counts.
                               .duration = note.duration < 0 ? note.duration : std::max(note.duration, 0.0001),
                               .key = note.key,
                               .velocity = static_cast<int>(std::clamp(roundHalfAway(note.vel * 127), 1.0, 127.0)),
                               .channel = note.channel,
                               .release = static_cast<int>(std::clamp(roundHalfAway(note.rel * 127), 0.0, 127.0))});
    }
    if (facts.slot) {
        putInSlot(*facts.slot, Clip(midi));
    } else {
        facts.track->midiClips.push_back(midi);
    }
    return midi;
}

std::vector<LoopPass> TimelineReader::loopPasses(double length, double playStart, std::pair<double, double> loop) {
    std::vector<LoopPass> passes;
    if (length - 1e-9 <= 0) return passes;
    const auto [loopStart, loopEnd] = loop;
    // Playback that starts at or past the loop's end enters the loop where it would have come round to.
    double sum = 0, from = playStart;
    if (from >= loopEnd - 1e-9) from = loopStart + std::fmod(from - loopStart, loopEnd - loopStart);
    while (true) {
        const double segment = std::min(length - sum, loopEnd - from);
        if (segment <= 1e-9) break;
        checkLimit(static_cast<double>(++unrolled_), Limits::clipRepeats, "repeats of looped clips");
        passes.push_back({sum, from, segment});
        sum += segment;
        from = loopStart;
        if (sum >= length - 1e-9) break;
    }
    return passes;
}

std::vector<RawNote> TimelineReader::unrolled(const std::vector<RawNote>& raw, double length, double playStart,
                                              std::pair<double, double> loop) {
    std::vector<RawNote> notes;
    for (const LoopPass& pass : loopPasses(length, playStart, loop)) {
        for (const RawNote& note : raw) {
            if (note.time >= pass.from - 1e-9 && note.time < pass.from + pass.length - 1e-9) {
                // A note that crosses the loop's end stops there, as playback jumps back.
                RawNote copy = note;
                copy.time = pass.at + (note.time - pass.from);
                copy.duration = std::min(pass.at + pass.length - copy.time, note.duration);
                notes.push_back(copy);
            }
        }
        checkLimit(static_cast<double>(notes.size()), Limits::unrolledNotes, "notes made by unrolling loops");
    }
    return notes;
}

void TimelineReader::eachPass(const ClipFacts& facts, std::string_view what,
                              const std::function<void(const ClipFacts&)>& read) {
    const std::optional<double> length =
        facts.repeats(transport_.tempo) ? facts.shownLength(transport_.tempo) : std::nullopt;
    if (!length) {
        if (facts.repeats(transport_.tempo))
            song_.warnings.push_back(fmt::format("{}: {} of unknown length played once", facts.label(), what));
        read(facts);
        return;
    }
    const std::vector<LoopPass> passes = loopPasses(*length, facts.playStart, *facts.loop);
    const double startSecond = transport_.tempo.b2s(facts.start);
    for (size_t i = 0; i < passes.size(); ++i) {
        const LoopPass& pass = passes[i];
        ClipFacts each = facts;
        each.loop.reset();
        each.playStart = pass.from;
        each.playStop = pass.from + pass.length;
        if (facts.contentUnit == "seconds") {
            each.start = transport_.tempo.s2b(startSecond + pass.at);
            each.duration = transport_.tempo.s2b(startSecond + pass.at + pass.length) - each.start;
        } else {
            each.start = facts.start + pass.at;
            each.duration = pass.length;
        }
        each.fadesIn = facts.fadesIn && i == 0;
        each.fadesOut = facts.fadesOut && i + 1 == passes.size();
        read(each);
    }
}

void TimelineReader::putInSlot(const std::pair<TrackPtr, int>& slot, Clip clip) {
    if (slot.first->slots.contains(slot.second)) ++made_.losses.hiddenSlotClips;
    slot.first->slots.insert_or_assign(slot.second, std::move(clip));
}

namespace {

// A clip lane's points in the content, as the passes of the clip's loop play them: each pass starts at the value the
// content has where the pass begins, and ends, where it jumps back, at the value it has there.
std::vector<AutoPoint> unrolledPoints(const Automation& lane, const std::vector<LoopPass>& passes) {
    std::vector<AutoPoint> points;
    for (size_t i = 0; i < passes.size(); ++i) {
        const LoopPass& pass = passes[i];
        const double end = pass.from + pass.length;
        const size_t first = points.size();
        for (const AutoPoint& point : lane.points) {
            if (point.time < pass.from - 1e-9 || point.time >= end - 1e-9) continue;
            AutoPoint copy = point;
            copy.time = pass.at + (point.time - pass.from);
            points.push_back(copy);
        }
        if (points.size() == first || points[first].time > pass.at + 1e-9) {
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(first),
                          {.time = pass.at, .value = lane.valueAt(pass.from)});
        }
        if (i + 1 < passes.size() && !points.back().hold) {
            points.push_back({.time = pass.at + pass.length, .value = lane.valueAt(end), .hold = true});
        }
    }
    return points;
}

// The clips of this level: those of `Clips`, also inside `Lanes` wrappers, but not the clips inside them, which their
// own clip reads.
void nestedClipsOf(XmlElement part, std::vector<XmlElement>& nested) {
    if (part.name() == "Clips") {
        for (const XmlElement& inner : part.all("Clip")) nested.push_back(inner);
        return;
    }
    for (const XmlElement& kid : part.kids()) {
        if (kid.name() == "Clips" || kid.name() == "Lanes") nestedClipsOf(kid, nested);
    }
}

}  // namespace

void TimelineReader::nestedClips(XmlElement part, const ClipFacts& facts, const ClipContext& context) {
    std::vector<XmlElement> nested;
    nestedClipsOf(part, nested);
    for (const XmlElement& inner : nested) {
        double time = numberAt(inner, "time", 0);
        if (facts.contentUnit == "seconds") time = transport_.tempo.s2b(time);
        // A clip of unknown length still plays only within the clips around it.
        std::optional<std::pair<double, double>> window = context.window;
        if (facts.duration) {
            if ((facts.start - facts.playStart) + time >= facts.start + *facts.duration - 1e-9) continue;
            window = std::pair(facts.start, facts.start + *facts.duration);
        }
        clip(inner, {.trackID = context.trackID,
                     .unit = facts.contentUnit,
                     .offset = facts.start - facts.playStart,
                     .slot = facts.slot,
                     .window = window,
                     .parentName = facts.name,
                     .parentLoop = facts.loop,
                     .parentEl = facts.element,
                     .parentMuted = facts.muted,
                     .parentFadesIn = facts.fadesIn,
                     .parentFadesOut = facts.fadesOut,
                     .depth = context.depth + 1});
    }
}

void TimelineReader::clipLane(XmlElement points, const MidiClipPtr& made, const ClipFacts& facts) {
    AutomationPtr lane;
    if (made && facts.contentUnit == "beats") lane = exprLane(points, nullptr);
    if (!lane) {
        ++made_.losses.clipLanes;
        return;
    }
    if (facts.repeats(transport_.tempo)) {
        lane->points = unrolledPoints(*lane, loopPasses(made->length, facts.playStart, *facts.loop));
    } else {
        for (AutoPoint& point : lane->points) point.time -= facts.playStart;
    }
    made->automation.push_back(lane);
    keepID(points, lane);
}

namespace {

// Warp markers as (beat, second), sorted by beat; none unless there are two in seconds.
std::vector<std::pair<double, double>> warpsOf(XmlElement warpsElement) {
    std::vector<std::pair<double, double>> warps;
    for (const XmlElement& warp : warpsElement.all("Warp"))
        warps.emplace_back(numberAt(warp, "time", 0), numberAt(warp, "contentTime", 0));
    std::ranges::stable_sort(warps, {}, &std::pair<double, double>::first);
    const auto unit = warpsElement.attr("contentTimeUnit");
    if ((unit && *unit != "seconds") || warps.size() < 2) warps.clear();
    return warps;
}

// The clip's span in its file through the warp markers; the clip then follows the tempo.
void warpedSpan(AudioClip& clip, const ClipFacts& c, const std::vector<std::pair<double, double>>& warps) {
    const auto c2s = [&](double time) {
        size_t i = 1;
        while (i + 1 < warps.size() && warps[i].first < time) ++i;
        const auto& [b0, t0] = warps[i - 1];
        const auto& [b1, t1] = warps[i];
        return b1 == b0 ? t0 : t0 + (time - b0) * (t1 - t0) / (b1 - b0);
    };
    double q = c.playStart + clip.length;
    if (c.playStop) q = std::min(q, *c.playStop);
    clip.srcStart = c2s(c.playStart);
    clip.srcEnd = c2s(q);
    clip.followsTempo = true;
    std::vector<WarpMarker> markers{{0, c2s(c.playStart)}};
    for (const auto& [beat, second] : warps) {
        if (beat > c.playStart && beat < q) markers.push_back({beat - c.playStart, second});
    }
    markers.push_back({q - c.playStart, c2s(q)});
    clip.warps = std::move(markers);
}

}  // namespace

void TimelineReader::audio(XmlElement element, const ClipFacts& c, XmlElement fades, bool fadesIn, bool fadesOut) {
    if (!c.track) {
        ++made_.losses.unknownTrackAudio;
        return;
    }
    const bool warped = element.name() == "Warps";
    const XmlElement audioElement = warped ? element.child("Audio") : element;
    const std::vector<std::pair<double, double>> warps =
        warped ? warpsOf(element) : std::vector<std::pair<double, double>>{};
    const XmlElement fileElement = audioElement.child("File");
    const std::optional<Path> file = fileElement ? mediaFile(fileElement) : std::nullopt;
    if (!file) {
        audioMissing(c, fileElement);
        return;
    }
    const double length = c.duration.value_or(numberAt(audioElement, "duration", 0) * transport_.bpm0 / 60);
    const double s0 = transport_.tempo.b2s(c.start), s1 = transport_.tempo.b2s(c.start + length);
    auto clip = std::make_shared<AudioClip>(c.slot ? 0 : c.start, length, *file);
    clip->name = c.name;
    if (!warps.empty()) {
        warpedSpan(*clip, c, warps);
    } else if (c.contentUnit == "beats") {
        clip->srcStart = transport_.tempo.b2s(c.playStart);
        clip->srcEnd = clip->srcStart + (s1 - s0);
    } else {
        clip->srcStart = c.playStart;
        double end = c.playStart + (s1 - s0);
        if (c.playStop) end = std::min(end, *c.playStop);
        clip->srcEnd = end;
    }
    const bool fadeSeconds = fades.attr("fadeTimeUnit") == "seconds";
    const auto fade = [&](std::string_view attribute) {
        const double value = numberAt(fades, attribute, 0);
        return fadeSeconds ? value : value * 60 / transport_.bpm0;
    };
    clip->fadeIn = fadesIn ? fade("fadeInTime") : 0;
    clip->fadeOut = fadesOut ? fade("fadeOutTime") : 0;
    clip->muted = c.muted;
    clip->color = c.color;
    if (c.slot) {
        clip->loop = c.loop.has_value();
        putInSlot(*c.slot, Clip(clip));
    } else {
        c.track->audioClips.push_back(clip);
    }
}

void TimelineReader::audioMissing(const ClipFacts& c, XmlElement fileElement) {
    const std::string path(fileElement ? fileElement.attr("path").value_or("") : "");
    const std::string* unpacking = media_.whyNotUnpacked(path);
    const std::string warning =
        "audio file for " + c.label() + (unpacking ? " not unpacked: " + *unpacking : " missing");
    // Each pass of a loop misses the same file.
    if (!saidMissing_.insert(warning).second) return;
    song_.warnings.push_back(warning);
    if (!fileElement) return;
    Todo::add(song_, Todo{.track = c.track->name,
                          .kind = "audio",
                          .what = path.empty() ? c.name : fileName(Path(path)),
                          .problem = unpacking ? "could not be unpacked, so its clips on this track are left out"
                                               : "not found, so its clips on this track are left out",
                          .action = "Find the file (or a replacement) and put it back on the track.",
                          .note = warning});
}

std::optional<Path> TimelineReader::mediaFile(XmlElement file) {
    return media_.path(std::string(file.attr("path").value_or("")), file.attr("external") == "true");
}

void TimelineReader::pointsLane(XmlElement points, const std::string& unit, const std::optional<std::string>& track) {
    const XmlElement target = points.child("Target");
    const std::string laneUnit(points.attr("timeUnit").value_or(unit));
    if (target.attr("expression")) {
        AutomationPtr lane = exprLane(points, laneUnit == "seconds" ? &transport_.tempo : nullptr);
        const auto owner = structure_.trackById.find(track.value_or(""));
        if (lane && owner != structure_.trackById.end()) {
            owner->second->channel->automation.push_back(lane);
            keepID(points, lane);
        } else {
            ++made_.losses.lostLanes;
        }
        return;
    }
    const auto parameter = target.attr("parameter");
    const auto entry = parameter ? structure_.params.find(std::string(*parameter)) : structure_.params.end();
    if (entry == structure_.params.end()) {
        ++made_.losses.lostLanes;
        return;
    }
    const ParamInfo& info = entry->second;
    const std::string valueUnit(points.attr("unit").value_or("").empty() ? info.unit : *points.attr("unit"));
    const bool decibel = (info.kind == AutoKind::volume || info.kind == AutoKind::send) && valueUnit == "decibel";
    std::vector<AutoPoint> read = parsePoints(points, laneUnit == "seconds" ? &transport_.tempo : nullptr, decibel);
    if (decibel) read = dbRamps(read);
    for (AutoPoint& point : read) {
        if (decibel) {
            point.value = std::isinf(point.value) ? 0 : gainFromDB(point.value);
        } else if (info.kind == AutoKind::pan && valueUnit == "normalized") {
            point.value = 2 * point.value - 1;
        } else if (info.kind == AutoKind::pluginParam && valueUnit != "normalized" && info.lo && info.hi &&
                   *info.lo < *info.hi) {
            point.value = (point.value - *info.lo) / (*info.hi - *info.lo);
        }
    }
    if (read.empty()) return;
    auto lane = std::make_shared<Automation>(AutoTarget{.kind = info.kind,
                                                        .send = info.send,
                                                        .plugin = info.plugin,
                                                        .paramID = info.paramID,
                                                        .paramName = info.name},
                                             std::move(read), std::nullopt, "dawproject");
    info.ch->automation.push_back(lane);
    keepID(points, lane);
}

AutomationPtr TimelineReader::exprLane(XmlElement points, const TempoMap* tempo) {
    const XmlElement target = points.child("Target");
    const std::string_view expression = target.attr("expression").value_or("");
    AutoKind kind;
    if (expression == "channelController") {
        if (!target.attr("controller")) return nullptr;
        kind = AutoKind::midiCC;
    } else if (expression == "pitchBend") {
        kind = AutoKind::pitchBend;
    } else if (expression == "channelPressure") {
        kind = AutoKind::channelPressure;
    } else {
        return nullptr;
    }
    std::vector<AutoPoint> read = parsePoints(points, tempo, false);
    if (read.empty()) return nullptr;
    const std::string_view unit = points.attr("unit").value_or("");
    const bool bend = kind == AutoKind::pitchBend;
    bool scaled = unit == "normalized";
    bool bendUnits = false;
    if (unit.empty()) {
        if (bend) {
            bendUnits = std::ranges::all_of(read, [](const AutoPoint& p) { return p.value >= -1 && p.value <= 1; });
        } else {
            scaled = std::ranges::none_of(read, [](const AutoPoint& p) { return p.value > 1; });
        }
    }
    for (AutoPoint& point : read) {
        if (scaled) {
            point.value = bend ? point.value * 16384 - 8192 : point.value * 127;
        } else if (bendUnits) {
            point.value *= 8192;
        }
        point.value = bend ? std::clamp(point.value, -8192.0, 8191.0) : std::clamp(point.value, 0.0, 127.0);
    }
    AutoTarget laneTarget{.kind = kind, .midiChannel = truncated(numberAt(target, "channel", 0))};
    if (kind == AutoKind::midiCC) laneTarget.controller = truncated(numberAt(target, "controller", 0));
    return std::make_shared<Automation>(std::move(laneTarget), std::move(read), std::nullopt, "dawproject");
}

void TimelineReader::keepID(XmlElement points, const AutomationPtr& lane) {
    const auto pointsID = points.attr("id");
    if (pointsID && !pointsID->empty()) made_.laneIDs[std::string(*pointsID)] = {lane, pointElements(points)};
}

Timeline readTimeline(XmlElement root, const Transport& transport, const Structure& structure, ArchiveMedia& media,
                      Project& song) {
    return TimelineReader(root, transport, structure, media, song).read();
}

}  // namespace trell::DAWprojectReader
