// The effect devices of a Reason write: stock devices, VST3 effects and Combinators of parallel chains, cabled in
// series on a mixer channel or a return.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devices/stock/reason/ReasonFX.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/Rack.h"
#include "formats/reason/write/Report.h"
#include "formats/reason/write/Template.h"

namespace trell::ReasonWriter {

class Effects {
public:
    Effects(Project& song, const SeedFolder& seeds, const Library& library, Report& report, TemplateSong& doc,
            Rack& rack)
        : song_(song), seeds_(seeds), library_(library), report_(report), doc_(doc), rack_(rack) {}

    // The effects of a chain, cabled in series; on a mixer channel, between its send and return.
    std::vector<int64_t> addInserts(const Track& track, std::optional<int64_t> channel, const NodePtr& channelNode,
                                    const std::optional<std::vector<PluginPtr>>& given);
    // The VST3 that Reason loads for a plug-in; one whose state is not carried gets a to-do entry.
    std::optional<VST3Description> vst3Of(const Track& track, const Plugin& plugin);
    // A plug-in switched off in the source is written bypassed, or reported when its device has no switch for it.
    void bypassOrReport(const std::string& track, const Plugin& plugin, Node& device);

private:
    // A rack of parallel chains: a Spider Audio splits, each chain plays, a Line Mixer sums, all in a Combinator.
    std::optional<int64_t> combinator(const Track& track, const Plugin& rack);
    // The Combinator holding the rack's devices.
    NodePtr combinatorBox(const Track& track, const Plugin& rack, const Node& seed, int64_t n,
                          const std::vector<int64_t>& held);
    // The Spider Audio into each chain, each chain into the Line Mixer, and the sum out of the Combinator.
    void cableCombinator(const Track& track, const Plugin& rack, int64_t n, int64_t m,
                         const std::vector<std::vector<int64_t>>& chains);
    int64_t vst3Effect(const Track& track, const Plugin& plugin, const VST3Description& vst3);
    int64_t effectDevice(const Track& track, const Plugin& plugin, ReasonFX::DeviceChoice choice, const Node& seed);
    // A filter that passes nothing at its cutoff, where what opens it in the source (an LFO, an envelope follower,
    // lanes) is not written, is switched off, so that the sound passes.
    void passClosedFilter(const Track& track, const Plugin& plugin, Node& device);

    Project& song_;
    const SeedFolder& seeds_;
    const Library& library_;
    Report& report_;
    TemplateSong& doc_;
    Rack& rack_;
};

// Reports for the effects of a plug-in that earlier steps listed, before this writer says its own.
void dropTodos(Project& song, const std::string& track, const Plugin& plugin);

}  // namespace trell::ReasonWriter
