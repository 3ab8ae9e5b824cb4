// The audio clips of the time line: their files, warps and fades, and the files that are missing.
#include <algorithm>

#include "files/FileNames.h"
#include "formats/dawproject/read/TimelineReader.h"
#include "formats/dawproject/read/Values.h"
#include "model/Todo.h"

namespace trell::DAWprojectReader {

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

// The second of the file at a time of the content, through the warp markers around it or the outer pair.
double inFile(const std::vector<std::pair<double, double>>& warps, double time) {
    size_t i = 1;
    while (i + 1 < warps.size() && warps[i].first < time) ++i;
    const auto& [b0, t0] = warps[i - 1];
    const auto& [b1, t1] = warps[i];
    return b1 == b0 ? t0 : t0 + (time - b0) * (t1 - t0) / (b1 - b0);
}

// The clip's span in its file through the warp markers; the clip then follows the tempo.
void warpedSpan(AudioClip& clip, const ClipFacts& c, const std::vector<std::pair<double, double>>& warps) {
    const auto c2s = [&](double time) { return inFile(warps, time); };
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

void TimelineReader::audio(XmlElement element, const ClipFacts& given, XmlElement fades, bool fadesIn, bool fadesOut) {
    // A looped launcher clip that starts inside its loop holds its content from the loop's start.
    ClipFacts c = given;
    const double launchStart = c.launchStart();
    if (launchStart > 0) c.playStart = c.loop->first;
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
    // A looped launcher clip that starts before its loop holds what it plays from there to the loop's end, and one
    // that starts inside it the whole loop.
    const double leadIn = c.leadIn();
    const auto contentBeats = [&](double length) { return ContentClock(transport_.tempo, c).clipBeats(length); };
    const double length = leadIn > 0 ? contentBeats(c.loop->second - c.playStart)
                          : launchStart > 0
                              ? contentBeats(c.loop->second - c.loop->first)
                              : c.duration.value_or(numberAt(audioElement, "duration", 0) * transport_.bpm0 / 60);
    const double s0 = transport_.tempo.b2s(c.start), s1 = transport_.tempo.b2s(c.start + length);
    auto clip = std::make_shared<AudioClip>(c.slot ? 0 : c.start, length, *file);
    clip->name = c.name;
    std::optional<double> loopSecond;
    if (!warps.empty()) {
        warpedSpan(*clip, c, warps);
        if (leadIn > 0) loopSecond = inFile(warps, c.loop->first);
    } else if (c.contentUnit == "beats") {
        clip->srcStart = transport_.tempo.b2s(c.playStart);
        clip->srcEnd = clip->srcStart + (s1 - s0);
        if (leadIn > 0) loopSecond = transport_.tempo.b2s(c.loop->first);
    } else {
        clip->srcStart = c.playStart;
        double end = c.playStart + (s1 - s0);
        if (c.playStop) end = std::min(end, *c.playStop);
        clip->srcEnd = end;
        if (leadIn > 0) loopSecond = c.loop->first;
    }
    if (c.slot) clip->loopStart = loopSecond;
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
        clip->launchStart = c.contentUnit == "seconds" ? transport_.tempo.s2b(launchStart) : launchStart;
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

}  // namespace trell::DAWprojectReader
