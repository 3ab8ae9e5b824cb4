/*
 * Reads the song's length, opening tempo and meter from two fixed records, then turns the
 * transport track's tempo lane into a tempo map that replaces the opening tempo. readTempoAndMeter
 * has to run before readTempoLane: the tempo it sets fills the gaps between the lane's clips, and
 * the length it returns is where the lane is cut. Tempos are stored multiplied by tempoScale and
 * leave here in bpm.
 */
#include "formats/reason/read/Tempo.h"

#include "base/Numbers.h"
#include "formats/reason/format/Sequencer.h"

namespace trell::ReasonReader {

namespace {

double tempoOf(double value) { return value / tempoScale; }

void tempoMap(const AutoLane& lane, std::optional<int64_t> songEnd, Project& song) {
    std::vector<std::pair<int64_t, double>> points = lanePoints(lane.clips, song.bpm(), tempoOf, songEnd);
    // A tempo of 0 would stop time, and one below it run time backwards.
    if (const auto stopped = std::erase_if(points, [](const auto& point) { return !usableTempo(point.second); })) {
        song.warnings.push_back(tempoPointsPassedOver(stopped));
    }
    // Two last points on one tick are the last clip's closing value and the return to the opening
    // tempo. Without the return, the closing tempo holds to the end.
    if (points.size() >= 2 && points[points.size() - 1].first == points[points.size() - 2].first) points.pop_back();
    std::vector<AutoPoint> lanePoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const bool last = i + 1 == points.size();
        // Points on one tick, or one tick apart, are a jump and not a ramp, so the earlier one
        // holds.
        const bool step = last || points[i + 1].first - points[i].first < 2 || points[i + 1].second == points[i].second;
        lanePoints.push_back({.time = beatsOf(points[i].first), .value = points[i].second, .hold = step});
    }
    auto tempo = std::make_shared<Automation>(AutoTarget{.kind = AutoKind::tempo}, lanePoints, lanePoints.front().value,
                                              "reason");
    const double first = song.bpm();
    if (hasRamp(tempo)) {
        song.tempoAutomation = tempo;
        song.tempo = tempoSteps(*tempo, first, 16);
        return;
    }
    std::vector<TempoPoint> steps{{0, lanePoints.front().value}};
    for (const AutoPoint& point : lanePoints) {
        if (point.value == steps.back().bpm) continue;
        // Of several points on one beat the last wins: 120 and then 140 at beat 0 leave one step
        // of 140.
        if (point.time - steps.back().beat < 1e-12) {
            steps.back().bpm = point.value;
        } else {
            steps.push_back({point.time, point.value});
        }
    }
    song.tempo = std::move(steps);
}

}  // namespace

std::optional<int64_t> readTempoAndMeter(const Chunks& tree, Project& song) {
    const ByteView settings = firstLeaf(tree, "SNGI");
    // The song's length in ticks, in the song settings and in the transport's.
    const ByteView transport = firstLeaf(firstList(tree, "SQCT"), "TRDC");
    std::optional<int64_t> songEnd;
    // The settings come first; the transport's length counts only when theirs is absent or 0.
    for (const std::optional<uint32_t> ticks :
         {u32At(settings, SongSettingsLayout::ticks), u32At(transport, TransportLayout::ticks)}) {
        if (ticks && *ticks > 0) {
            songEnd = *ticks;
            break;
        }
    }
    if (std::ssize(settings) < SongSettingsLayout::size) return songEnd;
    double tempo = *u32At(settings, SongSettingsLayout::tempo);
    // A transport tempo of at least 1 overrides the one in the settings.
    if (const std::optional<uint32_t> transportTempo = u32At(transport, TransportLayout::tempo);
        transportTempo && *transportTempo >= 1)
        tempo = *transportTempo;
    if (tempo / tempoScale > 0) {
        song.tempo = {{0, tempo / tempoScale}};
    } else {
        song.warnings.push_back(tempoReadAsDefault(0));
    }
    const uint8_t numerator = settings[SongSettingsLayout::numerator];
    const uint8_t denominator = settings[SongSettingsLayout::denominator];
    if (numerator != 0 && denominator != 0) song.meter = {{0, numerator, denominator}};
    return songEnd;
}

const AutoLane* readTempoLane(const Sequencer& sequencer, std::optional<int64_t> songEnd, Project& song) {
    for (const SeqTrack& track : sequencer.tracks) {
        if (track.device != 0) continue;
        for (const AutoLane& lane : track.autos) {
            if (lane.parameter != tempoParameter || lane.clips.empty()) continue;
            tempoMap(lane, songEnd, song);
            // Points into the sequencer passed in, so it is valid only as long as that lives.
            return &lane;
        }
    }
    return nullptr;
}

}  // namespace trell::ReasonReader
