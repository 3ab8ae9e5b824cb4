#include "formats/logic/write/SongTiming.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "formats/logic/format/Events.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/Ticks.h"

namespace trell::LogicWriter {

using Logic::LogicProjectData;

namespace {

// The points that Logic can place from `earliest` on. One before it goes to the song start when it is still in force
// there; one that a later point replaces before the song start is left out. `what` names a point for the warnings,
// `reason` says what Logic holds.
template <class Point, class Source, class What>
std::vector<Point> fromLogicsStart(Project& song, std::vector<Point> points, const std::vector<Source>& sources,
                                   int64_t earliest, std::string_view reason, What what) {
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto at = [&](size_t i) { return std::pair(points[i].tick, points[i].fraction); };
    std::ranges::stable_sort(order, [&](size_t a, size_t b) { return at(a) < at(b); });
    std::vector<bool> kept(points.size(), true);
    for (size_t k = 0; k < order.size(); ++k) {
        Point& point = points[order[k]];
        if (point.tick >= earliest) break;
        const Source& source = sources[order[k]];
        const bool replaced = k + 1 < order.size() && at(order[k + 1]) <= std::pair<int64_t, uint16_t>(0, 0);
        if (replaced) {
            song.warnings.push_back(fmt::format("{} at beat {} left out: a later one is in force at the song start "
                                                "(Logic holds no {})",
                                                what(source), source.beat, reason));
            kept[order[k]] = false;
        } else {
            song.warnings.push_back(fmt::format("{} at beat {} moved to the song start (Logic holds no {})",
                                                what(source), source.beat, reason));
            point.tick = 0;
            point.fraction = 0;
        }
    }
    std::vector<Point> written;
    for (size_t i = 0; i < points.size(); ++i) {
        if (kept[i]) written.push_back(points[i]);
    }
    return written;
}

// The point in force at the song start: the last at or before it, or the first when all lie after it; of two at one
// tick the later counts.
template <class Point>
std::optional<Point> inForceAtSongStart(const std::vector<Point>& points) {
    const Point* atStart = nullptr;
    const Point* first = nullptr;
    for (const Point& point : points) {
        const int64_t tick = tickOf(point.beat);
        if (tick <= 0 && (!atStart || tick >= tickOf(atStart->beat))) atStart = &point;
        if (!first || tick <= tickOf(first->beat)) first = &point;
    }
    if (atStart) return *atStart;
    if (first) return *first;
    return std::nullopt;
}

}  // namespace

double songStartBPM(const Project& song) {
    const auto point = inForceAtSongStart(song.tempo);
    return point ? point->bpm : defaultBPM;
}

MeterPoint songStartMeter(const Project& song) { return inForceAtSongStart(song.meter).value_or(MeterPoint{0, 4, 4}); }

// Logic's tempo events reach 40 beats before the song start.
void writeTempo(LogicProjectData& data, Project& song) {
    std::vector<Logic::TickTempo> tempo;
    for (const auto& point : song.tempo) {
        const FineTick at = fineTickOf(point.beat);
        tempo.push_back({at.tick, point.bpm, at.fraction});
    }
    Logic::setTempoMap(data, fromLogicsStart(song, std::move(tempo), song.tempo, -Logic::Events::songStart,
                                             "tempo change more than 40 beats before it", [](const TempoPoint& point) {
                                                 return fmt::format("tempo {} BPM", point.bpm);
                                             }));
}

// Logic's signatures open with the song start's own, which stands for beat 0: none can come before it.
void writeMeter(LogicProjectData& data, Project& song) {
    std::vector<Logic::TickMeter> meter;
    for (const auto& point : song.meter) {
        const FineTick at = fineTickOf(point.beat);
        meter.push_back({at.tick, point.num, point.den, at.fraction});
    }
    Logic::setMeterMap(data, fromLogicsStart(song, std::move(meter), song.meter, 0, "time signature before it",
                                             [](const MeterPoint& point) {
                                                 return fmt::format("time signature {}/{}", point.num, point.den);
                                             }));
    if (const auto key = Logic::signatureKey(song.key)) Logic::setSongKey(data, *key);
}

namespace {

// Logic's marker positions reach 40 beats before the song start; a marker earlier than that goes to the song start.
void moveToSongStart(Project& song, std::vector<Logic::TickMarker>& markers) {
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].tick >= -Logic::Events::songStart) continue;
        const Marker& marker = song.markers[i];
        song.warnings.push_back(fmt::format(
            "marker '{}' at beat {} moved to the song start (Logic holds no marker more than 40 beats before it)",
            marker.name, marker.beat));
        markers[i].tick = 0;
        markers[i].fraction = 0;
    }
}

}  // namespace

void writeMarkers(LogicProjectData& data, Project& song) {
    if (song.markers.empty()) return;
    std::vector<Logic::TickMarker> markers;
    for (const auto& marker : song.markers) {
        const FineTick at = fineTickOf(marker.beat);
        markers.push_back({at.tick, marker.name, at.fraction});
    }
    moveToSongStart(song, markers);
    Logic::setMarkers(data, markers);
}

}  // namespace trell::LogicWriter
