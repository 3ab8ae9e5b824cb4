/*
 * Turns the model's MIDI and audio clips into the clip elements of a Live set. Both kinds begin
 * with `clipCommon`, which prints the children they share, and then add children of their own
 * kind. MIDI notes are grouped by key, freed of overlaps and printed as text, while note IDs run
 * on across the keys of a clip. For audio, `TrackWriter::audioClip` chooses between a warped clip,
 * measured in beats along cleaned markers, and one at its own speed, measured in file seconds.
 * Settings such as pitch, fades, groove and launch quantisation are set afterwards on elements
 * that already stand with a default, so those steps must follow the building of the clip.
 */
#include "formats/live/write/Clips.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "formats/live/format/Elements.h"
#include "formats/live/write/Parameters.h"
#include "formats/live/write/TrackWriter.h"

namespace trell::AbletonWriter {

// The settings that nothing changes or reads once written are printed; the name, the launch quantisation, the
// envelopes, the groove, the switch and the warping are elements, which the clip's writers set or read.
void clipCommon(XmlElement clip, int id, double time, double curStart, double curEnd, double loopStart, double loopEnd,
                bool loopOn, const std::string& name, int color, bool warped, double startRelative) {
    // `time`, `curStart` and `curEnd` are beats on the timeline. The loop's bounds and
    // `startRelative` are beats in a warped clip but seconds of the file in one that plays at its
    // own speed, so a caller must convert them before the call.
    clip.setAttr("Id", std::to_string(id));
    clip.setAttr("Time", num(time));
    PrintedChildren printed(clip);
    printed.value("LomId", 0);
    printed.value("LomIdView", 0);
    printed.value("CurrentStart", curStart);
    printed.value("CurrentEnd", curEnd);
    printed.open("Loop");
    printed.value("LoopStart", loopStart);
    printed.value("LoopEnd", loopEnd);
    // This is the start marker's distance from the loop start, not from the clip's start. A launch
    // start of 0 with a loop start of 4 gives -4, and `HiddenLoopStart` then becomes 4 - 4 = 0; a
    // launch start of 6 gives 2, and `HiddenLoopStart` stays at 4.
    printed.value("StartRelative", startRelative);
    printed.value("LoopOn", loopOn);
    printed.value("OutMarker", loopEnd);
    // Turned off, the loop gives way to the start marker where that lies before it.
    printed.value("HiddenLoopStart", loopStart + std::min(startRelative, 0.0));
    printed.value("HiddenLoopEnd", loopEnd);
    printed.close();
    printed.add("Name", name);
    printed.value("Annotation", "");
    printed.value("Color", color);
    printed.value("LaunchMode", 0);
    printed.add("LaunchQuantisation", 0);
    timeSignature(printed);
    add(printed.add("Envelopes"), "Envelopes");
    printed.open("ScrollerTimePreserver");
    printed.value("LeftTime", 0);
    printed.value("RightTime", curEnd - curStart);
    printed.close();
    printed.open("TimeSelection");
    printed.value("AnchorTime", 0);
    printed.value("OtherTime", 0);
    printed.close();
    printed.value("Legato", false);
    printed.value("Ram", false);
    add(printed.add("GrooveSettings"), "GrooveId", -1);
    printed.add("Disabled", false);
    printed.value("VelocityAmount", 0);
    printed.open("FollowAction");
    printed.value("FollowTime", 4);
    printed.value("IsLinked", true);
    printed.value("LoopIterations", 1);
    printed.value("FollowActionA", 4);
    printed.value("FollowActionB", 0);
    printed.value("FollowChanceA", 100);
    printed.value("FollowChanceB", 0);
    printed.value("JumpIndexA", 1);
    printed.value("JumpIndexB", 1);
    printed.value("FollowActionEnabled", false);
    printed.close();
    grid(printed, "Grid", true);
    printed.value("FreezeStart", 0);
    printed.value("FreezeEnd", 0);
    printed.add("IsWarped", warped);
    printed.value("TakeId", 0);
    // The flush has to come before the return: `midiClipEl` looks up `Disabled` straight after,
    // `withSound` reads `IsWarped`, and both clip kinds go on to append their own children.
    printed.flush();
}

// The duration is the caller's to give, in frames at the sample's own rate: `audioClipEl` passes
// the file's frame count. The element is returned so that a caller can go on from it.
XmlElement sampleRef(XmlElement parent, const Sample& sample, int64_t duration) {
    const XmlElement ref = add(parent, "SampleRef");
    const XmlElement file = add(ref, "FileRef");
    add(file, "RelativePathType", 1);
    add(file, "RelativePath", sample.rel);
    add(file, "Path", sample.abs);
    add(file, "Type", 2);
    add(file, "LivePackName", "");
    add(file, "LivePackId", "");
    add(file, "OriginalFileSize", sample.size);
    add(file, "OriginalCrc", sample.crc);
    add(ref, "LastModDate", sample.mtime);
    add(ref, "SourceContext");
    add(ref, "SampleUsageHint", 0);
    add(ref, "DefaultDuration", duration);
    add(ref, "DefaultSampleRate", sample.rate);
    return ref;
}

// Expects the notes of a single key and makes them follow one another without overlap. The second
// value counts the notes that were shortened or dropped. For notes at 0 lasting 4, at 0 lasting 1
// and at 2 lasting 1, the short one at 0 is dropped, the long one is cut to 2, the last stays
// whole, and the count is 2.
std::pair<std::vector<KeyedNote>, int> keyNotes(std::vector<Note> notes) {
    std::vector<size_t> order(notes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Among notes that start together the shorter sorts first, so it is the one that loses all its
    // length to its neighbour, and the longest is left to sound. Sorting indices spares moving
    // whole notes about.
    std::ranges::stable_sort(order, [&](size_t a, size_t b) {
        if (notes[a].time != notes[b].time) return notes[a].time < notes[b].time;
        return notes[a].duration < notes[b].duration;
    });
    std::vector<KeyedNote> kept;
    int cut = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const Note& note = notes[order[k]];
        double duration = note.duration;
        if (k + 1 < order.size()) {
            const double next = notes[order[k + 1]].time;
            // Looking at the next note alone is enough, since the order by time makes it the
            // nearest start. The tolerance keeps notes that merely touch, give or take rounding,
            // from counting as overlaps.
            if (next < note.time + note.duration - 1e-9) {
                ++cut;
                duration = next - note.time;
                // Nothing is left of a note whose successor starts with it. It has been counted in
                // `cut` by now, which is why `stackedNotes` works from the number kept instead.
                if (duration <= 1e-9) continue;
            }
        }
        kept.push_back({note, duration});
    }
    return {std::move(kept), cut};
}

namespace {

// Keys outside 0 to 127 join the group at the nearer end, so a note of key 130 can be cut by one
// of key 127. The counting functions and the writer all group through here and therefore agree on
// what overlaps. The map also puts the keys in rising order.
std::map<int, std::vector<Note>> byKey(const std::vector<Note>& notes) {
    std::map<int, std::vector<Note>> keys;
    for (const Note& note : notes) keys[std::clamp(note.key, 0, 127)].push_back(note);
    return keys;
}

// A key's notes as the lines of their `MidiNoteEvent` elements, numbered on from `written`. A set of many notes takes
// a fraction of the time and memory this way that it takes as elements.
std::string noteEvents(const std::vector<KeyedNote>& notes, int& written) {
    std::string lines;
    // A rough size for one event's text, so that the string seldom has to grow; a longer line
    // still fits, at the cost of a reallocation.
    lines.reserve(notes.size() * 160);
    for (const KeyedNote& keyed : notes) {
        if (!lines.empty()) lines += '\n';
        lines += R"(<MidiNoteEvent Time=")";
        appendNum(lines, keyed.note.time);
        lines += R"(" Duration=")";
        // A note with no length, or a negative one, is still written, at 0.0001 beats.
        appendNum(lines, std::max(keyed.duration, 0.0001));
        lines += R"(" Velocity=")";
        // The floor is 1 because MIDI reads a note-on of velocity 0 as a note-off. The release
        // velocity below may be 0.
        appendInt(lines, std::clamp(keyed.note.velocity, 1, 127));
        lines += R"(" VelocityDeviation=")";
        appendInt(lines, std::clamp(keyed.note.velocityRange, -127, 127));
        lines += R"(" OffVelocity=")";
        appendInt(lines, std::clamp(keyed.note.release, 0, 127));
        lines += R"(" Probability=")";
        const double chance = keyed.note.chance;
        // The test for a finite value comes first because `std::clamp` hands NaN back unchanged. A
        // chance that is no number becomes 1, so the note plays each time.
        appendNum(lines, std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 1.0);
        lines += keyed.note.muted ? R"(" IsEnabled="false" NoteId=")" : R"(" IsEnabled="true" NoteId=")";
        // Counting up before writing makes the first ID 1 and leaves `written` at the last ID
        // used, from which the next key's notes go on.
        appendInt(lines, ++written);
        lines += R"(" />)";
    }
    return lines;
}

}  // namespace

