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

void clipCommon(XmlElement clip, int id, double time, double curStart, double curEnd, double loopStart, double loopEnd,
                bool loopOn, const std::string& name, int color, bool warped) {
    clip.setAttr("Id", std::to_string(id));
    clip.setAttr("Time", num(time));
    add(clip, "LomId", 0);
    add(clip, "LomIdView", 0);
    add(clip, "CurrentStart", curStart);
    add(clip, "CurrentEnd", curEnd);
    const XmlElement loop = add(clip, "Loop");
    add(loop, "LoopStart", loopStart);
    add(loop, "LoopEnd", loopEnd);
    add(loop, "StartRelative", 0);
    add(loop, "LoopOn", loopOn);
    add(loop, "OutMarker", loopEnd);
    add(loop, "HiddenLoopStart", loopStart);
    add(loop, "HiddenLoopEnd", loopEnd);
    add(clip, "Name", name);
    add(clip, "Annotation", "");
    add(clip, "Color", color);
    add(clip, "LaunchMode", 0);
    add(clip, "LaunchQuantisation", 0);
    timeSignature(clip);
    add(add(clip, "Envelopes"), "Envelopes");
    const XmlElement scroller = add(clip, "ScrollerTimePreserver");
    add(scroller, "LeftTime", 0);
    add(scroller, "RightTime", curEnd - curStart);
    const XmlElement selection = add(clip, "TimeSelection");
    add(selection, "AnchorTime", 0);
    add(selection, "OtherTime", 0);
    add(clip, "Legato", false);
    add(clip, "Ram", false);
    add(add(clip, "GrooveSettings"), "GrooveId", -1);
    add(clip, "Disabled", false);
    add(clip, "VelocityAmount", 0);
    const XmlElement follow = add(clip, "FollowAction");
    add(follow, "FollowTime", 4);
    add(follow, "IsLinked", true);
    add(follow, "LoopIterations", 1);
    add(follow, "FollowActionA", 4);
    add(follow, "FollowActionB", 0);
    add(follow, "FollowChanceA", 100);
    add(follow, "FollowChanceB", 0);
    add(follow, "JumpIndexA", 1);
    add(follow, "JumpIndexB", 1);
    add(follow, "FollowActionEnabled", false);
    grid(clip, "Grid", true);
    add(clip, "FreezeStart", 0);
    add(clip, "FreezeEnd", 0);
    add(clip, "IsWarped", warped);
    add(clip, "TakeId", 0);
}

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

std::pair<std::vector<KeyedNote>, int> keyNotes(std::vector<Note> notes) {
    std::vector<size_t> order(notes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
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
            if (next < note.time + note.duration - 1e-9) {
                ++cut;
                duration = next - note.time;
                if (duration <= 1e-9) continue;
            }
        }
        kept.push_back({note, duration});
    }
    return {std::move(kept), cut};
}

namespace {

std::map<int, std::vector<Note>> byKey(const std::vector<Note>& notes) {
    std::map<int, std::vector<Note>> keys;
    for (const Note& note : notes) keys[std::clamp(note.key, 0, 127)].push_back(note);
    return keys;
}

// A key's notes as the lines of their `MidiNoteEvent` elements, numbered on from `written`. A set of many notes takes
// a fraction of the time and memory this way that it takes as elements.
std::string noteEvents(const std::vector<KeyedNote>& notes, int& written) {
    std::string lines;
    lines.reserve(notes.size() * 160);
    for (const KeyedNote& keyed : notes) {
        if (!lines.empty()) lines += '\n';
        lines += R"(<MidiNoteEvent Time=")";
        appendNum(lines, keyed.note.time);
        lines += R"(" Duration=")";
        appendNum(lines, std::max(keyed.duration, 0.0001));
        lines += R"(" Velocity=")";
        appendInt(lines, std::clamp(keyed.note.velocity, 1, 127));
        lines += R"(" VelocityDeviation=")";
        appendInt(lines, std::clamp(keyed.note.velocityRange, -127, 127));
        lines += R"(" OffVelocity=")";
        appendInt(lines, std::clamp(keyed.note.release, 0, 127));
        lines += R"(" Probability=")";
        const double chance = keyed.note.chance;
        appendNum(lines, std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 1.0);
        lines += keyed.note.muted ? R"(" IsEnabled="false" NoteId=")" : R"(" IsEnabled="true" NoteId=")";
        appendInt(lines, ++written);
        lines += R"(" />)";
    }
    return lines;
}

}  // namespace

