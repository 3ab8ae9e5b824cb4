// The automation envelopes of a track, by the target they drive.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "platform/Xml.h"

namespace trell::AbletonWriter {

class TrackEnvelopes {
public:
    // The emptied events of the track's envelope for the target, which is made when the track has none. The
    // envelopes of the track last asked for are remembered.
    XmlElement events(XmlElement track, XmlElement target);

private:
    XmlElement list_;
    std::map<std::string, XmlElement> byTarget_;
    size_t children_ = 0;
};

}  // namespace trell::AbletonWriter
