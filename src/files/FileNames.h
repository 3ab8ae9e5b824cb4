// File names made from text in a song.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/Path.h"

namespace trell {

// A name of at most `mostCharacters` that any file system accepts, and that stays inside the folder it is joined to.
std::string safeFileName(std::string_view text, size_t mostCharacters);

// The last component of a path that a song gives, for joining to a folder. Empty if it would leave that folder.
std::string lastComponent(std::string_view path);

// The order of files found on disk: component by component (empty ones dropped), by Unicode scalar values; of two
// paths that agree as far as the shorter goes, the shorter comes first.
bool pathLess(const Path& a, const Path& b);

// Hands out the names of one folder so that no two are the same, even where case and accents' composition don't count.
class UniqueNames {
public:
    // "Kick" and ".wav" give "Kick.wav", then "Kick 2.wav", "Kick 3.wav" and so on.
    std::string claim(std::string_view stem, std::string_view ending = "", std::string_view separator = " ");

private:
    std::set<std::string> taken_;
    std::map<std::string, int> lastNumbers_;  // by wanted name, so that a thousand of one name are not counted anew
};

}  // namespace trell
