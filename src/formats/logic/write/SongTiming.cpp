#include "formats/logic/write/SongTiming.h"

#include <fmt/format.h>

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

void writeMarkers(LogicProjectData& data, Project& song) {
    if (song.markers.empty()) return;
    std::vector<Logic::TickMarker> markers;
    for (const auto& marker : song.markers) markers.push_back({tickOf(marker.beat), marker.name});
    Logic::setMarkers(data, markers);
}

void writeSongTiming(LogicProjectData& data, Project& song) {
    writeTempo(data, song);
    writeMeter(data, song);
    writeMarkers(data, song);
}

}  // namespace trell::LogicWriter
