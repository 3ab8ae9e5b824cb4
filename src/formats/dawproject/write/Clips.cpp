#include "formats/dawproject/write/Clips.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "base/ConversionError.h"
#include "base/NumberText.h"
#include "formats/dawproject/format/Numbers.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

namespace {

// A note's key or channel, in decimal: nearly always below 100. This and `putLevel` are made part of the loop over a
// clip's notes, of which a song may have hundreds of thousands.
constexpr size_t mostIntegerBytes = 11;
[[gnu::always_inline]] inline char* putInteger(char* to, int number) {
    if (number >= 0) return DAWproject::NumberParts::putWhole(to, static_cast<uint64_t>(number));
    return std::to_chars(to, to + mostIntegerBytes, number).ptr;
}

// A velocity or release as written, in 0 to 1, in at most eight bytes.
struct LevelText {
    std::array<char, 8> bytes;
    size_t size;
};
using LevelTexts = std::array<LevelText, 128>;

// Apart from `putLevel`, which then costs no more than a look-up.
[[gnu::noinline]] LevelTexts makeLevelTexts() {
    LevelTexts made{};
    for (size_t value = 0; value < made.size(); ++value) {
        const std::string text = fmtNum(static_cast<double>(value) / 127.0);
        made[value].size = text.size();
        std::memcpy(made[value].bytes.data(), text.data(), text.size());
    }
    return made;
}

// The texts of a note's velocity or release, made once: asked for once for a clip's notes, and not for each.
const LevelTexts& levelTexts() {
    static const LevelTexts texts = makeLevelTexts();
    return texts;
}

// A note's velocity or release as written: nearly always one of the 128 `texts`.
[[gnu::always_inline]] inline char* putLevel(char* to, int level, const LevelTexts& texts) {
    if (level < 0 || level >= 128) return DAWproject::putNum(to, level / 127.0);
    const LevelText& text = texts[static_cast<size_t>(level)];
    std::memcpy(to, text.bytes.data(), text.bytes.size());
    return to + text.size;
}

// A time or length in beats, and one that is a whole number of sixty-fourths of a beat, whose text is its value.
struct SixtyFourths {
    int64_t parts;
};
char* putTime(char* to, double beats) { return DAWproject::putNum(to, beats); }
char* putTime(char* to, SixtyFourths beats) { return DAWproject::NumberParts::putSixtyFourths(to, beats.parts); }

// The fewest sixty-fourths too many for a length to be written as any number on the grid is: the first whole number
// that is not below the bound, which is not whole itself. Compared as a whole number, the length is not converted.
constexpr uint64_t tooManySixtyFourths = [] {
    const double bound = DAWproject::NumberParts::smallEnough[6] * 64;
    const auto below = static_cast<uint64_t>(bound);
    return static_cast<double>(below) < bound ? below + 1 : below;
}();

// The note's start and length on the grid of sixty-fourths, where both its ends lie on it, as nearly every note's do,
// and the length is written as any number on it is: exactly the difference of the ends.
std::optional<std::pair<SixtyFourths, SixtyFourths>> onGrid(const Note& note) {
    using namespace DAWproject::NumberParts;
    const std::optional<int64_t> on = dyadicParts(note.time, 6), off = dyadicParts(note.time + note.duration, 6);
    if (!on || !off || magnitudeOf(*off - *on) >= tooManySixtyFourths) return std::nullopt;
    return std::pair{SixtyFourths{*on}, SixtyFourths{*off - *on}};
}

// A note's element, `<Note time=".." duration=".." channel=".." key=".." vel=".." rel=".." />`: its values are numbers,
// which need no escape.
constexpr size_t mostNoteBytes = 4 * DAWproject::mostNumberBytes + 2 * mostIntegerBytes + 64;

template <class Time>
char* putNote(char* to, Time time, Time duration, const Note& note, const LevelTexts& levels) {
    to = putTime(putLiteral(to, "<Note time=\""), time);
    to = putTime(putLiteral(to, "\" duration=\""), duration);
    to = putInteger(putLiteral(to, "\" channel=\""), note.channel);
    to = putInteger(putLiteral(to, "\" key=\""), note.key);
    to = putLevel(putLiteral(to, "\" vel=\""), note.velocity, levels);
    to = putLevel(putLiteral(to, "\" rel=\""), note.release, levels);
    return putLiteral(to, "\" />");
}

}  // namespace

