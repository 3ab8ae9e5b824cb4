// MIDI and audio clips: where they play, their notes, and the part of their file they play.
#include "formats/live/read/Clips.h"

#include <fmt/core.h>

#include <cmath>
#include <limits>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "formats/live/format/Elements.h"
#include "formats/live/read/Values.h"

namespace trell::AbletonReader {
namespace {

constexpr double epsilon = 1e-9;
constexpr double shortestClip = 1e-6;
constexpr int mostPasses = 10'000;

// What the quick way below leaves: signs, long digits, exponents and what is no number.
[[gnu::noinline]] int anyRoundedOr(const char* text, int fallback) {
    if (const std::optional<int64_t> whole = parseTerminatedInteger(text)) return boundedWholeOr(*whole, fallback);
    const std::optional<double> number = parseTerminatedDouble(text);
    return number ? wholeOr(roundHalfUp(*number), fallback) : fallback;
}

// Live keeps velocities as fractions, some a hair below the whole number they were set to, though most are whole and
// need no rounding. Read once, whole or not. Inline: three of a note's numbers take it.
[[gnu::always_inline]] inline int roundedOr(const char* text, int fallback) {
    if (!text) return fallback;
    if (ShortDecimal read; shortDecimal(text, read)) {
        if (read.whole()) return read.digits < wholeBound ? static_cast<int>(read.digits) : fallback;
        return wholeOr(roundHalfUp(read.value()), fallback);
    }
    return anyRoundedOr(text, fallback);
}

// A note's attributes, in the order in which Live writes them; older versions leave some out.
constexpr std::string_view noteAttributes[] = {"Time",        "Duration",    "Velocity", "VelocityDeviation",
                                               "OffVelocity", "Probability", "IsEnabled"};

// A note as its key track holds it: its time in the clip's source and its velocity not yet held to its range. Each
// attribute is read into its field as it is found. Always inline in the loop over a key track's notes, which otherwise
// calls it for each.
[[gnu::always_inline]] inline void readNote(XmlElement event, Note& note) {
    // A number read is finite. Those that older versions leave out are held to their range only where they are there.
    event.forEachAttrText(
        noteAttributes, [&](auto index, const char* text) __attribute__((always_inline)) {
            if constexpr (index == 0) note.time = numberOr(text, 0);
            if constexpr (index == 1) note.duration = numberOr(text, 0);
            if constexpr (index == 2) note.velocity = roundedOr(text, 100);
            if constexpr (index == 3) note.velocityRange = std::clamp(roundedOr(text, 0), -127, 127);
            if constexpr (index == 4) note.release = roundedOr(text, 64);
            if constexpr (index == 5) note.chance = std::clamp(numberOr(text, 1), 0.0, 1.0);
            if constexpr (index == 6) note.muted = std::string_view(text) == "false";
        });
}

// The notes of one key track onto the end of `notes`, each made in its place in the list and read there. Gives
// whether their times ascend from `latest` on, told as they come against the time before held at hand, and leaves in
// `latest` the last of them. A call of its own, so that the compiler lays out the loop over the notes by itself and
// keeps what it needs of them at hand.
[[gnu::noinline]] bool readKeyTrack(XmlElement keyTrack, std::vector<Note>& notes, double& latest) {
    const int key = wholeOr(numberOf(keyTrack.value("MidiKey")), 60);
    constexpr std::string_view noteName = "MidiNoteEvent";
    bool ascending = true;
    double before = latest;
    for (XmlElement event = keyTrack.child("Notes").child(noteName); event; event = event.nextSibling(noteName)) {
        Note& note = notes.emplace_back();  // times of 0, made in place
        note.key = key;
        readNote(event, note);
        ascending = ascending && !(note.time < before);
        before = note.time;
    }
    latest = before;
    return ascending;
}

// Into `notes`: in the order of their key tracks, then ascending in time; equal times keep their order. Gives whether
// they are all of one key track.
bool readNotes(XmlElement clip, std::vector<Note>& notes) {
    notes.clear();
    int keyTracks = 0;
    bool inOrder = true;
    double latest = -std::numeric_limits<double>::infinity();
    // Every key track of every `Notes/KeyTracks`, walked along the siblings without a list of them. By hand rather than
    // by `forEachAlong`, which takes some 300 instructions more a clip, splitting the path and calling through a
    // pointer.
    for (XmlElement holder = clip.child("Notes"); holder; holder = holder.nextSibling("Notes")) {
        for (XmlElement list = holder.child("KeyTracks"); list; list = list.nextSibling("KeyTracks")) {
            for (XmlElement keyTrack = list.child("KeyTrack"); keyTrack; keyTrack = keyTrack.nextSibling("KeyTrack")) {
                ++keyTracks;
                inOrder = readKeyTrack(keyTrack, notes, latest) && inOrder;
            }
        }
    }
    if (!inOrder) sortBy(notes, &Note::time);
    return keyTracks <= 1;
}

// A note that a segment plays, from the clip's start, cut at the clip's end. Inline in the loops over the notes.
[[gnu::always_inline]] inline void place(Note& note, const Segment& segment, double length) {
    note.time = segment.at + note.time - segment.from;
    note.duration = std::max(std::min(note.duration, length - note.time), 0.0001);
    note.velocity = std::clamp(note.velocity, 1, 127);
}

// The notes that each segment plays; `raw` sorted by time. The notes of a clip of one segment, nearly every one, are
// placed where they were read and handed over with their room; `raw` gets room as large for the next clip's.
std::vector<Note> placedNotes(std::vector<Note>& raw, const Frame& placed, Budget& budget) {
    const auto played = [&](const Segment& segment) {
        const auto first = std::ranges::lower_bound(raw, segment.from - epsilon, {}, &Note::time);
        return std::ranges::subrange(first,
                                     std::ranges::lower_bound(first, raw.end(), segment.to - epsilon, {}, &Note::time));
    };
    size_t count = 0;
    for (const Segment& segment : placed.segments) {
        const size_t notes = played(segment).size();
        budget.spend(static_cast<double>(notes));
        count += notes;
    }
    if (placed.segments.size() == 1) {
        const Segment& segment = placed.segments.front();
        const auto pass = played(segment);
        raw.erase(pass.end(), raw.end());
        raw.erase(raw.begin(), pass.begin());
        for (Note& note : raw) place(note, segment, placed.length);
        std::vector<Note> notes = std::exchange(raw, {});
        raw.reserve(notes.size());
        // Room left over by a longer clip before is given back.
        if (notes.capacity() > 2 * notes.size()) notes.shrink_to_fit();
        return notes;
    }
    std::vector<Note> notes;
    notes.reserve(count);
    for (const Segment& segment : placed.segments) {
        for (const Note& note : played(segment)) place(notes.emplace_back(note), segment, placed.length);
    }
    return notes;
}

// A clip's warp markers by beat; with fewer than two, a beat lasts as long as at the song's first tempo.
std::vector<WarpMarker> warpMarkers(XmlElement clip, double bpm) {
    std::vector<WarpMarker> markers;
    for (const XmlElement marker : clip.all("WarpMarkers/WarpMarker")) {
        const auto number = [&](std::string_view at) { return parseDouble(marker.attr(at).value_or("")).value_or(0); };
        markers.push_back({number("BeatTime"), number("SecTime")});
    }
    sortBy(markers, &WarpMarker::beat);
    if (markers.size() < 2) markers = {{0, 0}, {1, 60 / bpm}};
    return markers;
}

// A copy of `like` for each segment, placed where the segment plays and cut to its part of the file: through the
// warp markers of a warped clip, at the song's tempo for one that plays at its own speed.
std::vector<AudioClipPtr> audioPieces(const AudioClip& like, const Frame& placed,
                                      const std::optional<std::vector<WarpMarker>>& markers, const TempoMap& tempo,
                                      Budget& budget) {
    std::vector<AudioClipPtr> pieces;
    for (const Segment& segment : placed.segments) {
        budget.spend();
        AudioClipPtr piece = like.copy();
        piece->start = placed.start + segment.at;
        piece->length = segment.to - segment.from;
        if (markers) {
            piece->srcStart = warpedSeconds(*markers, segment.from);
            piece->srcEnd = warpedSeconds(*markers, segment.to);
            piece->followsTempo = true;
            std::vector<WarpMarker> warps{{0, piece->srcStart}};
            for (const WarpMarker& marker : *markers) {
                if (marker.beat > segment.from && marker.beat < segment.to)
                    warps.push_back({marker.beat - segment.from, marker.sec});
            }
            warps.push_back({segment.to - segment.from, *piece->srcEnd});
            piece->warps = std::move(warps);
        } else {
            piece->srcStart = segment.from;
            piece->srcEnd = segment.from + (tempo.b2s(piece->start + piece->length) - tempo.b2s(piece->start));
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

struct Fades {
    double in = 0;  // seconds
    double out = 0;
};

// A warped clip counts its fades in beats, one that plays at its own speed in seconds; either lies within the clip.
Fades fadesOf(XmlElement clip, bool warped, const Frame& placed, const TempoMap& tempo) {
    const auto length = [&](std::string_view path) {
        const double value = clip.dbl(path, 0);
        return std::isfinite(value) && value > 0 ? value : 0.0;
    };
    Fades fades{length("Fades/FadeInLength"), length("Fades/FadeOutLength")};
    if (warped) {
        const double end = placed.start + placed.length;
        fades.in = tempo.b2s(std::min(placed.start + fades.in, end)) - tempo.b2s(placed.start);
        fades.out = tempo.b2s(end) - tempo.b2s(std::max(end - fades.out, placed.start));
    } else {
        const double seconds = tempo.b2s(placed.start + placed.length) - tempo.b2s(placed.start);
        fades.in = std::min(fades.in, seconds);
        fades.out = std::min(fades.out, seconds);
    }
    return fades;
}

LaunchQuantisation launchQuantisation(XmlElement clip) {
    const int code = wholeOr(numberOf(clip.value("LaunchQuantisation")), 0);
    return code >= 0 && code <= static_cast<int>(LaunchQuantisation::thirtySecond)
               ? static_cast<LaunchQuantisation>(code)
               : LaunchQuantisation::song;
}

}  // namespace

Frame frameOf(XmlElement clip, bool inSlot) {
    // Each setting the first child of its name, all found in one pass over the children of the clip and of its loop.
    static constexpr std::string_view placeNames[] = {"CurrentStart", "CurrentEnd", "Loop"};
    static constexpr std::string_view loopNames[] = {"LoopStart", "LoopEnd", "StartRelative", "LoopOn"};
    static constexpr std::string_view valueName[] = {"Value"};
    const auto [currentStart, currentEnd, loop] = clip.firstKids(placeNames);
    const auto loopSettings = loop.firstKids(loopNames);
    const auto valueOf = [](XmlElement setting) { return setting.attrTexts(valueName)[0]; };
    const auto number = [&](XmlElement setting) { return numberOr(valueOf(setting), 0); };
    const double loopStart = number(loopSettings[0]);
    const double loopEnd = number(loopSettings[1]);
    const double relative = number(loopSettings[2]);
    const char* const loopOn = valueOf(loopSettings[3]);
    const bool looped = loopOn && std::string_view(loopOn) == "true";
    if (inSlot) {
        // Looped, the clip plays from its start marker: one inside the loop starts it there, one before the loop
        // start plays what lies between them once and then the loop, and one at or past the loop's end starts it at
        // the loop start.
        const bool leadIn = looped && relative < -epsilon && loopEnd - loopStart > epsilon;
        const double from = looped && !leadIn ? loopStart : loopStart + relative;
        Frame frame{0, std::max(loopEnd - from, 0.0), {{0, from, loopEnd}}};
        if (leadIn) frame.loopStart = -relative;
        if (looped && relative > epsilon && relative < frame.length - epsilon) frame.launchStart = relative;
        return frame;
    }
    const double start = number(currentStart);
    Frame frame{start, number(currentEnd) - start, {}};
    double from = loopStart + relative;
    if (!looped || loopEnd - loopStart <= epsilon) {
        frame.segments.push_back({0, from, from + frame.length});
        return frame;
    }
    if (frame.length - epsilon <= 0) return frame;
    for (double played = 0; played < frame.length - epsilon; from = loopStart) {
        if (std::ssize(frame.segments) == mostPasses) {
            frame.cut = true;
            break;
        }
        double piece = std::min(frame.length - played, loopEnd - from);
        if (piece <= epsilon) {
            from = loopStart;
            piece = std::min(frame.length - played, loopEnd - loopStart);
        }
        frame.segments.push_back({played, from, from + piece});
        played += piece;
    }
    return frame;
}

void ClipReader::midiClip(Track& track, XmlElement clip, std::optional<int> slot,
                          const ControllerTargets& controllers) {
    const bool disabled = clip.boolean("Disabled", false);
    const Frame placed = frameOf(clip, slot.has_value());
    ClipLanes lanes = envelopes_.clipLanes(clip, placed.segments, controllers);
    envelopes_.countClipEnvelopes(clip, lanes.carried);
    if (placed.length <= shortestClip) return;

    const bool oneKey = readNotes(clip, read_);
    std::vector<Note> notes = placedNotes(read_, placed, notes_);
    // The notes of one key track, in time order, stay in order when they are placed in one pass; those of chords laid
    // out by key come in order too.
    const auto byTimeAndKey = [](const Note& a, const Note& b) {
        return std::tie(a.time, a.key) < std::tie(b.time, b.key);
    };
    const bool inOrder = oneKey && placed.segments.size() == 1;
    if (!inOrder && !std::ranges::is_sorted(notes, byTimeAndKey)) std::ranges::stable_sort(notes, byTimeAndKey);

    auto made = std::make_shared<MidiClip>(placed.start, placed.length, std::string(clip.value("Name").value_or("")));
    const Color colour = liveColor(clip);
    if (colour != track.color) made->color = colour;
    made->notes = std::move(notes);
    // A launcher clip keeps its loop switch; an arrangement clip's passes are unrolled.
    made->loop = slot && clip.boolean("Loop/LoopOn", false);
    made->automation = std::move(lanes.lanes);
    made->muted = disabled;
    made->groove = grooveOf(clip);
    if (slot) made->launchQuantisation = launchQuantisation(clip);
    made->launchStart = placed.launchStart;
    made->loopStart = placed.loopStart;
    if (disabled) ++mutedClips_;
    if (placed.cut) {
        song_.warnings.push_back(fmt::format("{}: MIDI clip '{}' loops more than {} times: cut after that many",
                                             track.name, made->name, mostPasses));
    }
    if (slot) {
        track.slots.insert_or_assign(*slot, Clip(made));
    } else {
        track.midiClips.push_back(std::move(made));
    }
}

void ClipReader::missingAudio(const Track& track, XmlElement fileRef, const std::string& clipName) {
    const std::string message = fmt::format("{}: audio file for clip '{}' not found", track.name, clipName);
    song_.warnings.push_back(message);
    std::string what = fileName(Path(std::string(fileRef.value("Path").value_or(""))));
    if (what.empty()) what = fileRef.value("Name").value_or("");
    if (what.empty()) what = clipName;
    Todo::audioMissing(song_, track.name, what, message);
}

void ClipReader::audioClip(Track& track, XmlElement clip, std::optional<int> slot) {
    envelopes_.countClipEnvelopes(clip, {});
    const std::string name(clip.value("Name").value_or(""));
    const bool disabled = clip.boolean("Disabled", false);
    const XmlElement fileRef = clip.child("SampleRef/FileRef");
    const std::optional<Path> file = samples_.resolve(fileRef);
    if (!file) return missingAudio(track, fileRef, name);
    const bool warped = clip.boolean("IsWarped", true);
    Frame placed = frameOf(clip, slot.has_value());
    if (slot && !warped) {
        // An unwarped clip counts its loop points in seconds, a warped one in beats.
        placed.length = tempo_.s2b(placed.length);
        placed.launchStart = tempo_.s2b(placed.launchStart);
        for (Segment& segment : placed.segments) segment.to = segment.from + placed.length;
    }
    if (placed.length <= shortestClip) return;

    AudioClip like(0, 0, *file);
    like.name = name;
    like.gain = clip.dbl("SampleVolume", 1);
    like.muted = disabled;
    like.groove = grooveOf(clip);
    like.edgeFades = clip.boolean("Fade", false);
    like.warpMode =
        lookUp(LiveFormat::warpModes, wholeOr(numberOf(clip.value("WarpMode")), 0)).value_or(WarpMode::beats);
    if (slot) like.launchQuantisation = launchQuantisation(clip);
    if (const double semitones = clip.dbl("PitchCoarse", 0) + clip.dbl("PitchFine", 0) / 100; std::isfinite(semitones))
        like.transpose = semitones;
    if (const Color colour = liveColor(clip); colour != track.color) like.color = colour;
    const std::optional<std::vector<WarpMarker>> markers =
        warped ? std::optional(warpMarkers(clip, firstBPM_)) : std::nullopt;
    std::vector<AudioClipPtr> pieces = audioPieces(like, placed, markers, tempo_, pieces_);
    if (disabled && !pieces.empty()) ++mutedClips_;
    if (placed.cut) {
        song_.warnings.push_back(fmt::format("{}: audio clip '{}' loops more than {} times: cut after that many",
                                             track.name, name, mostPasses));
    }
    if (pieces.size() > 1)
        song_.warnings.push_back(
            fmt::format("{}: looped audio clip '{}' split into {} clips", track.name, name, pieces.size()));
    if (!pieces.empty()) {
        const Fades fades = fadesOf(clip, warped, placed, tempo_);
        pieces.front()->fadeIn = fades.in;
        pieces.back()->fadeOut = fades.out;
    }
    if (slot) {
        pieces.front()->loop = clip.boolean("Loop/LoopOn", false);
        pieces.front()->launchStart = placed.launchStart;
        if (placed.loopStart > 0) {
            // The loop start counts from the start marker, in seconds unwarped and in the clip's beats warped.
            const double at = placed.segments.front().from + placed.loopStart;
            pieces.front()->loopStart = markers ? warpedSeconds(*markers, at) : at;
        }
        track.slots.insert_or_assign(*slot, Clip(pieces.front()));
    } else {
        append(track.audioClips, pieces);
    }
}

std::vector<GroovePtr> ClipReader::readGrooves(XmlElement liveSet) {
    std::vector<GroovePtr> pool;
    Track holder("Grooves", TrackKind::instrument);
    for (const XmlElement element : liveSet.child("GroovePool/Grooves").kids()) {
        const XmlElement clip = element.child("Clip/Value/MidiClip");
        const auto id = element.attr("Id");
        if (!clip || !id) continue;
        midiClip(holder, clip, 0, {});
        const auto pattern = holder.slots.find(0);
        if (pattern == holder.slots.end()) continue;
        auto groove = std::make_shared<Groove>(std::string(element.value("Name").value_or("")));
        groove->pattern = pattern->second.midi();
        holder.slots.clear();
        groove->base = wholeOr(numberOf(element.value("Grid")), groove->base);
        const auto amount = [&](std::string_view name, double fallback) {
            const double value = element.dbl(name, fallback);
            return std::isfinite(value) ? value : fallback;
        };
        groove->quantise = amount("QuantizationAmount", 0);
        groove->timing = amount("TimingAmount", 100);
        groove->random = amount("RandomAmount", 0);
        groove->velocity = amount("VelocityAmount", 0);
        pool.push_back(groove);
        grooves_.insert_or_assign(std::string(*id), groove);
    }
    return pool;
}

GroovePtr ClipReader::grooveOf(XmlElement clip) const {
    const auto id = clip.value("GrooveSettings/GrooveId");
    const auto found = id ? grooves_.find(*id) : grooves_.end();
    return found == grooves_.end() ? nullptr : found->second;
}

}  // namespace trell::AbletonReader
