// What a set write leaves out or holds otherwise, counted as the stages write, and said into the song at the end.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/Project.h"

namespace trell::AbletonWriter {

class SetLosses {
public:
    // A tempo within Live's range; one outside it is remembered.
    double heldTempo(double bpm);

    // The warnings, each said once for the whole set; the one of a stand-in, of the template or of a preset, first.
    void say(Project& song, bool standInTemplate, bool standInPresets) const;

    int unwrittenDevices = 0;                                 // plug-ins and devices that Live gets no device for
    std::vector<std::string> tracksWithoutInstrument;         // "'<track>' (<instrument>)"
    int unwrittenSamplers = 0;                                // for want of Live's Simpler preset
    int unwrittenEqs = 0;                                     // for want of Live's EQ Eight preset
    std::map<std::string, int, std::less<>> unwrittenStocks;  // for want of the class's preset, by device class
    int lanesOfUnwrittenDevices = 0;
    int trackMidiLanes = 0;           // track-level MIDI controller lanes not written, the master's too
    int trackMidiLanesSplit = 0;      // track-level MIDI controller lanes written into the track's clips
    int trackMidiChangesOutside = 0;  // of those, the lanes that change outside every clip
    int shadowedClipParts = 0;        // clip parts of those that the clip's own lane holds instead
    int clipLanesWithoutTarget = 0;   // MIDI clip lanes that Live has no clip envelope for, besides audio clips' lanes
    int clipLanesOtherChannel = 0;    // MIDI clip controller lanes of a channel above the lowest one

private:
    void sayTempi(Project& song) const;
    void sayDevices(Project& song) const;
    void sayLanes(Project& song) const;

    std::map<double, double> heldTempi_;  // tempi outside Live's range, and what they were written as
};

}  // namespace trell::AbletonWriter