// Counts the notes that `midiClipEl` would shorten as well as those it would drop. The groups can
// be moved from, since the map is a temporary that lives until the loop ends.
int overlapCut(const std::vector<Note>& notes) {
    int cut = 0;
    for (auto& [key, group] : byKey(notes)) cut += keyNotes(std::move(group)).second;
    return cut;
}

int stackedNotes(const std::vector<Note>& notes) {
    int left = 0;
    // The group is copied here, not moved: its size is read in the same expression, and a move
    // could empty it first. Three notes of a key of which two are kept add 1.
    for (auto& [key, group] : byKey(notes)) left += static_cast<int>(group.size() - keyNotes(group).first.size());
    return left;
}

// Returns the clip's element and the number of notes written, which is less than `clip.notes`
// holds where stacked notes were dropped. Times and lengths are in beats, and the clip always
// counts as warped.
std::pair<XmlElement, int> midiClipEl(XmlElement parent, int id, double time, double length, const MidiClip& clip,
                                      bool loopOn, int color) {
    const XmlElement element = parent.append("MidiClip");
    // A loop start is taken only strictly inside the clip. With a length of 8, a loop start of 2
    // stands, while 8 or -1 falls back to 0, so the loop cannot come out empty or reversed.
    const double loopStart = loopOn && clip.loopStart > 0 && clip.loopStart < length ? clip.loopStart : 0;
    clipCommon(element, id, time, time, time + length, loopStart, length, loopOn, clip.name, color, true,
               loopOn ? clip.launchStart - loopStart : 0);
    // `clipCommon` has written the switch as false, so only a muted clip needs a change.
    if (clip.muted) element.child("Disabled").setAttr("Value", "true");
    PrintedChildren printed(element);
    printed.value("IsInKey", false);
    printed.open("ScaleInformation");
    printed.value("Root", 0);
    printed.value("Name", 0);
    printed.close();
    printed.open("Notes");
    auto keys = byKey(clip.notes);
    int written = 0;
    if (keys.empty()) {
        printed.empty("KeyTracks");
    } else {
        printed.open("KeyTracks");
        int index = 0;
        for (auto& [key, group] : keys) {
            // The ID merely numbers the key tracks from 0; the pitch itself goes into `MidiKey`,
            // after the notes.
            printed.open("KeyTrack", fmt::format(R"(Id="{}")", index++));
            const std::string notes = noteEvents(keyNotes(std::move(group)).first, written);
            if (notes.empty()) {
                printed.empty("Notes");
            } else {
                printed.open("Notes");
                printed.lines(notes);
                printed.close();
            }
            printed.value("MidiKey", key);
            printed.close();
        }
        printed.close();
    }
    printed.open("PerNoteEventStore");
    printed.empty("EventLists");
    printed.close();
    printed.empty("NoteProbabilityGroups");
    printed.open("ProbabilityGroupIdGenerator");
    printed.value("NextId", 1);
    printed.close();
    printed.open("NoteIdGenerator");
    // The next free ID has to lie past those in use: after three notes, numbered 1 to 3, this is
    // 4. A clip without notes gets 1.
    printed.value("NextId", written + 1);
    printed.close();
    printed.close();
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, int>>{{"BankSelectCoarse", -1},
                                                            {"BankSelectFine", -1},
                                                            {"ProgramChange", -1},
                                                            {"NoteEditorFoldInZoom", -1},
                                                            {"NoteEditorFoldInScroll", 0},
                                                            {"NoteEditorFoldOutZoom", -1},
                                                            {"NoteEditorFoldOutScroll", 0},
                                                            {"NoteEditorFoldScaleZoom", -1},
                                                            {"NoteEditorFoldScaleScroll", 0}})
        printed.value(name, value);
    printed.value("NoteSpellingPreference", 0);
    printed.value("AccidentalSpellingPreference", 3);
    printed.value("PreferFlatRootNote", false);
    grid(printed, "ExpressionGrid", false);
    printed.flush();
    return {element, written};
}

