// Built-in sampler instruments. Positions inside a sample are fractions of its length.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/Path.h"
#include "model/Entity.h"

namespace trell {

// One sample of a multi-sample instrument.
struct SampleZone : Entity {
    explicit SampleZone(Path file) : file(std::move(file)) {}

    Path file;
    int rootKey = 60;
    double tune = 0;  // semitones
    double start = 0;
    double end = 1;
    double loopStart = 0;
    double volume = 0;  // dB
    double pan = 0;
    int keyLo = 0;
    int keyHi = 127;
    int velLo = 1;
    int velHi = 127;

    SampleZonePtr copy() const { return SampleZonePtr(new SampleZone(*this)); }

private:
    SampleZone(const SampleZone&) = default;
};

// What a sampler and a zone have alike: the sample, region, tuning, level, pan and ranges.
template <typename From, typename To>
void copyZoneFields(const From& from, To& to) {
    to.file = from.file;
    to.rootKey = from.rootKey;
    to.tune = from.tune;
    to.start = from.start;
    to.end = from.end;
    to.loopStart = from.loopStart;
    to.volume = from.volume;
    to.pan = from.pan;
    to.keyLo = from.keyLo;
    to.keyHi = from.keyHi;
    to.velLo = from.velLo;
    to.velHi = from.velHi;
}

struct Sampler : Entity {
    explicit Sampler(Path file) : file(std::move(file)) {}

    Path file;
    int rootKey = 60;
    double tune = 0;  // semitones
    double start = 0;
    double end = 1;
    bool loop = false;
    double loopStart = 0;
    bool reverse = false;
    bool gated = true;  // sustains while the note is held; otherwise a note triggers attack, hold and decay
    double attack = 0;  // seconds, as are hold, decay and release
    double hold = 0;
    double decay = 0;
    double sustain = 1;  // a level from 0 to 1
    double release = 0;
    double pan = 0;
    bool mono = false;      // one voice at a time
    double volume = 0;      // dB
    double velVolume = -1;  // how much velocity lowers the volume, 0 to 1; negative when not set
    bool velLinear = false;
    int keyLo = 0;
    int keyHi = 127;
    int velLo = 1;
    int velHi = 127;
    std::vector<SampleZonePtr> zones;  // empty for a single sample
    std::optional<int> bendRange;      // semitones

    // Takes the sample, region, tuning, level and ranges of the zone as its own first zone.
    void takeZone(const SampleZone& zone) { copyZoneFields(zone, *this); }

    // Its sample, region, tuning, level, pan and ranges as a zone of another sampler.
    SampleZonePtr asZone() const {
        auto zone = std::make_shared<SampleZone>(file);
        copyZoneFields(*this, *zone);
        return zone;
    }

    // A copy without the zones.
    SamplerPtr copyOne() const {
        SamplerPtr single(new Sampler(*this));
        single->zones.clear();
        return single;
    }

private:
    Sampler(const Sampler&) = default;
};

}  // namespace trell
