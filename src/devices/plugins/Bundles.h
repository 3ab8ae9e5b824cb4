// The plug-in bundles on disk, read without loading any of them.
// Each list of folders is scanned once for the process, so what the scans hand out stays valid. Nothing here fails.
#pragma once

#include <map>
#include <vector>

#include "base/Path.h"
#include "devices/plugins/AUIdentifier.h"

namespace trell::VST3Twins {

struct VST3Class {
    std::string cid;  // upper case
    std::string name;
    std::string vendor;

    bool operator==(const VST3Class&) const = default;
};

// A class as its bundle's moduleinfo.json declares it.
struct DeclaredClass : VST3Class {
    std::vector<std::string> sub;  // the sub-categories

    bool hasCategory(std::string_view prefix) const;
};

// A VST3 bundle.
struct Bundle {
    std::string path;
    std::string bundleName;
    std::string exe;                                    // empty when there is no executable
    std::optional<std::vector<DeclaredClass>> classes;  // none without a readable moduleinfo.json

    // Whether its file name or its bundle name has this name key.
    bool isNamed(std::string_view nameKey) const;
};

// An Audio Unit as its component bundle declares it.
struct Component {
    AUIdentifier id;
    std::string path;
    std::string exe;
    int64_t version = 0;
    int64_t flags = 0;
    std::string vendor;
    std::string name;  // as registered: "Acme: Synth"

    std::string nameWithoutVendor() const;
};

using Folders = std::vector<std::string>;

// The folders in an environment variable, separated by ":". Only an absent variable gives the defaults.
Folders dirs(const char* variable, Folders defaults);
Folders vst3Dirs();
Folders auDirs();

// The bundles in the folders and up to three levels below them, depth first and by name.
std::vector<Path> bundles(const Folders& folders, std::string_view extension);

const std::vector<Bundle>& scan();

// In the order of the walk. Of two with one identifier, the first counts.
const std::vector<Component>& auComponents();
// Null when there is none.
const Component* auComponent(std::string_view auID);
// 0 when there is no component.
int64_t componentVersion(std::string_view auID);

}  // namespace trell::VST3Twins
