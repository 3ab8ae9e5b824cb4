/*
 * Turns the transport and arrangement elements of a document into the song's tempo, meter and
 * markers. The first tempo is settled before the rest, since it seeds the tempo list and stands in
 * wherever no automation point sets a speed. The tempo map is built from the finished list, and
 * only then can positions given in seconds become beats. readTransport returns such a map, and
 * readMarkers takes one for the same conversion.
 */
#include "formats/dawproject/read/Transport.h"

#include <cmath>
#include <map>

#include "base/NumberText.h"
#include "base/Numbers.h"
#include "formats/dawproject/read/Values.h"

namespace trell::DAWprojectReader {

namespace {

// A whole number of a time signature; what is not one keeps the default.
int meterNumber(double value) {
    // The range is tested before the cast, because casting a NaN or a double too large for int is
    // undefined. So 3.9 gives 3, while 0.5 and 2000 give 4.
    return std::isfinite(value) && value >= 1 && value <= 1024 ? static_cast<int>(std::trunc(value)) : 4;
}

}  // namespace

Transport readTransport(XmlElement root, Project& song) {
    const XmlElement transport = root.child("Transport");
    double bpm0 = numberAt(transport.child("Tempo"), "value", defaultBPM);
    if (!usableTempo(bpm0)) {
        song.warnings.push_back(tempoReadAsDefault(bpm0));
        bpm0 = defaultBPM;
    }
    if (const XmlElement signature = transport.child("TimeSignature")) {
        song.meter = {
            {0, meterNumber(numberAt(signature, "numerator", 4)), meterNumber(numberAt(signature, "denominator", 4))}};
    }
    // Keyed by beat, so the list comes out in time order with one tempo for each beat. A point at
    // 0 replaces the first tempo here, though `bpm0` itself stays.
    std::map<double, double> tempo{{0, bpm0}};
    const XmlElement arrangement = root.child("Arrangement");
    if (const XmlElement automation = arrangement.child("TempoAutomation")) {
        // No tempo map exists yet, so the times stay in the lane's own unit.
        std::vector<AutoPoint> points = parsePoints(automation, nullptr, false);
        // Passed over before seconds become beats, so that no stretch of time runs at the tempo of such a point.
        if (const auto passed =
                std::erase_if(points, [](const AutoPoint& point) { return !usableTempo(point.value); })) {
            song.warnings.push_back(tempoPointsPassedOver(passed));
        }
        if (automation.attr("timeUnit") == "seconds") {
            points = tempoSecondsToBeats(points, bpm0);
            for (const AutoPoint& point : points) tempo[point.time] = point.value;
        } else {
            // Where several points share a time, the last in the document wins.
            for (const XmlElement& point : automation.kids()) {
                if (!point.name().ends_with("Point") || !point.attr("value")) continue;
                if (const double bpm = numberAt(point, "value", 0); usableTempo(bpm))
                    tempo[numberAt(point, "time", 0)] = bpm;
            }
        }
        song.tempo.clear();
        for (const auto& [beat, bpm] : tempo) song.tempo.push_back({beat, bpm});
        auto lane =
            std::make_shared<Automation>(AutoTarget{.kind = AutoKind::tempo}, std::move(points), bpm0, "dawproject");
        // With a ramp, the plain list of points is replaced by steps that approximate it, and the
        // lane itself is kept beside them.
        if (hasRamp(lane)) {
            song.tempoAutomation = lane;
            song.tempo = tempoSteps(*lane, bpm0, 16);
        }
    } else {
        song.tempo = {{0, bpm0}};
    }
    TempoMap map(song.tempo);
    const XmlElement signatures = arrangement.child("TimeSignatureAutomation");
    const bool seconds = signatures.attr("timeUnit") == "seconds";
    for (const XmlElement& point : signatures.all("TimeSignaturePoint")) {
        const auto time = parseDouble(point.attr("time").value_or(""));
        // The meter at beat 0 comes from the transport's own signature, so points at or before 0
        // are skipped.
        if (!time || *time <= 0) continue;
        song.meter.push_back({seconds ? map.s2b(*time) : *time, meterNumber(numberAt(point, "numerator", 4)),
                              meterNumber(numberAt(point, "denominator", 4))});
    }
    return {.bpm0 = bpm0, .tempo = std::move(map)};
}

void readMarkers(XmlElement root, const TempoMap& tempo, Project& song) {
    const XmlElement markers = root.child("Arrangement/Markers");
    if (!markers) return;
    const bool seconds = markers.attr("timeUnit") == "seconds";
    for (const XmlElement& marker : markers.descendants("Marker")) {
        const double time = numberAt(marker, "time", 0);
        song.markers.push_back({seconds ? tempo.s2b(time) : time, std::string(marker.attr("name").value_or("Marker"))});
    }
}

}  // namespace trell::DAWprojectReader
