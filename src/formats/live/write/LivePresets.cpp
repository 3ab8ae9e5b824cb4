#include "formats/live/write/LivePresets.h"

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "devices/stock/LiveTranslation.h"
#include "files/Gzip.h"
#include "formats/live/format/Elements.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/SetValues.h"
#include "platform/FileSystem.h"

namespace trell::AbletonWriter {

std::optional<LoadedFile> loadLive12(const Path& file) {
    try {
        const Bytes bytes = readFile(file);
        DecodedBytes document(bytes.begin(), bytes.end());
        // If unpacking throws, the assignment never happens and the raw bytes go to the parser; a
        // parse error then ends in the outer catch as none.
        if (Gzip::isGzip(bytes)) {
            try {
                document = Gzip::decompress(bytes, Limits::inflatedDocumentBytes);
            } catch (const ConversionError&) {
                // taken as it is
            }
        }
        LoadedFile loaded{XmlDocument::parse(std::move(document)), {}};
        loaded.root = loaded.doc.root();
        // The dot matters: "12.0" passes, while "11.3", "120" and a missing attribute give none.
        if (!loaded.root || !loaded.root.attr("MinorVersion").value_or("").starts_with("12.")) return std::nullopt;
        return loaded;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<LoadedFile> LivePresets::load(std::string_view relative, std::string_view device) {
    const auto file = findResource(templateFile_, relative);
    if (!file) return std::nullopt;
    auto loaded = loadLive12(*file);
    if (!loaded || !loaded->root.child(device)) return std::nullopt;
    standInTaken_ = standInTaken_ || isStandIn(*file);
    return loaded;
}

XmlElement LivePresets::simpler() {
    if (!simpler_) simpler_.emplace(load(simplerPreset, "OriginalSimpler"));
    return *simpler_ ? (*simpler_)->root.child("OriginalSimpler") : XmlElement();
}

XmlElement LivePresets::eq8() {
    if (!eq8_) eq8_.emplace(load(eq8Preset, LiveFormat::eqEight));
    return *eq8_ ? (*eq8_)->root.child(LiveFormat::eqEight) : XmlElement();
}

XmlElement LivePresets::stock(const std::string& deviceClass) {
    if (const auto found = stock_.find(deviceClass); found != stock_.end())
        return found->second ? found->second->root.child(deviceClass) : XmlElement();
    // Inserting the empty entry first makes a class without a usable preset answer none from the
    // map next time. The reference stays good because a map does not move its entries.
    std::optional<LoadedFile>& entry = stock_[deviceClass];
    const auto relative = lookUp(StockFX::livePresets, deviceClass);
    if (!relative) return {};
    entry = load(*relative, deviceClass);
    if (!entry) return {};
    auto& schema = schema_[deviceClass];
    for (const char* attribute : {"MinorVersion", "SchemaChangeCount", "Creator"}) {
        if (const auto value = entry->root.attr(attribute)) schema.emplace_back(attribute, std::string(*value));
    }
    return entry->root.child(deviceClass);
}

const std::vector<std::pair<std::string, std::string>>& LivePresets::schema(const std::string& deviceClass) {
    static const std::vector<std::pair<std::string, std::string>> none;
    // Must run before the lookup below, as only it fills the map.
    stock(deviceClass);  // the schema is read with the preset, once
    const auto found = schema_.find(deviceClass);
    return found == schema_.end() ? none : found->second;
}

const LivePresets::DrumRack* LivePresets::drumRack() {
    if (!drumRack_) {
        // Marks the search as made before the early returns, so a later call gives null without
        // reading the set again.
        drumRack_.emplace();
        const auto file = findResource(templateFile_, std::string("Core Library/") + std::string(drumRackDemoSet));
        if (!file) return nullptr;
        auto loaded = loadLive12(*file);
        if (!loaded) return nullptr;
        XmlElement rack;
        walk(loaded->root, [&](XmlElement element) {
            if (!rack && element.name() == "DrumGroupDevice") rack = element;
        });
        const XmlElement branch = rack.child("Branches/DrumBranch");
        if (!rack || !branch) return nullptr;
        // The loaded set is local and goes when this block ends, so both parts are copied into a
        // document that the object keeps. The pads are removed from the copy alone, which leaves
        // the branch being copied untouched.
        const XmlElement rackCopy = copies_.root().appendCopy(rack);
        const XmlElement branchCopy = copies_.root().appendCopy(branch);
        rackCopy.child("Branches").removeChildren();
        rackCopy.child("ReturnBranches").removeChildren();
        standInTaken_ = standInTaken_ || isStandIn(*file);
        drumRack_->emplace(DrumRack{rackCopy, branchCopy});
    }
    return *drumRack_ ? &**drumRack_ : nullptr;
}

}  // namespace trell::AbletonWriter
