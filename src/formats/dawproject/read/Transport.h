// The transport of a DAWproject document: its first tempo, its tempo and time-signature lanes, and the markers, which
// may count in seconds.
#pragma once

#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::DAWprojectReader {

struct Transport {
    double bpm0 = defaultBPM;  // the first tempo, at which audio lengths in seconds and fades in beats count
    TempoMap tempo{{{0, defaultBPM}}};
};

// The song's tempo, tempo automation and meter.
Transport readTransport(XmlElement root, Project& song);
void readMarkers(XmlElement root, const TempoMap& tempo, Project& song);

}  // namespace trell::DAWprojectReader