// Writes the values as they come, so the caller must have settled the units, the loop and the
// markers. `sample` is a file already placed, and its whole frame count becomes the reference's
// default duration.
XmlElement audioClipEl(XmlElement parent, int id, double time, double length, const std::string& name, int color,
                       bool warped, double loopStart, double loopEnd, bool loopOn, double startRelative,
                       const std::vector<WarpMarker>& markers, const Sample& sample, double gain) {
    const XmlElement clip = parent.append("AudioClip");
    clipCommon(clip, id, time, time, time + length, loopStart, loopEnd, loopOn, name, color, warped, startRelative);
    sampleRef(clip, sample, sample.frames);
    const XmlElement onsets = add(clip, "Onsets");
    add(onsets, "UserOnsets");
    add(onsets, "HasUserOnsets", false);
    // These are starting values. `TrackWriter::audioClip` replaces `WarpMode` in a warped clip
    // when the clip's mode is in the table of warp modes.
    for (const auto& [setting, value] : std::initializer_list<std::pair<const char*, int>>{{"WarpMode", 0},
                                                                                           {"GranularityTones", 30},
                                                                                           {"GranularityTexture", 65},
                                                                                           {"FluctuationTexture", 25},
                                                                                           {"TransientResolution", 6},
                                                                                           {"TransientLoopMode", 2},
                                                                                           {"TransientEnvelope", 100},
                                                                                           {"ComplexProFormants", 100},
                                                                                           {"ComplexProEnvelope", 128}})
        add(clip, setting, value);
    add(clip, "Sync", true);
    add(clip, "HiQ", true);
    add(clip, "Fade", false);
    // The lengths here, the `Fade` switch above and the two pitch values below hold places for
    // `withSound`, which sets them once the element exists.
    const XmlElement fades = add(clip, "Fades");
    add(fades, "FadeInLength", 0);
    add(fades, "FadeOutLength", 0);
    add(fades, "ClipFadesAreInitialized", true);
    add(fades, "CrossfadeInState", 0);
    add(fades, "FadeInCurveSkew", 0);
    add(fades, "FadeInCurveSlope", 0);
    add(fades, "FadeOutCurveSkew", 0);
    add(fades, "FadeOutCurveSlope", 0);
    add(fades, "IsDefaultFadeIn", false);
    add(fades, "IsDefaultFadeOut", false);
    add(clip, "PitchCoarse", 0);
    add(clip, "PitchFine", 0);
    // Written as a comparison that NaN fails, so that a gain which is no number becomes 0 just as
    // a negative one does.
    add(clip, "SampleVolume", gain >= 0 ? gain : 0.0);
    const XmlElement list = add(clip, "WarpMarkers");
    for (size_t i = 0; i < markers.size(); ++i)
        add(list, "WarpMarker", std::nullopt,
            {{"Id", std::to_string(i)}, {"SecTime", num(markers[i].sec)}, {"BeatTime", num(markers[i].beat)}});
    add(clip, "SavedWarpMarkersForStretched");
    add(clip, "MarkersGenerated", false);
    add(clip, "IsSongTempoLeader", false);
    return clip;
}