void ClipWriter::write(const Clip& clip, const ClipContext& context) {
    if (clip.midi()) {
        midiClip(*clip.midi(), context);
    } else {
        audioClip(*clip.audio(), context);
    }
}

std::vector<WarpMarker> ClipWriter::markersOf(const AudioClip& clip) const {
    std::vector<WarpMarker> warps = clip.warps.value_or(std::vector<WarpMarker>{});
    // A clip that follows the tempo without any marker plays its span over its length.
    if (warps.size() < 2) warps = {{0, clip.srcStart}, {clip.length, audioEnd(clip)}};
    return warps;
}

double ClipWriter::audioEnd(const AudioClip& clip) const {
    return clip.srcEnd.value_or(clip.srcStart + (tempo_.b2s(clip.start + clip.length) - tempo_.b2s(clip.start)));
}

void ClipWriter::loopPoints(const XmlWriter::Element& element, const Clip& clip, std::string_view playStartText) const {
    const double playStart = DAWproject::finiteOr(parseDouble(playStartText).value_or(0), 0);
    double length = clip.length(), loopStart = 0;
    if (const MidiClipPtr midi = clip.midi()) loopStart = std::clamp(midi->loopStart, 0.0, length);
    if (const AudioClipPtr audio = clip.audio()) {
        if (!audio->followsTempo) {
            const double end = audio->srcEnd.value_or(audio->srcStart + tempo_.b2s(audio->length) - tempo_.b2s(0));
            length = end - audio->srcStart;
        }
        // The loop start is a second of the file; the content of a clip that follows the tempo counts in the beats of
        // its markers.
        if (audio->loopStart && audio->followsTempo) {
            const std::vector<WarpMarker> warps = markersOf(*audio);
            loopStart = warpedBeat(warps, *audio->loopStart) - warps.front().beat;
        } else if (audio->loopStart) {
            loopStart = *audio->loopStart - audio->srcStart;
        }
    }
    element.attr("loopStart", fmtNum(loopStart + playStart)).attr("loopEnd", fmtNum(length + playStart));
}

