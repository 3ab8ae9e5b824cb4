// Looking for a file that is not where its song says.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Path.h"

namespace trell::Spotlight {

// Searches below `songFolder` and below the folders of the `near` files for exactly this name.
// With a size, gives the best file of that size. Without one, gives a file only when there is no other of its name.
std::optional<Path> find(const std::string& name, std::optional<int64_t> size, const std::vector<Path>& near,
                         const Path& songFolder);

// Every file of exactly this name below the folder, at any depth. Each folder tree is walked once for all searches.
std::vector<Path> filesNamed(const std::string& name, const Path& top);

// The nearest first, then the oldest.
std::vector<Path> order(std::vector<Path> files, const std::vector<Path>& near);

}  // namespace trell::Spotlight
