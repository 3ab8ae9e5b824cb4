// The fixed names of the two devices: machines, parameters, song row labels and trig conditions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trell::ElektronReader {

struct Decoded;

const std::map<int, std::string>& dn2Machines();
const std::map<int, std::string>& dt2Machines();
const std::map<int, std::string>& dn2ParamNames();
const std::map<int, std::string>& dt2ParamNames();

// The names that a machine gives its own parameters, by device code and machine.
const std::map<int, std::string>* machineParamNames(std::string_view device, std::string_view machine);

// By the label number of a song row. The first two are empty.
const std::vector<std::string>& songLabels();
// By condition code; a code past the end has no name.
const std::vector<std::string>& condNames();

// The name of a locked parameter of track `track` in the kit `kit`, which is the pattern's own.
std::optional<std::string> lockName(const Decoded& project, int kit, int track, int pid);

}  // namespace trell::ElektronReader
