// Looking for files by name in the folders that Logic keeps them in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Path.h"

namespace trell::LogicRead {

// The regular files below the folder whose names pass the test, in path order.
std::vector<Path> filesNamed(const Path& folder, const std::function<bool(const std::string&)>& test);

}  // namespace trell::LogicRead