// Returns markers that rise strictly in both beat and file position, with the stretch before the
// file's start cut away. The result may hold fewer than two markers, or none for an empty input,
// so callers that need a slope must check.
std::vector<WarpMarker> cleanMarkers(std::vector<WarpMarker> markers) {
    std::ranges::stable_sort(markers, [](const WarpMarker& a, const WarpMarker& b) {
        return a.beat != b.beat ? a.beat < b.beat : a.sec < b.sec;
    });
    std::vector<WarpMarker> kept;
    for (const WarpMarker& marker : markers) {
        // Each marker is measured against the last one kept, not the last one seen. With seconds
        // 0, 5, 3 at beats 0, 1, 2, the third is dropped, since time would run backwards. Strict
        // growth also keeps the division further down from meeting a zero.
        if (kept.empty() || (marker.beat > kept.back().beat + 1e-9 && marker.sec > kept.back().sec + 1e-9))
            kept.push_back(marker);
    }
    // Markers before the file's start give way to a single one at second 0, placed on the line
    // between its neighbours. From beat 0 at -1 s and beat 4 at 1 s comes beat 0 + 1 * 4 / 2 = 2
    // at 0 s, followed by beat 4. If all markers are negative, they stay as they are.
    if (kept.size() > 1 && kept.front().sec < 0) {
        const auto found = std::ranges::find_if(kept, [](const WarpMarker& m) { return m.sec >= 0; });
        if (found != kept.end() && found != kept.begin()) {
            std::vector<WarpMarker> rest(found, kept.end());
            // A marker that already sits at the file's start serves as the first one; adding
            // another would put two at the same place.
            if (found->sec > 1e-9) {
                const WarpMarker& before = *(found - 1);
                const double beat =
                    before.beat + (0 - before.sec) * (found->beat - before.beat) / (found->sec - before.sec);
                rest.insert(rest.begin(), {beat, 0});
            }
            return rest;
        }
    }
    return kept;
}

