/*
 * Turns the document's lanes, clips and launcher slots into clips of the song. `walk` goes down
 * the arrangement's lanes and `readScenes` through the slots; both hand their clips to `clip`,
 * which settles a clip's facts and passes its content on as notes, audio, video or nested clips,
 * the last of which come back to `clip`. Loops are cut and unrolled in the content's own unit, and
 * only then turned into beats. The track ids in `structure_` must be complete beforehand, as clips
 * find their tracks there. Losses, warnings and the count of unrolled repeats add up over the
 * whole reading.
 */
#include "formats/dawproject/read/Timeline.h"

#include <fmt/core.h>

#include <algorithm>
#include <functional>

#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "formats/dawproject/read/TimelineReader.h"
#include "formats/dawproject/read/Values.h"

namespace trell::DAWprojectReader {

namespace {

// Empty both for a missing attribute and for one that is no number, so a caller can tell "not
// given" from 0.
std::optional<double> attrNumber(XmlElement element, std::string_view name) {
    const auto text = element.attr(name);
    return text ? parseDouble(*text) : std::nullopt;
}

// A note's attributes, read in one pass over them.
constexpr std::string_view noteAttributes[] = {"time", "duration", "key", "vel", "channel", "rel"};

double numberOr(const std::optional<std::string_view>& text, double fallback) {
    return text ? parseDouble(trimmedView(*text)).value_or(fallback) : fallback;
}

// The clip shows its content from the play start for its length: notes before or after that do not sound.
std::vector<RawNote> shown(const std::vector<RawNote>& raw, double length, double playStart) {
    std::vector<RawNote> notes;
    for (RawNote note : raw) {
        note.time -= playStart;
        // A note that begins before the play start is dropped whole, even if it would ring on past
        // it. With play start 2 and length 4, a note at 5 lasting 3 becomes one at 3 lasting 1.
        if (note.time < -1e-9 || note.time >= length - 1e-9) continue;
        note.duration = std::min(length - note.time, note.duration);
        notes.push_back(note);
    }
    return notes;
}

// The note's time and end through `convert`, which keeps time in order. A length below 0 is damage, kept as it stands.
template <class Convert>
void inUnit(RawNote& note, Convert convert) {
    // Converts both ends and takes the length between them, because under a changing tempo a
    // length depends on where it lies: with 120 BPM up to beat 4 and 60 after it, two beats from
    // beat 3 last 1.5 seconds.
    const double time = convert(note.time);
    if (note.duration >= 0) note.duration = convert(note.time + note.duration) - time;
    note.time = time;
}

// How long the clip shows its content, in the content's unit: its duration, else to its play stop, else to its last
// note's end. A looped launcher clip that starts inside its loop holds the whole loop and starts at its start there;
// one that starts before its loop holds what it plays from there to the loop's end.
double contentLength(const ClipFacts& facts, const ContentClock& clock, const std::vector<RawNote>& raw) {
    // The two loop cases come before the duration, which would otherwise cut or stretch what the
    // clip holds. Both read `facts.loop` unchecked and so count on a positive start or lead-in
    // meaning that there is a loop.
    if (facts.launchStart() > 0) return facts.loop->second - facts.loop->first;
    if (facts.leadIn() > 0) return facts.loop->second - facts.playStart;
    if (facts.duration) return clock.contentLength(*facts.duration);
    if (facts.playStop) return *facts.playStop - facts.playStart;
    // A clip with no notes to measure is taken to end at 4 in its content. With notes that end at
    // 6 and a play start of 2, the length is 4.
    double last = raw.empty() ? 4 : 0;
    for (const RawNote& note : raw) last = std::max(last, note.time + note.duration);
    return last - facts.playStart;
}

// The model's note, its velocities from 0..1 to MIDI's range.
Note modelNote(const RawNote& note) {
    // A velocity of 0.8 gives 101.6 and so 102; a release of 0.5 gives 63.5 and so 64. Velocity
    // stops at 1 because a MIDI note-on with velocity 0 means note-off, while release may be 0.
    return {.time = note.time,
            // A length below 0 is damage, which the reading of the song as a whole counts.
            .duration = note.duration < 0 ? note.duration : std::max(note.duration, 0.0001),
            .key = note.key,
            .velocity = static_cast<int>(std::clamp(roundHalfAway(note.vel * 127), 1.0, 127.0)),
            .channel = note.channel,
            .release = static_cast<int>(std::clamp(roundHalfAway(note.rel * 127), 0.0, 127.0))};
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

void TimelineReader::walk(XmlElement lanes, std::optional<std::string> track, std::string unit, bool points,
                          int depth) {
    checkLimit(depth, Limits::nestingDepth, "levels of nested lanes");
    // What a lane names itself wins over what it inherits. Both are copies, so the change reaches
    // the lanes inside this one but not its siblings.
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
            // A slot on an unknown track counts as a loss only if it holds a clip; an empty one
            // loses nothing.
            if (track == structure_.trackById.end()) {
                if (clipElement) ++made_.losses.unknownTrackSlots;
                continue;
            }
            // Noted before the test for a clip, since an empty slot can lack its stop button too.
            if (slot.attr("hasStop") == "false") track->second->slotsWithoutStop.insert(index);
            if (!clipElement) continue;
            clip(clipElement, {.trackID = track->first, .slot = std::pair(track->second, index)});
        }
        ++index;
    }
}

void TimelineReader::clip(XmlElement element, const ClipContext& context) {
    // Content taken by reference can lead back to a clip around this one, so the depth also bounds
    // such a circle.
    checkLimit(context.depth, Limits::nestingDepth, "levels of nested clips");
    const std::optional<ClipFacts> facts = clipFacts(element, context);
    if (!facts) return;
    std::vector<XmlElement> content = clipContent(element.kids());
    if (content.empty() && element.attr("reference")) content = referencedContent(element, facts->label());
    MidiClipPtr made;
    const auto isPoints = [](const XmlElement& e) { return e.name() == "Points"; };
    // Expression lanes with no notes beside them still need a clip to belong to, so an empty
    // element is read as notes: it yields a clip with the right place and length and no notes in
    // it.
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
            // Audio in a nested clip that names no fade of its own takes the fades of the clip
            // around it, and only at the ends that are still the outer clip's own ends. One fade
            // attribute on the inner clip is enough to turn this off.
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
    // A second round, because `Points` may stand before the `Notes` they belong to. `made` is null
    // here if no notes clip came about, as on an unknown track.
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
    // Counted where the muting begins: a disabled clip with three clips inside adds one, not four.
    if (disabled && !context.parentMuted) ++made_.losses.mutedClips;
    const bool seconds = context.unit == "seconds";
    const double t = context.offset + numberAt(element, "time", 0);
    facts.start = seconds ? transport_.tempo.s2b(t) : t;
    if (const auto duration = attrNumber(element, "duration")) {
        // Taken between the two converted ends, since the same number of seconds covers more or
        // fewer beats as the tempo changes.
        facts.duration = seconds ? transport_.tempo.s2b(t + *duration) - facts.start : *duration;
    }
    facts.contentUnit = element.attr("contentTimeUnit").value_or("beats");
    facts.playStart = numberAt(element, "playStart", 0);
    facts.playStop = attrNumber(element, "playStop");
    // A clip from 2 to 12 with play start 0, inside a window from 4 to 8, comes out at 4 with
    // length 4 and, for content in beats, play start 2. The play start moves along in the
    // content's unit, so the content stays where it was in time.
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
    // A loop is kept only if it ends after it starts, which the division in `loopPasses` relies
    // on. A launcher clip without one of its own takes over the enclosing clip's.
    if (loopEnd > loopStart) {
        facts.loop = std::pair(loopStart, loopEnd);
    } else if (context.slot) {
        facts.loop = context.parentLoop;
        // The enclosing clip counts its loop in the times of its own content, in which this clip's content begins at
        // its time with its play start.
        if (facts.loop && context.parentEl && facts.contentUnit == context.unit) {
            // With the clip at 4, a play start of 1 and an enclosing loop from 4 to 8, the shift
            // is -3 and the loop becomes 1 to 5.
            const double shift = numberAt(element, "playStart", 0) - numberAt(element, "time", 0);
            facts.loop = std::pair(facts.loop->first + shift, facts.loop->second + shift);
        }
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
    // Unwraps a lone `Lanes` that holds notes, or nothing but points, so that `clip` meets those
    // parts directly. Other `Lanes` stay whole, and `clip` reads them as containers of nested
    // clips. The second test looks at what the first one left.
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
            // Built once, at the first reference; where an id occurs twice, the first element in
            // the document keeps it.
            if (const auto id = each.attr("id")) byID_->try_emplace(std::string(*id), each);
        }
    }
    // Callers have to make sure that the attribute is there, as `clip` does.
    const std::string_view id = *element.attr("reference");
    const auto found = byID_->find(id);
    if (found == byID_->end() || found->second == element) {
        song_.warnings.push_back(fmt::format("{}: the content it names ({}) is not in the document", label, id));
        return {};
    }
    const XmlElement timeline = found->second;
    // A clip named by reference lends only what is inside it; its own time, length and loop are
    // not used. Anything else named is the content itself.
    return clipContent(timeline.name() == "Clip" ? timeline.kids() : std::vector<XmlElement>{timeline});
}

