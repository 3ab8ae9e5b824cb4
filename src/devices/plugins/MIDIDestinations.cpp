/*
 * Turns a JSON list from the environment into MIDI destinations, reading it anew on each call.
 */
#include "devices/plugins/MIDIDestinations.h"

#include <algorithm>

#include "platform/Environment.h"
#include "platform/Json.h"

namespace trell::ExternalInst {

std::vector<MIDIDestination> midiDestinations() {
    const auto rows = Json::parse(environmentValue("TRELL_MIDI_DESTINATIONS").value_or(""));
    // One row that is not an array rejects the whole list, whereas a row with the wrong length or
    // types is merely skipped below.
    if (!rows || !std::ranges::all_of(rows->elements(), &Json::isArray)) return {};
    std::vector<MIDIDestination> destinations;
    for (const Json& row : rows->elements()) {
        const Json::Array& items = row.elements();
        if (items.size() != 4) continue;
        const auto displayName = items[0].text(), device = items[1].text(), port = items[2].text();
        const auto uid = items[3].integer();
        if (displayName && device && port && uid) destinations.push_back({*displayName, {*device, *port, *uid}});
    }
    return destinations;
}

}  // namespace trell::ExternalInst
