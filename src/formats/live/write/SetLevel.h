// The set's own elements, which no track holds. Before the tracks: the scenes, the switches of the return sends and
// the groove pool. After them: the main track's mixer, tempo and time signature, and the locators.
#pragma once

#include "formats/live/write/SetLosses.h"
#include "formats/live/write/SetPlan.h"

namespace trell::AbletonWriter {

// The plan's scenes, whether each return is fed before its fader, and the plan's grooves. Fails when the template
// lacks its scenes, the switches or the groove pool.
void writeSetFrame(XmlElement liveSet, const Project& song, const SetPlan& plan, SetLosses& losses);

// The main track, whose devices and lanes are written as a track's are, and the events its tempo and time signature
// were written with.
struct MainTrack {
    XmlElement element;
    int64_t tempoPoints = 0;
    int64_t meterPoints = 0;
};
// The master's volume and pan, the tempo at the start and its changes, and the meter and its changes. Fails when the
// template has no main track.
MainTrack writeMainTrack(XmlElement liveSet, const Project& song, SetLosses& losses);

// The song's markers as locators, one to a beat; gives how many. A template without locators gets none.
int writeLocators(XmlElement liveSet, const Project& song);

}  // namespace trell::AbletonWriter