void TimelineReader::video(XmlElement element) {
    ++made_.losses.videoClips;
    const std::string path(element.child("File").attr("path").value_or(""));
    if (!path.empty()) made_.losses.videoFiles.insert(fileName(Path(path)));
}

std::vector<RawNote> TimelineReader::rawNotes(XmlElement notesElement, const ContentClock& clock, bool inSeconds) {
    std::vector<RawNote> raw;
    for (XmlElement note = notesElement.child("Note"); note; note = note.nextSibling("Note")) {
        std::optional<std::string_view> found[std::size(noteAttributes)];
        // Values land in `found` in the order of `noteAttributes`, so the indices below have to
        // follow any change to that list.
        note.attrs(noteAttributes, found);
        RawNote& read = raw.emplace_back(RawNote{.time = numberOr(found[0], 0),
                                                 .duration = numberOr(found[1], 0),
                                                 .key = truncated(numberOr(found[2], 0)),
                                                 .vel = numberOr(found[3], 0.8),
                                                 .channel = truncated(numberOr(found[4], 0)),
                                                 .rel = numberOr(found[5], 0.5)});
        inUnit(read, [&](double time) { return clock.inContentUnit(time, inSeconds); });
        made_.losses.expressiveNotes += note.child("Points") || note.child("Lanes");
    }
    return raw;
}

