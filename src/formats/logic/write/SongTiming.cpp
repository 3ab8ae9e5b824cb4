#include "formats/logic/write/SongTiming.h"

#include <fmt/format.h>

#include "formats/logic/format/Events.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/Ticks.h"

namespace trell::LogicWriter {

using Logic::LogicProjectData;

void writeTempo(LogicProjectData& data, const Project& song) {
    std::vector<Logic::TickTempo> tempo;
    for (const auto& point : song.tempo) tempo.push_back({tickOf(point.beat), point.bpm});
    Logic::setTempoMap(data, tempo);
}

void writeMeter(LogicProjectData& data, const Project& song) {
    std::vector<Logic::TickMeter> meter;
    for (const auto& point : song.meter) meter.push_back({tickOf(point.beat), point.num, point.den});
    Logic::setMeterMap(data, meter);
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
    }
}

}  // namespace

void writeMarkers(LogicProjectData& data, Project& song) {
    if (song.markers.empty()) return;
    std::vector<Logic::TickMarker> markers;
    for (const auto& marker : song.markers) markers.push_back({tickOf(marker.beat), marker.name});
    moveToSongStart(song, markers);
    Logic::setMarkers(data, markers);
}

void writeSongTiming(LogicProjectData& data, Project& song) {
    writeTempo(data, song);
    writeMeter(data, song);
    writeMarkers(data, song);
}

}  // namespace trell::LogicWriter
