// A computer's plug-ins for one test.
#pragma once

#include <list>

#include "model/Project.h"
#include "support/Scratch.h"

namespace trell {

// While it lives, the kit and the tool see only the plug-ins that it is given. Install them all before the first
// question, for each inventory is read once.
class InstalledPlugins {
public:
    struct Class {
        std::string cid;
        std::string name;
        std::string vendor;
        std::string category;  // for Live, the role
    };

    struct Unit {
        std::string id;    // "aumu:Syn1:ACME"
        std::string name;  // "Acme: Synth One"
        std::string executable = "";
        std::string bundle = "";  // the file name without ".component", if it matters
    };
    static constexpr int unitVersion = 0x010203;

    InstalledPlugins();

    const Scratch& folder() const { return folder_; }

    void addAU(const Unit& unit);
    // These two return the bundle's path. The first writes a moduleinfo.json, the second only an executable.
    std::string addVST3(const std::string& name, const std::vector<Class>& classes);
    std::string addBareVST3(const std::string& name, std::string_view executable = "");

    // Each lists a bundle in that application's cache.
    void tellBitwig(const std::string& bundle, const std::vector<Class>& classes);
    void tellLive(const std::string& bundle, const std::vector<Class>& classes, int scanState = 1);
    void tellReason(const std::string& bundle, const Class& listed);

private:
    void appendTo(const Path& relative, ByteView bytes) const;

    Scratch folder_;
    std::list<ScopedVariable> variables_;
    int count_ = 0;
};

// A class identifier of one repeated digit.
inline std::string classID(char digit) { return std::string(32, digit); }

PluginPtr addAU(Channel& channel, std::string name, std::string id, PluginRole role = PluginRole::instrument);

}  // namespace trell
