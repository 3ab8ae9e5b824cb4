// The events of an automation envelope, written from a lane's points.
#pragma once

#include <functional>

#include "model/Automation.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// The lane's points as `FloatEvent`s, each value through `map`, after the event that holds the value before the song
// starts; a clip's envelope starts at the clip's start. Gives their number, that first event included.
int floatEvents(XmlElement events, const Automation& lane, bool clip, const std::function<double(double)>& map);
// The events of one lane of a mixer or plug-in parameter, each value kept within what Live takes.
int laneEvents(XmlElement events, AutoKind kind, const Automation& lane);
// The events of one lane of a Live device's own parameter, in the values the set stored.
int ownEvents(XmlElement events, XmlElement parameter, const Automation& lane);

}  // namespace trell::AbletonWriter
