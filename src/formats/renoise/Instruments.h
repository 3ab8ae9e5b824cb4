// The instruments of a song document, with their samples and phrases.
#pragma once

#include "platform/Xml.h"
#include "tracker/model/Instrument.h"

namespace trell::RenoiseReader {

Tracker::Instrument instrument(XmlElement element, int documentVersion);

}  // namespace trell::RenoiseReader
