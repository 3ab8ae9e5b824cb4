// Reading the values of a song document. It is lenient: a field whose element is missing, empty or unreadable keeps the
// value it has, so the defaults of the tracker model are the defaults of the format.
#pragma once

#include "platform/Xml.h"
#include "tracker/model/Song.h"

namespace trell::RenoiseReader {

// Trimmed. Empty when there is no such element.
std::string textAt(XmlElement parent, std::string_view path);

void take(XmlElement parent, std::string_view path, std::string& field);
// Finite numbers only.
void take(XmlElement parent, std::string_view path, double& field);
// Drops a fraction, and saturates.
void take(XmlElement parent, std::string_view path, int& field);
// Any text but "true" is false.
void take(XmlElement parent, std::string_view path, bool& field);
// A whole number that is raised to 1.
void takeCount(XmlElement parent, std::string_view path, int& field);

template <class T>
T valueAt(XmlElement parent, std::string_view path, T fallback) {
    take(parent, path, fallback);
    return fallback;
}

// Each element on the path, through a function.
template <class Read>
auto readAll(XmlElement parent, std::string_view path, Read read) {
    std::vector<std::invoke_result_t<Read, XmlElement>> values;
    for (const XmlElement element : parent.all(path)) values.push_back(read(element));
    return values;
}

// Of a device.
bool isActive(XmlElement device);

// "position,value", perhaps with more after it. None unless both are finite numbers.
std::optional<Tracker::Envelope::Node> envelopeNode(XmlElement point);

// The lines of a pattern track or a phrase that has so many.
Tracker::Lines linesOf(XmlElement owner, int count);

// What a track and a phrase spell alike.
void takeColumns(XmlElement owner, Tracker::ColumnView& view);

}  // namespace trell::RenoiseReader
