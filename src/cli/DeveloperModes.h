// Modes that run one function of the kit on given data and print its answer, for scripts.
#pragma once

#include <string>
#include <vector>

namespace trell::cli {

// Returns false, and does nothing, when the first argument names no mode.
bool runDeveloperMode(const std::vector<std::string>& arguments);

}  // namespace trell::cli
