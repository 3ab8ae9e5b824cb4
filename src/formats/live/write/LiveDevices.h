// A Live device read from a set goes back to a set with the settings it held there.
#pragma once

#include <string>

#include "formats/live/write/SetShared.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// Lays the settings of the element a Live set held for the plug-in over the device written for it, and notes on the
// device those an older set holds that Live 12 does not take as they stand.
void carryLiveDevice(XmlElement device, const Plugin& plugin, const std::string& where, SetShared& set);
// The same for one sample part of a Simpler, written with its own sample.
void carryLivePart(XmlElement part, XmlElement held, bool currentSchema, SetIds& ids);

}  // namespace trell::AbletonWriter