namespace {

// The clip's transposition and fades, which a warped clip counts in beats and one that plays at its own speed in
// seconds.
XmlElement withSound(XmlElement element, const AudioClip& clip, const TempoMap& tempo, double start, double length) {
    // The transposition is split into the nearest semitone and the cents that remain: 2.7 becomes
    // 3 and -30. Rounding to the nearest keeps the cents within 50 either way.
    const double transpose = std::isfinite(clip.transpose) ? std::clamp(clip.transpose, -48.0, 48.0) : 0;
    const double coarse = roundHalfAway(transpose);
    sv(element, "PitchCoarse", toInteger<int>(coarse));
    sv(element, "PitchFine", std::clamp((transpose - coarse) * 100, -50.0, 50.0));
    const auto seconds = [](double fade) { return std::isfinite(fade) && fade > 0 ? fade : 0.0; };
    double in = seconds(clip.fadeIn);
    double out = seconds(clip.fadeOut);
    const double end = start + length;
    // The element itself tells which unit applies, as `clipCommon` wrote it. A fade's beats depend
    // on the tempo where it lies, so its far end is converted rather than its length: at a steady
    // 120 BPM, 1 s from beat 8 ends at beat 10 and gives 2. The clip's end limits it.
    if (element.boolean("IsWarped", true)) {
        in = std::min(tempo.s2b(tempo.b2s(start) + in), end) - start;
        // The fade-out is measured backwards from the clip's end in the same way, and goes no
        // further back than its start.
        out = end - std::max(tempo.s2b(tempo.b2s(end) - out), start);
    } else {
        // The clip's time on the timeline is the most that either fade can take.
        const double span = tempo.b2s(end) - tempo.b2s(start);
        in = std::min(in, span);
        out = std::min(out, span);
    }
    sv(element, "Fades/FadeInLength", in);
    sv(element, "Fades/FadeOutLength", out);
    sv(element, "Fade", clip.edgeFades);
    return element;
}

}  // namespace

// Must run on a finished clip, since it overwrites what `clipCommon` wrote. Without a groove, or
// with one that has no ID in `grooveIds`, the -1 stays; without a launch quantisation, the 0 does.
void clipSettings(XmlElement clip, const GroovePtr& groove, std::optional<LaunchQuantisation> launch,
                  const std::map<Serial, int>& grooveIds) {
    if (const auto id = groove ? findValue(grooveIds, groove->serial()) : nullptr)
        sv(clip, "GrooveSettings/GrooveId", *id);
    if (launch) sv(clip, "LaunchQuantisation", static_cast<int>(*launch));
}

