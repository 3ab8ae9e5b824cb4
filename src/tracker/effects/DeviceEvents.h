// The automation of a track's devices, from envelopes and from effect-column commands. Values run from 0 to 1.
#pragma once

#include "tracker/model/Run.h"

namespace trell::Tracker {

using Events = std::vector<AutoPoint>;

inline constexpr int switchParameter = 0;  // of every device: on or off

class DeviceEvents {
public:
    DeviceEvents(const Run& run, int track);

    // In time order.
    Events of(int device, int parameter) const;

    // The commands that were heard and whose parameters the record does not list as done.
    int64_t uncarriedCommands() const;

private:
    struct Command {
        const Slot* slot;
        double beat;
        int value;
    };

    const Run& run_;
    int track_;
    std::map<std::pair<int, int>, std::vector<Command>> commands_;  // by device and parameter
};

// Cuts each ramp into short ones, for a parameter whose law is curved.
Events subdivide(const Events& events);

// Several parameters at one time.
struct Snapshot {
    double time;
    std::vector<std::optional<double>> values;  // none before a parameter's first event
    bool hold;
};

// A snapshot for each time at which any of the parameters has an event.
std::vector<Snapshot> mergeEvents(const std::vector<Events>& parameters);

}  // namespace trell::Tracker
