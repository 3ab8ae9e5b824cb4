// The head of a DAWproject document: the application that wrote it, and the transport with the song's first tempo
// and meter.
#pragma once

#include <utility>

#include "formats/dawproject/write/Ids.h"
#include "model/Project.h"

namespace trell::DAWprojectWriter {

// The transport's parameters, at which tempo and meter automation aim.
struct TransportIds {
    std::string tempo, timeSignature;
};

// Appends `Application` and `Transport` to the project element.
TransportIds writeHead(XmlElement project, const Project& song, Ids& ids);

// The usual range of a tempo, widened to hold every tempo of the song, so that a program that keeps to the declared
// range plays the song's own.
std::pair<double, double> tempoRange(const Project& song);

}  // namespace trell::DAWprojectWriter
