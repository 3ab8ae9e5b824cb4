// What the modulation devices share: tempo-synced rates, and phases.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// Live syncs an LFO with a time mode and an index into its list of note lengths.
struct LiveSync {
    enum Mode { inHertz, inSeconds, straight, triplet, dotted };

    int mode;
    int index;

    static bool isNoteValue(int mode) { return mode >= straight && mode <= dotted; }
    bool operator==(const LiveSync&) const = default;
};
double liveSyncBeats(double index, int mode);
// The setting that has this length.
std::optional<LiveSync> liveSyncIndex(double beats);

struct LfoRate {
    bool synced;
    double beats;
    double hertz;
};
struct LiveRate {
    LiveSync sync;
    double hertz;
};
// A length that Live cannot sync to becomes a rate in Hz. Then, and for a free rate, the index is `restIndex`.
LiveRate liveRate(const LfoRate& rate, int restIndex, std::string_view name, Notes& notes);

// Logic stores a synced rate as a code from -1 to -35. This is the code nearest in ratio.
int logicRateIndex(double beats);
// 0 for what is not such a code.
double logicRateBeats(double rateCode);

// The rate of a synced LFO where the tempo is not known: at 120 BPM.
inline double hertzOfBeats(double beats) { return 2 / beats; }

// An angle in degrees as 0...360, and as -180...180.
double wrap360(double degrees);
double wrap180(double degrees);

}  // namespace trell::StockFX
