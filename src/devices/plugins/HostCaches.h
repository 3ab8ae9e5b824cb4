// What Bitwig Studio, Live and Reason learned by loading the installed VST3 plug-ins.
// Each file is read once for the process and never written. One that is missing or damaged gives fewer entries.
#pragma once

#include "devices/plugins/Bundles.h"

namespace trell::VST3Twins {

struct BitwigClass : VST3Class {
    std::string category;
};

struct LiveClass : VST3Class {
    std::string role;

    bool isInstrument() const { return role == "instr"; }
};

struct LiveModule {
    bool loaded = false;
    std::vector<LiveClass> classes;
};

struct ReasonClass : VST3Class {
    std::string bundle;
};

// These two are keyed by a bundle's path, without a trailing slash.
using BitwigCache = std::map<std::string, std::vector<BitwigClass>>;
using LiveModules = std::map<std::string, LiveModule>;
// Keyed by `reasonKey`.
using ReasonClasses = std::map<std::string, ReasonClass>;

const BitwigCache& bitwigCache();

const LiveModules& liveDB();
// The modules that lie in the VST3 folders and are still there.
LiveModules liveClasses();

std::string reasonKey(std::string_view name, std::string_view vendor);
const ReasonClasses& reasonDB();

}  // namespace trell::VST3Twins
