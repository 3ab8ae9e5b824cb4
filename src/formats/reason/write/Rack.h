// What the devices a Reason write adds bring to the rack beyond the template, and the seed devices they copy.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "formats/reason/format/Chunks.h"
#include "formats/reason/write/Seeds.h"
#include "formats/reason/write/Template.h"

namespace trell::ReasonWriter {

using namespace Reason;

// The numbers of the devices a write adds, handed out in order. The template's own devices keep the numbers below
// the first.
class DeviceNumbers {
public:
    static constexpr int64_t first = 21;

    // `count` numbers in a row, past those of the Master Section and the first mixer channel; the first of them.
    int64_t take(int64_t count = 1) {
        if (next_ <= firstMixChannel && masterDevice < next_ + count) next_ = firstMixChannel + 1;
        const int64_t taken = next_;
        next_ += count;
        return taken;
    }
    // A mixer channel's: the song's first takes the number Reason gives it, the others the next.
    int64_t channel() {
        if (channelTaken_) return take();
        channelTaken_ = true;
        return firstMixChannel;
    }

private:
    int64_t next_ = first;
    bool channelTaken_ = false;
};

// What the written devices add to the rack beyond the template, written into its rack, mixer plan and device list
// at the end.
struct Rack {
    DeviceNumbers numbers;
    std::vector<std::vector<int64_t>> columns;  // the written devices a track at a time, after the template's
    std::vector<int64_t> channels;              // the mixer channels, in the mixer's order
    std::vector<Bytes> effectKinds;             // of the stock effects, for the song's list of devices it uses
};

// The device library's seeds by key, which must hold those of the MIDI Out device and the VST3 hosts, and the
// arpeggiator's seed.
inline constexpr int64_t midiOutSeed = 23;
inline constexpr int64_t vst3InstrumentSeed = 24;
inline constexpr int64_t vst3EffectSeed = 26;
struct Library {
    static Library load(const SeedFolder& seeds);

    std::map<int64_t, NodePtr> devices;
    std::pair<NodePtr, NodePtr> arp;
};

}  // namespace trell::ReasonWriter