int overlapCut(const std::vector<Note>& notes) {
    int cut = 0;
    for (auto& [key, group] : byKey(notes)) cut += keyNotes(std::move(group)).second;
    return cut;
}

int stackedNotes(const std::vector<Note>& notes) {
    int left = 0;
    for (auto& [key, group] : byKey(notes)) left += static_cast<int>(group.size() - keyNotes(group).first.size());
    return left;
}

std::pair<XmlElement, int> midiClipEl(XmlElement parent, int id, double time, double length, const MidiClip& clip,
                                      bool loopOn, int color) {
    const XmlElement element = parent.append("MidiClip");
    clipCommon(element, id, time, time, time + length, 0, length, loopOn, clip.name, color, true);
    if (clip.muted) element.child("Disabled").setAttr("Value", "true");
    add(element, "IsInKey", false);
    const XmlElement scale = add(element, "ScaleInformation");
    add(scale, "Root", 0);
    add(scale, "Name", 0);
    const XmlElement notesElement = add(element, "Notes");
    const XmlElement keyTracks = add(notesElement, "KeyTracks");
    int written = 0;
    int index = 0;
    for (auto& [key, group] : byKey(clip.notes)) {
        const XmlElement keyTrack = add(keyTracks, "KeyTrack", std::nullopt, {{"Id", std::to_string(index++)}});
        add(keyTrack, "Notes").appendPrinted(noteEvents(keyNotes(std::move(group)).first, written));
        add(keyTrack, "MidiKey", key);
    }
    add(add(notesElement, "PerNoteEventStore"), "EventLists");
    add(notesElement, "NoteProbabilityGroups");
    add(add(notesElement, "ProbabilityGroupIdGenerator"), "NextId", 1);
    add(add(notesElement, "NoteIdGenerator"), "NextId", written + 1);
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
        add(element, name, value);
    add(element, "NoteSpellingPreference", 0);
    add(element, "AccidentalSpellingPreference", 3);
    add(element, "PreferFlatRootNote", false);
    grid(element, "ExpressionGrid", false);
    return {element, written};
}