void ClipWriter::midiClip(const MidiClip& clip, const ClipContext& context) {
    const XmlWriter::Element element = xml_.element("Clip");
    // A looped launcher clip starts at its own start inside the loop.
    const double playStart = context.looping ? clip.launchStart : 0;
    element.attr("time", fmtNum(clip.start)).attr("duration", fmtNum(clip.length)).attr("playStart", fmtNum(playStart));
    if (clip.muted) element.attr("enable", "false");
    if (!clip.name.empty()) element.attr("name", clip.name);
    if (clip.color) element.attr("color", *clip.color);
    if (context.looping) loopPoints(element, *context.looping, "0");
    std::vector<AutomationPtr> lanes;
    for (const AutomationPtr& lane : clip.automation) {
        if (!context.skip || !context.skip->contains(lane->serial())) lanes.push_back(lane);
    }
    std::optional<XmlWriter::Element> container;
    if (!lanes.empty()) container.emplace(xml_, "Lanes").attr("id", ids_.next());
    {
        const XmlWriter::Element notes = xml_.element("Notes");
        notes.attr("id", ids_.next());
        // A note's start and end are written so that they add up with the clip's written start to the note's place
        // in the song, each rounded once: rounding times and lengths on their own could move them, make a note
        // overlap the next, and so change all that is made from it each time the song goes through a file.
        const double writtenStart = DAWproject::asWritten(clip.start);
        const auto place = [&](double inClip) {
            return writtenStart == clip.start ? DAWproject::asWritten(inClip)
                                              : DAWproject::asWritten(clip.start + inClip) - writtenStart;
        };
        // In a clip that starts on the grid of sixty-fourths, a note on it is written as it is.
        const bool startOnGrid = DAWproject::NumberParts::dyadicParts(clip.start, 6).has_value();
        const LevelTexts& levels = levelTexts();
        xml_.madeLeaves(clip.notes, mostNoteBytes, [&](char* at, const Note& note) {
            if (const auto times = startOnGrid ? onGrid(note) : std::nullopt)
                return putNote(at, times->first, times->second, note, levels);
            const double on = place(note.time);
            return putNote(at, on, place(note.time + note.duration) - on, note, levels);
        });
    }
    for (const AutomationPtr& lane : lanes) points_.expression(lane);
    ++made_.counts["midi_clips"];
    made_.counts["notes"] += std::ssize(clip.notes);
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

void ClipWriter::audioClip(const AudioClip& clip, const ClipContext& context) {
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
    const AudioLayout layout{.clip = clip, .media = *media, .end = audioEnd(clip), .context = context};
    if (clip.muted) element.attr("enable", "false");
    if (!clip.name.empty()) element.attr("name", clip.name);
    if (clip.color && !clip.color->empty()) element.attr("color", *clip.color);
    if (!clip.automation.empty()) made_.audioClipLanes += std::ssize(clip.automation);
    if (std::abs(clip.gain - 1) > 1e-9) ++made_.clipGains;
    const bool fades = clip.fadeIn != 0 || clip.fadeOut != 0;
    if (clip.followsTempo) {
        warpedAudio(element, layout);
    } else if (clip.srcStart > 1e-9 || fades || context.box) {
        boxedAudio(element, layout);
    } else {
        element.attr("contentTimeUnit", "seconds");
        const std::string contentStart = fmtNum(clip.srcStart);
        playAttrs(element, fmtNum(clip.srcStart + launchSeconds(layout)), layout.end);
        if (context.looping) loopPoints(element, *context.looping, contentStart);
        audioFile(layout.media, false);
    }
    ++made_.counts["audio_clips"];
}

// How far into its loop a looped launcher clip that plays at its own speed starts, in seconds of its content.
double ClipWriter::launchSeconds(const AudioLayout& layout) const {
    if (!layout.context.looping) return 0;
    return tempo_.b2s(layout.clip.launchStart) - tempo_.b2s(0);
}

void ClipWriter::warpedAudio(const XmlWriter::Element& element, const AudioLayout& layout) {
    const AudioClip& clip = layout.clip;
    const std::vector<WarpMarker> warps = markersOf(clip);
    fadeAttrs(element, clip);
    element.attr("contentTimeUnit", "beats");
    const std::string contentStart = fmtNum(warps.front().beat);
    playAttrs(element, fmtNum(warps.front().beat + (layout.context.looping ? clip.launchStart : 0)), warps.back().beat);
    if (layout.context.looping) loopPoints(element, *layout.context.looping, contentStart);
    const XmlWriter::Element warpList = xml_.element("Warps");
    warpList.attr("contentTimeUnit", "seconds").attr("timeUnit", "beats").attr("id", ids_.next());
    audioFile(layout.media, true);
    for (const WarpMarker& warp : warps)
        xml_.element("Warp").attr("time", fmtNum(warp.beat)).attr("contentTime", fmtNum(warp.sec));
}

void ClipWriter::boxedAudio(const XmlWriter::Element& element, const AudioLayout& layout) {
    const AudioClip& clip = layout.clip;
    const bool slot = layout.context.slot;
    element.attr("playStart", fmtNum(launchSeconds(layout)));
    if (slot) element.attr("contentTimeUnit", "seconds");
    if (layout.context.looping) loopPoints(element, *layout.context.looping, "0");
    const XmlWriter::Element inner = xml_.element("Clips");
    inner.attr("id", ids_.next());
    const XmlWriter::Element innerClip = xml_.element("Clip");
    innerClip.attr("time", "0").attr("duration", fmtNum(slot ? layout.end - clip.srcStart : clip.length));
    fadeAttrs(innerClip, clip);
    innerClip.attr("contentTimeUnit", "seconds");
    playAttrs(innerClip, fmtNum(clip.srcStart), layout.end);
    audioFile(layout.media, false);
}

void ClipWriter::audioFile(const Media& media, bool stretched) {
    const XmlWriter::Element audioElement = xml_.element("Audio");
    if (stretched) audioElement.attr("algorithm", "stretch");
    audioElement.attr("channels", std::to_string(media.info.channels))
        .attr("duration", fmtNum(media.info.sampleRate < 1 ? 0 : media.info.duration()))
        .attr("sampleRate", std::to_string(media.info.sampleRate))
        .attr("id", ids_.next());
    xml_.element("File").attr("path", media.zipPath);
}

}  // namespace trell::DAWprojectWriter
