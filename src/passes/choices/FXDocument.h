// Which built-in effects of Logic Pro 13, Ableton Live 12 and Reason 14 do the same musical job, and how well.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/DAWFormat.h"

namespace trell::FXMap {

// How well two devices agree, best first. `same` is a device and itself; `unknown`, two without a shared function.
enum class Tier { same, A, B, C, none, unknown };
constexpr auto rawValues(Tier) { return std::array{"same", "A", "B", "C", "none", ""}; }

struct Device {
    std::string_view id;
    DAWFormat application;
    std::string_view name;
    std::string_view category;
    std::string nativeKey;  // as a `Stock` names the device; empty for one that is not translated
};

// A device that serves a function.
struct Match {
    std::string_view device;
    std::string_view note;  // how it does: a mode, a circuit, a limitation
};

struct Function {
    std::string_view name;
    Tier tier;
    std::string_view availability;
    std::vector<Match> matches;
};

struct Data {
    std::vector<Device> devices;
    std::vector<Function> functions;                         // of equally good ones, the first describes a pair
    std::map<std::string_view, std::string_view> liveNames;  // by device class
};

const Data& data();

}  // namespace trell::FXMap
