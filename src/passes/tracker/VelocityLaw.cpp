#include "passes/tracker/VelocityLaw.h"

#include "base/Interpolation.h"
#include "tracker/model/PlayedNote.h"

namespace trell::Tracker {
namespace {

// The dB that Logic's samplers play each velocity at.
constexpr Knot logicCurve[] = {{1, -29.53},  {2, -29.07},  {4, -28.17},  {6, -27.3},   {8, -26.45},  {10, -25.62},
                               {12, -24.82}, {16, -23.29}, {20, -21.84}, {24, -20.47}, {28, -19.16}, {32, -17.93},
                               {40, -15.63}, {48, -13.55}, {56, -11.64}, {64, -9.9},   {72, -8.29},  {80, -6.81},
                               {88, -5.44},  {96, -4.17},  {104, -2.99}, {112, -1.89}, {120, -0.85}, {127, 0}};

// Live's sampler takes this much off for each step of velocity, times its velocity amount.
constexpr double liveDBPerStep = 0.4;
// The amount is lowered where so many steps would take a sampler below the floor.
constexpr double liveStepsInReach = 57;
constexpr double liveFloorDB = -36;
constexpr double liveLeastAmount = 0.05;

// By tracker velocity, from 1.
using VelocityTable = std::array<int, topVelocity>;

template <class Law>
VelocityTable tableOf(Law velocityForDB) {
    VelocityTable table{};
    for (int velocity = 1; velocity <= topVelocity; ++velocity) {
        table[velocity - 1] = velocityForDB(dbFromGain(velocity / double{topVelocity}));
    }
    return table;
}

const VelocityTable& logicVelocities() {
    static const VelocityTable table =
        tableOf([](double level) { return nearestWholeX(logicCurve, level, 1, topVelocity); });
    return table;
}

// Also gives the samplers the amount that the table is made for.
VelocityTable liveVelocities(const std::vector<SamplerPtr>& samplers) {
    double amount = 1;
    for (const SamplerPtr& sampler : samplers) {
        const double room = (sampler->volume - liveFloorDB) / (liveDBPerStep * liveStepsInReach);
        amount = std::min(amount, std::max(room, liveLeastAmount));
    }
    for (const SamplerPtr& sampler : samplers) sampler->velVolume = amount;
    return tableOf([&](double level) { return roundedVelocity(level / (liveDBPerStep * amount) + topVelocity); });
}

void rewriteVelocities(const Track& track, const VelocityTable& table) {
    for (const MidiClipPtr& clip : track.midiClips) {
        for (Note& note : clip->notes) note.velocity = table[std::clamp(note.velocity, 1, topVelocity) - 1];
    }
}

}  // namespace

void velocityLaw(Project& song, DAWFormat target) {
    for (const TrackPtr& track : song.allTracks()) {
        std::vector<SamplerPtr> samplers;
        for (const PluginPtr& plugin : track->channel->plugins) {
            if (plugin->sampler) samplers.push_back(plugin->sampler);
        }
        if (samplers.empty()) continue;
        if (target == DAWFormat::logic) {
            rewriteVelocities(*track, logicVelocities());
        } else if (target == DAWFormat::ableton) {
            rewriteVelocities(*track, liveVelocities(samplers));
        } else {
            for (const SamplerPtr& sampler : samplers) sampler->velLinear = true;
        }
    }
}

}  // namespace trell::Tracker
