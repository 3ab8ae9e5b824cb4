#include "formats/dawproject/write/RoundTrip.h"

#include <algorithm>

#include "formats/dawproject/format/Records.h"

namespace trell::DAWprojectWriter {

std::map<std::string, std::string> recordTexts(const Project& song, const RecordEntries& entries) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, record] : song.ext) texts[key] = record.json();
    // A record of its maps, named in the order of the keys of an object, and its version, whose name sorts after
    // theirs; its maps are written where they are, not copied into a value first.
    const auto put = [&](std::string_view key,
                         std::initializer_list<std::pair<const char*, const ExtValue::Object*>> maps) {
        if (std::ranges::all_of(maps, [](const auto& map) { return map.second->empty(); })) return;
        std::string text = "{";
        for (const auto& [name, map] : maps) text += ExtValue(name).json() + ':' + ExtValue::json(*map) + ',';
        texts[std::string(key)] = text + R"("version":1})";
    };
    // Entries made as texts are joined as they are, in the order of their ids, which is the order of the keys of an
    // object.
    const auto joined = [](const std::map<std::string, std::string>& entryTexts, std::string& text) {
        text += '{';
        for (const auto& [id, entry] : entryTexts) {
            if (text.back() != '{') text += ',';
            text += ExtValue(id).json() + ':' + entry;
        }
        text += '}';
    };
    using namespace DAWproject;
    put(RecordKey::auTwins, {{"devices", &entries.devices.twins}});
    if (!entries.devices.stock.empty()) {
        std::string& text = texts[std::string(RecordKey::stockDevices)];
        text = R"({"devices":)";
        joined(entries.devices.stock, text);
        text += R"(,"version":1})";
    }
    put(RecordKey::externalInstruments, {{"devices", &entries.devices.external}});
    put(RecordKey::drumPads, {{"tracks", &entries.structure.drumPads}});
    put(RecordKey::samplerAudio, {{"tracks", &entries.structure.samplerAudio}});
    put(RecordKey::sendRoutes, {{"helpers", &entries.structure.helpers}, {"sends", &entries.sends.sends}});
    const Timeline& timeline = entries.timeline;
    if (!timeline.originals.empty() || !timeline.lifted.empty()) {
        std::string& text = texts[std::string(RecordKey::laneOriginals)];
        text = R"({"lanes":)";
        joined(timeline.originals, text);
        text += R"(,"lifted":)";
        joined(timeline.lifted, text);
        text += R"(,"version":1})";
    }
    return texts;
}

}  // namespace trell::DAWprojectWriter
