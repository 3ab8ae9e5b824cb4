// Plug-ins as Live devices built element by element: a VST3, an Audio Unit, and an external instrument.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/live/write/Parameters.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

// An automated parameter of a plug-in, in the list its device holds.
struct PluginParameter {
    int64_t number;
    std::string name;
    double value;
};

// Files a to-do entry when the plug-in holds no state Live can read; the device then opens at its default.
XmlElement vst3Device(XmlElement devices, int id, const Plugin& plugin, const std::vector<PluginParameter>& parameters,
                      ParameterMaker make, Project& song, const std::string& where);
XmlElement auDevice(XmlElement devices, int id, const Plugin& plugin, const std::vector<PluginParameter>& parameters,
                    ParameterMaker make);
// Adds the notes on the instrument's routes to the song's warnings.
XmlElement externalDevice(XmlElement devices, int id, const Plugin& plugin, ParameterMaker make, Project& song,
                          const std::string& where);

// A VST3 class identifier: 32 hexadecimal digits.
bool isHex32(std::string_view text);
int64_t fourCCInt(std::string_view text);
std::optional<int64_t> auParamID(std::string_view text);
void hexText(XmlElement element, const std::optional<Bytes>& bytes);

}  // namespace trell::AbletonWriter
