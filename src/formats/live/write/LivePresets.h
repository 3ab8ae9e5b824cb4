// Live's own presets, and the set that a Drum Rack is taken from, each looked up once by what holds them: a set
// write, or the measure of what a device's settings lack.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Path.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// A parsed file whose elements a write copies.
struct LoadedFile {
    XmlDocument doc;
    XmlElement root;
};
// A Live 12 file (gzip or plain XML), or none when it cannot be read or is of another version.
std::optional<LoadedFile> loadLive12(const Path& file);

class LivePresets {
public:
    // Found beside `templateFile` first, when there is one, then where `findResource` looks.
    explicit LivePresets(std::optional<Path> templateFile) : templateFile_(std::move(templateFile)) {}

    // Live's default Simpler (`OriginalSimpler`), or none when its preset is missing.
    XmlElement simpler();
    // Live's default EQ Eight, or none.
    XmlElement eq8();
    // The preset's device of the class, or none when the class has no preset or it is missing.
    XmlElement stock(const std::string& deviceClass);
    // The version attributes of the stock device's preset file, in the order it holds them; empty when it has none or
    // is missing. The preset is looked up as `stock` looks it up.
    const std::vector<std::pair<std::string, std::string>>& schema(const std::string& deviceClass);

    // The Drum Rack without pads, and one of its pads.
    struct DrumRack {
        XmlElement rack;
        XmlElement branch;
    };
    // None when Live's Drum Rack set is missing or unusable.
    const DrumRack* drumRack();

    // Whether a file of the stand-in was taken.
    bool standInTaken() const { return standInTaken_; }

private:
    // Live's preset file at the path inside App-Resources whose root holds the device, or none.
    std::optional<LoadedFile> load(std::string_view relative, std::string_view device);

    std::optional<Path> templateFile_;
    bool standInTaken_ = false;
    XmlDocument copies_{"Prototypes"};  // holds the Drum Rack's parts, outside the set
    std::optional<std::optional<LoadedFile>> simpler_;
    std::optional<std::optional<LoadedFile>> eq8_;
    std::map<std::string, std::optional<LoadedFile>, std::less<>> stock_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>> schema_;
    std::optional<std::optional<DrumRack>> drumRack_;
};

}  // namespace trell::AbletonWriter