MidiClipPtr TimelineReader::notesClip(XmlElement notesElement, const ClipFacts& facts) {
    // The null return tells `clip` that its point lanes have no notes clip to go to.
    if (!facts.track) {
        song_.warnings.push_back("notes on an unknown track skipped");
        return nullptr;
    }
    const ContentClock clock(transport_.tempo, facts);
    const bool notesInSeconds = notesElement.attr("timeUnit").value_or(facts.contentUnit) == "seconds";
    const std::vector<RawNote> raw = rawNotes(notesElement, clock, notesInSeconds);
    // A launch start moves the shown part back to the loop's start. With a loop from 2 to 6, play
    // start 3 and launch start 1, the part begins at 2 and is 4 long, so a note at 2 is kept, at
    // 0.
    const double launchStart = facts.launchStart();
    const double length = contentLength(facts, clock, raw);
    std::vector<RawNote> notes;
    if (facts.unrolls()) {
        notes = unrolled(raw, length, facts.playStart, *facts.loop);
    } else {
        notes = shown(raw, length, facts.playStart - launchStart);
    }
    // Only now into beats: the cutting and unrolling above compare note times with the play start
    // and the loop, which are in the content's unit.
    for (RawNote& note : notes) inUnit(note, [&](double time) { return clock.clipBeats(time); });
    std::ranges::sort(notes);
    const double leadIn = facts.leadIn();
    // A launcher clip has no place on the timeline and starts at 0. With a lead-in the clip holds
    // everything up to the loop's end, so its length comes from the content and not from the
    // stated duration.
    auto midi = std::make_shared<MidiClip>(facts.slot ? 0 : facts.start,
                                           facts.duration && leadIn <= 0 ? *facts.duration : clock.clipBeats(length),
                                           facts.name);
    midi->color = facts.color;
    midi->loop = facts.slot && facts.loop;
    midi->launchStart = launchStart;
    midi->loopStart = clock.clipBeats(leadIn);
    midi->muted = facts.muted;
    midi->notes.reserve(notes.size());
    for (const RawNote& note : notes) midi->notes.push_back(modelNote(note));
    if (facts.slot) {
        putInSlot(*facts.slot, Clip(midi));
    } else {
        facts.track->midiClips.push_back(midi);
    }
    return midi;
}

