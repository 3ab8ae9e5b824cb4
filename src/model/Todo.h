// The to-do list: what the user must do by hand after a conversion.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/Entity.h"

namespace trell {

enum class PluginRole;

// How much of a device reached the output.
enum class Carried { nothing, defaultState, partial };

// The entry that `add` returns is the one in the song's list, so later steps can complete it.
struct Todo {
    std::string track;    // empty for the whole project
    std::string kind;     // "instrument", "effect", "midi_fx", "track", "project", "audio", "beta", or another word
    std::string what;     // the thing as the user knows it
    std::string problem;  // why it did not carry over
    std::string action;
    std::string preset;
    std::string note;       // the warning that this entry stands for, which the text then leaves out
    std::string sourceApp;  // with `device`, identifies a built-in device
    std::string device;
    std::string suggestion;  // a replacement in the target application
    std::string vst3Name;
    std::string vst3Vendor;

    // Adding. An entry equal in track, kind, what and problem to one in the list is dropped, and that one returned.
    static TodoPtr add(Project& song, Todo entry);
    static TodoPtr plugin(Project& song, const std::string& track, const Plugin& plugin, const std::string& problem,
                          Carried carried = Carried::nothing, const std::string& note = "");
    static TodoPtr audioMissing(Project& song, const std::string& track, const std::string& what,
                                const std::string& note = "");

    // The stock sentence for a key such as "effect" or "effect_partial". Empty for an unknown key.
    static std::string actions(std::string_view key);
    // The kind of entry for a device of the role: "instrument", "effect" or "midi_fx".
    static std::string kindOf(PluginRole role);

    // Describing devices.
    // The name that the user knows.
    static std::string label(const Plugin& plugin);
    // The identity of a built-in device; empty for any other.
    static std::string deviceOf(const Plugin& plugin);
    // Empty when there is no preset worth naming.
    static std::string presetOf(const Plugin& plugin);
    // The application whose own device this is; empty when it belongs to none.
    static std::string builtIn(const Plugin& plugin);
    // Why the target cannot have the device. `fallback` is for one that belongs to no application.
    static std::string missing(const Plugin& plugin, std::string_view targetApp, const std::string& fallback);
    // The name that Logic shows for one it stores, and that Live shows for a device class. Others stay as they are.
    static std::string logicName(std::string_view stored);
    static std::string liveName(std::string_view deviceClass);

    // Reporting.
    struct Group {
        std::string track;
        std::vector<TodoPtr> entries;
    };
    using Row = std::map<std::string, std::string>;
    struct Heading {
        std::string source;
        std::string sourceApp;
        std::string output;
        std::string outputApp;
    };

    static constexpr std::string_view betaLine =
        "Tracker import is Beta: listen to the converted song next to the original and check timing, pitch and "
        "effects; levels can be a few dB off.";

    // By track, in the song's order.
    static std::vector<Group> groups(const Project& song);
    static std::vector<Row> entries(const Project& song);
    // The warnings that entries stand for.
    static std::set<std::string> covered(const Project& song);
    static std::string render(const Project& song, const Heading& heading);
};

}  // namespace trell