XmlElement audioClipEl(XmlElement parent, int id, double time, double length, const std::string& name, int color,
                       bool warped, double loopStart, double loopEnd, bool loopOn,
                       const std::vector<WarpMarker>& markers, const Sample& sample, double gain) {
    const XmlElement clip = parent.append("AudioClip");
    clipCommon(clip, id, time, time, time + length, loopStart, loopEnd, loopOn, name, color, warped);
    sampleRef(clip, sample, sample.frames);
    const XmlElement onsets = add(clip, "Onsets");
    add(onsets, "UserOnsets");
    add(onsets, "HasUserOnsets", false);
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

std::vector<WarpMarker> cleanMarkers(std::vector<WarpMarker> markers) {
    std::ranges::stable_sort(markers, [](const WarpMarker& a, const WarpMarker& b) {
        return a.beat != b.beat ? a.beat < b.beat : a.sec < b.sec;
    });
    std::vector<WarpMarker> kept;
    for (const WarpMarker& marker : markers) {
        if (kept.empty() || (marker.beat > kept.back().beat + 1e-9 && marker.sec > kept.back().sec + 1e-9))
            kept.push_back(marker);
    }
    if (kept.size() > 1 && kept.front().sec < 0) {
        const auto found = std::ranges::find_if(kept, [](const WarpMarker& m) { return m.sec >= 0; });
        if (found != kept.end() && found != kept.begin()) {
            std::vector<WarpMarker> rest(found, kept.end());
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
    const double transpose = std::isfinite(clip.transpose) ? std::clamp(clip.transpose, -48.0, 48.0) : 0;
    const double coarse = roundHalfAway(transpose);
    sv(element, "PitchCoarse", toInteger<int>(coarse));
    sv(element, "PitchFine", std::clamp((transpose - coarse) * 100, -50.0, 50.0));
    const auto seconds = [](double fade) { return std::isfinite(fade) && fade > 0 ? fade : 0.0; };
    double in = seconds(clip.fadeIn);
    double out = seconds(clip.fadeOut);
    const double end = start + length;
    if (element.boolean("IsWarped", true)) {
        in = std::min(tempo.s2b(tempo.b2s(start) + in), end) - start;
        out = end - std::max(tempo.s2b(tempo.b2s(end) - out), start);
    } else {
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

void clipSettings(XmlElement clip, const GroovePtr& groove, std::optional<LaunchQuantisation> launch,
                  const std::map<Serial, int>& grooveIds) {
    if (const auto id = groove ? findValue(grooveIds, groove->serial()) : nullptr)
        sv(clip, "GrooveSettings/GrooveId", *id);
    if (launch) sv(clip, "LaunchQuantisation", static_cast<int>(*launch));
}

XmlElement TrackWriter::audioClip(XmlElement parent, const AudioClip& clip, int id, double start, double length,
                                  bool loopOn, int color, SetShared& shared) {
    Project& song = shared.song;
    if (const auto why = shared.samples.placed(clip.file) ? std::nullopt : SampleFolder::unreadableAudio(clip.file)) {
        song.lost.push_back(fmt::format("audio clip '{}' left out: {}", clip.name, *why));
        return {};
    }
    const Sample placed = shared.samples.place(clip.file);
    const double firstTempo = song.tempo.empty() ? defaultBPM : song.tempo.front().bpm;
    std::optional<std::vector<WarpMarker>> markers;
    if (clip.warps && clip.warps->size() >= 2) {
        markers = cleanMarkers(*clip.warps);
    } else if ((clip.warps && clip.warps->size() == 1) || clip.followsTempo) {
        const double end = clip.srcEnd           ? *clip.srcEnd
                           : placed.duration > 0 ? placed.duration
                                                 : clip.srcStart + tempo_.b2s(clip.length);
        markers = cleanMarkers({{0, clip.srcStart}, {clip.length, end}});
    }
    if (markers) {
        if (markers->size() < 2) {
            const double s = std::max(clip.srcStart, 0.0);
            markers = std::vector<WarpMarker>{{0, s}, {1, s + 60 / firstTempo}};
        }
        const XmlElement element = withSound(audioClipEl(parent, id, start, length, clip.name, color, true, 0, length,
                                                         loopOn, *markers, placed, clip.gain),
                                             clip, tempo_, start, length);
        for (const auto& [code, mode] : LiveFormat::warpModes) {
            if (mode == clip.warpMode) sv(element, "WarpMode", code);
        }
        return element;
    }
    double t = clip.srcStart;
    if (t < 0) {
        const double lead = tempo_.s2b(tempo_.b2s(start) - t) - start;
        song.warnings.push_back(fmt::format("audio clip '{}': silent lead-in of {:.3f}s dropped", clip.name, -t));
        length -= lead;
        if (length <= 1e-6) return {};
        start += lead;
        t = 0;
    }
    const double seconds = tempo_.b2s(start + length) - tempo_.b2s(start);
    return withSound(audioClipEl(parent, id, start, length, clip.name, color, false, t, t + seconds, loopOn,
                                 {{0, 0}, {1, 60 / firstTempo}}, placed, clip.gain),
                     clip, tempo_, start, length);
}

}  // namespace trell::AbletonWriter