// Splits the shown length into stretches that play without a jump. For length 10, play start 2 and
// a loop from 0 to 4 these are 2 long from 2, then 4 from 0 and 4 from 0, at 0, 2 and 6. A length
// of 0 gives none.
std::vector<LoopPass> TimelineReader::loopPasses(double length, double playStart, std::pair<double, double> loop) {
    std::vector<LoopPass> passes;
    if (length - 1e-9 <= 0) return passes;
    const auto [loopStart, loopEnd] = loop;
    // Playback that starts at or past the loop's end enters the loop where it would have come round to.
    double sum = 0, from = playStart;
    // With a loop from 0 to 4, a play start of 9 enters at 1.
    if (from >= loopEnd - 1e-9) from = loopStart + std::fmod(from - loopStart, loopEnd - loopStart);
    while (true) {
        const double segment = std::min(length - sum, loopEnd - from);
        if (segment <= 1e-9) break;
        // The count runs on over the loops of the whole document and is tested before the pass is
        // added, so a tiny loop in a long clip meets the limit before the list grows past it.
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
                // In a pass that lies at 2 and plays from 0 to 4, a note at 3 lasting 4 lands at 5
                // and is cut to 1.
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
    // A clip that does not repeat is read once as it stands; so is one that repeats for an unknown
    // length, but with a warning.
    const std::optional<double> length =
        facts.repeats(transport_.tempo) ? facts.shownLength(transport_.tempo) : std::nullopt;
    if (!length) {
        if (facts.repeats(transport_.tempo))
            song_.warnings.push_back(fmt::format("{}: {} of unknown length played once", facts.label(), what));
        read(facts);
        return;
    }
    const std::vector<LoopPass> passes = loopPasses(*length, facts.playStart, *facts.loop);
    // For content in seconds the passes are laid out in seconds from the clip's start and each end
    // is converted by itself, so passes of equal seconds may differ in beats.
    const double startSecond = transport_.tempo.b2s(facts.start);
    for (size_t i = 0; i < passes.size(); ++i) {
        const LoopPass& pass = passes[i];
        ClipFacts each = facts;
        // Each pass goes on as a plain clip; with the loop still set, what reads it could repeat
        // it again.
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
        // Of three passes, the first fades in, the last fades out and the middle one does neither.
        each.fadesIn = facts.fadesIn && i == 0;
        each.fadesOut = facts.fadesOut && i + 1 == passes.size();
        read(each);
    }
}

void TimelineReader::putInSlot(const std::pair<TrackPtr, int>& slot, Clip clip) {
    // A slot holds one clip: the later one replaces the earlier, which is counted as hidden.
    if (slot.first->slots.contains(slot.second)) ++made_.losses.hiddenSlotClips;
    slot.first->slots.insert_or_assign(slot.second, std::move(clip));
}

void TimelineReader::nestedClips(XmlElement part, const ClipFacts& facts, const ClipContext& context) {
    std::vector<XmlElement> nested;
    nestedClipsOf(part, nested);
    // The content's play start lies at the clip's start, in the content's unit.
    const bool seconds = facts.contentUnit == "seconds";
    // A clip at 8 with play start 2 has its content's zero at 6, so an inner clip at time 3 begins
    // at 9. `origin` stays in the content's unit and goes on as the offset that `clipFacts` adds
    // before converting.
    const double origin = (seconds ? transport_.tempo.b2s(facts.start) : facts.start) - facts.playStart;
    for (const XmlElement& inner : nested) {
        const double time = origin + numberAt(inner, "time", 0);
        // A clip of unknown length still plays only within the clips around it.
        std::optional<std::pair<double, double>> window = context.window;
        if (facts.duration) {
            const double start = seconds ? transport_.tempo.s2b(time) : time;
            // Catches inner clips without a duration as well, which the window test in `clipFacts`
            // passes over.
            if (start >= facts.start + *facts.duration - 1e-9) continue;
            window = std::pair(facts.start, facts.start + *facts.duration);
        }
        clip(inner, {.trackID = context.trackID,
                     .unit = facts.contentUnit,
                     .offset = origin,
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

Timeline readTimeline(XmlElement root, const Transport& transport, const Structure& structure, ArchiveMedia& media,
                      Project& song) {
    return TimelineReader(root, transport, structure, media, song).read();
}

}  // namespace trell::DAWprojectReader
