// Numbers and automation points as a DAWproject document states them.
#pragma once

#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::DAWprojectReader {

// The attribute as a number; the fallback where the element or the attribute is missing or holds no number.
double numberAt(XmlElement element, std::string_view attribute, double fallback);

// In time order, written steps folded back into held points. Times in seconds with a tempo map; `negInf` reads the
// texts of minus infinity, for lanes in decibels.
std::vector<AutoPoint> parsePoints(XmlElement points, const TempoMap* tempo, bool negInf);
std::vector<AutoPoint> foldSteps(std::vector<AutoPoint> points);
std::vector<AutoPoint> dbRamps(const std::vector<AutoPoint>& points);
std::vector<AutoPoint> tempoSecondsToBeats(const std::vector<AutoPoint>& points, double bpm0);

}  // namespace trell::DAWprojectReader
