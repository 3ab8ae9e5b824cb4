/*
 * Reads the rack and its cables into lookup maps, then answers from them which mixer channel a
 * device plays through and which effects lie on the way. wire() has to fill the maps first, since
 * both searches only read them.
 */
#include "formats/reason/read/Wiring.h"

namespace trell::ReasonReader {

Wiring wire(const Chunks& tree) {
    Wiring wiring{.rack = devices(tree), .cables = cables(tree)};
    for (size_t i = 0; i < wiring.cables.size(); ++i) {
        const Cable& cable = wiring.cables[i];
        // The first audio cable in file order keeps the socket; later ones into it are ignored.
        if (cable.signal == CableSignal::audio) wiring.audioInto.try_emplace({cable.deviceA, cable.socketA}, i);
        wiring.neighbours[cable.deviceA].insert(cable.deviceB);
        wiring.neighbours[cable.deviceB].insert(cable.deviceA);
    }
    for (const auto& [id, device] : wiring.rack.devices) {
        if (isMixerChannel(device.kind)) wiring.inserts.insert(device.chain.begin(), device.chain.end());
    }
    for (const int64_t id : wiring.rack.order) {
        if (isMasterSection(wiring.rack.devices.at(id).kind)) {
            wiring.master = id;
            break;
        }
    }
    return wiring;
}

std::optional<int64_t> Wiring::channelOf(int64_t id) const {
    if (const Device* device = rack.find(id); device && isMixerChannel(device->kind)) return id;
    if (inserts.contains(id)) return std::nullopt;
    // Searches outward one cable at a time, so the nearest channel wins, and the visited set ends
    // loops. The master section and hardware interfaces are not searched beyond.
    std::set<int64_t> visited{id};
    std::vector<int64_t> frontier{id};
    while (!frontier.empty()) {
        std::vector<int64_t> next;
        for (const int64_t from : frontier) {
            const std::set<int64_t>* around = findValue(neighbours, from);
            if (!around) continue;
            for (const int64_t to : *around) {
                const Device* device = rack.find(to);
                if (!device || !visited.insert(to).second) continue;
                if (isMixerChannel(device->kind)) return to;
                if (!isMasterSection(device->kind) && !containsText(device->kind, "Hardware Interface")) {
                    next.push_back(to);
                }
            }
        }
        frontier = std::move(next);
    }
    return std::nullopt;
}

// Follows the audio cables backwards from the channel, so for source, A, B, channel it collects B,
// A and reverses them. A direct cable and a broken row both give an empty list.
std::vector<int64_t> Wiring::chainInto(int64_t channel, int64_t source) const {
    std::vector<int64_t> chain;
    int64_t at = channel;
    int64_t socket = CableLayout::channelInput;
    while (true) {
        const size_t* index = findValue(audioInto, std::pair(at, socket));
        if (!index) return {};
        const int64_t from = cables[*index].deviceB;
        if (from == source) break;
        // Meeting an effect twice means a cable loop, which would otherwise never end.
        const Device* device = rack.find(from);
        // A mixer (Mixer 14:2, Line Mixer 6:2, a channel) plays more than this row: it is no insert of it.
        if (!device || containsText(device->kind, "Mixer") || contains(chain, from)) return {};
        chain.push_back(from);
        at = from;
        socket = 0;  // an effect's left input
    }
    std::ranges::reverse(chain);
    return chain;
}

}  // namespace trell::ReasonReader