// Returns an empty element when the clip is left out, either because its file cannot be read or
// because nothing remains after a silent lead-in, so the caller must test the result. `start` and
// `length` are beats.
XmlElement TrackWriter::audioClip(XmlElement parent, const AudioClip& clip, int id, double start, double length,
                                  bool loopOn, int color, SetShared& shared) {
    Project& song = shared.song;
    // A file that has been placed before is not examined again, so many clips of one file cost a
    // single check.
    if (const auto why = shared.samples.placed(clip.file) ? std::nullopt : SampleFolder::unreadableAudio(clip.file)) {
        song.lost.push_back(fmt::format("audio clip '{}' left out: {}", clip.name, *why));
        return {};
    }
    const Sample placed = shared.samples.place(clip.file);
    const double firstTempo = song.tempo.empty() ? defaultBPM : song.tempo.front().bpm;
    // Whether this holds a value decides the clip's kind from here on: with markers it is warped,
    // without them it plays at its own speed.
    std::optional<std::vector<WarpMarker>> markers;
    if (clip.warps && clip.warps->size() >= 2) {
        markers = cleanMarkers(*clip.warps);
    } else if ((clip.warps && clip.warps->size() == 1) || clip.followsTempo) {
        // With fewer than two markers of its own, the clip is stretched evenly from `srcStart` to
        // the source's end. That end is the one given, else the file's duration, else as many
        // seconds as the clip's length takes from the start of the tempo map. A clip of 8 beats
        // over 4 s thus runs at 120 BPM.
        const double end = clip.srcEnd           ? *clip.srcEnd
                           : placed.duration > 0 ? placed.duration
                                                 : clip.srcStart + tempo_.b2s(clip.length);
        markers = cleanMarkers({{0, clip.srcStart}, {clip.length, end}});
    }
    if (markers) {
        // Cleaning can leave a single marker, for instance when the source ends where it starts.
        // One beat at the song's first tempo then stands in: at 120 BPM, beat 0 at `s` and beat 1
        // at `s` + 0.5.
        if (markers->size() < 2) {
            const double s = std::max(clip.srcStart, 0.0);
            markers = std::vector<WarpMarker>{{0, s}, {1, s + 60 / firstTempo}};
        }
        double loopStart = 0;
        // The model gives the loop start in file seconds, but a warped clip needs beats, so it is
        // looked up along the markers and dropped if it falls outside the clip.
        if (loopOn && clip.loopStart && *clip.loopStart > clip.srcStart) {
            const double beat = warpedBeat(*markers, *clip.loopStart);
            if (beat > 0 && beat < length) loopStart = beat;
        }
        const XmlElement element =
            withSound(audioClipEl(parent, id, start, length, clip.name, color, true, loopStart, length, loopOn,
                                  loopOn ? clip.launchStart - loopStart : 0, *markers, placed, clip.gain),
                      clip, tempo_, start, length);
        for (const auto& [code, mode] : LiveFormat::warpModes) {
            if (mode == clip.warpMode) sv(element, "WarpMode", code);
        }
        return element;
    }
    double t = clip.srcStart;
    // A negative source start means silence before the file begins. The clip is moved to where the
    // sound starts, and its end stays put: with -0.5 s at 120 BPM, a clip at beat 8 lasting 4
    // becomes one at beat 9 lasting 3.
    if (t < 0) {
        const double lead = tempo_.s2b(tempo_.b2s(start) - t) - start;
        song.warnings.push_back(fmt::format("audio clip '{}': silent lead-in of {:.3f}s dropped", clip.name, -t));
        length -= lead;
        // A clip that lies wholly within that silence has nothing to play.
        if (length <= 1e-6) return {};
        start += lead;
        t = 0;
    }
    // Taken after the shift, so that it covers just the part that is written.
    const double seconds = tempo_.b2s(start + length) - tempo_.b2s(start);
    // Played at its own speed, its loop and its start count in seconds.
    const double loopStart =
        loopOn && clip.loopStart && *clip.loopStart > t && *clip.loopStart < t + seconds ? *clip.loopStart : t;
    // The launch start is turned from beats into seconds and then measured from the loop start. At
    // 120 BPM, a launch start of 2 beats is 1 s; with `t` at 0.5 and the loop at 1.5, the result
    // is 1 - 1 = 0.
    const double startRelative =
        loopOn ? tempo_.b2s(start + clip.launchStart) - tempo_.b2s(start) - (loopStart - t) : 0;
    // The markers are given as beat and second, and span one beat at the song's first tempo,
    // though the clip is not warped. `withSound` gets the shifted start and length, so its fades
    // are limited by what is left of the clip.
    return withSound(audioClipEl(parent, id, start, length, clip.name, color, false, loopStart, t + seconds, loopOn,
                                 startRelative, {{0, 0}, {1, 60 / firstTempo}}, placed, clip.gain),
                     clip, tempo_, start, length);
}

}  // namespace trell::AbletonWriter
