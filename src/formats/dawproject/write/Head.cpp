/*
 * Writes the application and transport elements that open the document and hands back the ids of
 * tempo and time signature, so that automation can refer to them later.
 */
#include "formats/dawproject/write/Head.h"

#include <algorithm>
#include <cmath>

#include "base/Product.h"
#include "formats/dawproject/format/Numbers.h"
#include "model/TempoMap.h"

namespace trell::DAWprojectWriter {

// Values that are not finite or not above zero are passed over. A song at 12 bpm gives 12 to 999,
// one that reaches 1200 gives 20 to 1200.
std::pair<double, double> tempoRange(const Project& song) {
    std::pair<double, double> range{20, 999};
    const auto widen = [&range](double bpm) {
        if (!std::isfinite(bpm) || bpm <= 0) return;
        range = {std::min(range.first, bpm), std::max(range.second, bpm)};
    };
    for (const TempoPoint& point : song.tempo) widen(point.bpm);
    if (song.tempoAutomation) {
        for (const AutoPoint& point : song.tempoAutomation->points) widen(point.value);
        if (song.tempoAutomation->defaultValue) widen(*song.tempoAutomation->defaultValue);
    }
    return range;
}

TransportIds writeHead(XmlElement project, const Project& song, Ids& ids) {
    project.append("Application").setAttr("name", productName).setAttr("version", "1.0");
    const XmlElement transport = project.append("Transport");
    double bpm = defaultBPM;
    // A tempo lane wins over the list of tempo points; with neither, the default tempo stays.
    if (song.tempoAutomation) {
        const Automation& lane = *song.tempoAutomation;
        bpm = lane.defaultValue.value_or(lane.points.empty() ? 0 : lane.points.front().value);
    } else if (!song.tempo.empty()) {
        bpm = song.tempo.front().bpm;
    }
    TransportIds made;
    const auto [slowest, fastest] = tempoRange(song);
    // The id is drawn inside real, so it is read back from the element it made.
    made.tempo = real(transport, ids, "Tempo", DAWproject::finiteOr(bpm, defaultBPM), "bpm", slowest, fastest, "Tempo")
                     .attr("id")
                     .value_or("");
    // A song read from somewhere without a meter is in 4/4.
    const MeterPoint meter = song.meter.empty() ? MeterPoint{0, 4, 4} : song.meter.front();
    // Drawn ahead of the element because the caller needs the same id that the attribute carries.
    made.timeSignature = ids.next();
    transport.append("TimeSignature")
        .setAttr("denominator", std::to_string(meter.den))
        .setAttr("numerator", std::to_string(meter.num))
        .setAttr("id", made.timeSignature);
    return made;
}

}  // namespace trell::DAWprojectWriter
