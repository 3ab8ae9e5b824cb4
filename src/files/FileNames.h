// File names made from text in a song.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/Path.h"

namespace trell {

// A name of at most `mostCharacters` that any file system accepts, and that stays inside the folder it is joined to.
std::string safeFileName(std::string_view text, size_t mostCharacters);

// The last component of a path that a song gives, for joining to a folder. Empty if it would leave that folder.
std::string lastComponent(std::string_view path);

// The name as it stands where a file system holds it, else its stem cut, the extension kept, to what one holds.
std::string fittingFileName(std::string_view name);

// The order of files found on disk: component by component (empty ones dropped), by Unicode scalar values; of two
// paths that agree as far as the shorter goes, the shorter comes first.
bool pathLess(const Path& a, const Path& b);

// Hands out names so that no two are the same, even where case and how accents are composed don't count, as on a
// Mac's disk: "Café" with its accent composed, "CAFÉ" and "Café" with a combining accent are one name there.
class UniqueNames {
public:
    // "Kick" and ".wav" give "Kick.wav", then "Kick 2.wav", "Kick 3.wav" and so on.
    std::string claim(std::string_view stem, std::string_view ending = "", std::string_view separator = " ");
    // The same for a whole file name, whose ending is its extension: ".wav" of "Kick.wav", none of ".hidden".
    std::string claimName(std::string_view name);
    // A name in the folder, clear of the names claimed in it before and of the files it holds already.
    Path claimFile(const Path& folder, std::string_view stem, std::string_view ending);
    // The same up to "<stem> <lastNumber><ending>"; nothing once those are taken.
    std::optional<Path> claimFile(const Path& folder, std::string_view stem, std::string_view ending, int lastNumber);
    // Makes a new file under the name that `claimFile` gives: `make` creates it at the checked path it is handed,
    // which is returned. Another run writing into the same folder may take the name between the look and the making:
    // then the next free name is taken.
    Path makeFile(const Path& folder, std::string_view stem, std::string_view ending,
                  const std::function<void(const Path&)>& make);

private:
    struct Names {
        std::set<std::string> taken;
        std::map<std::string, int> lastNumbers;  // by wanted name, so that a thousand of one name are not counted anew
        bool listed = false;
    };

    std::optional<std::string> claimIn(const Path& folder, std::string_view stem, std::string_view ending,
                                       std::string_view separator, int lastNumber);

    std::map<Path, Names> folders_;  // names that go to no folder under the empty path
};

}  // namespace trell
