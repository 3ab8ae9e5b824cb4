// Finding the files that a set's `FileRef`s name: where they were, beside the set, in Live's libraries, where their
// aliases point, below the set's folder, and last by a search.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/Path.h"
#include "files/FoldedPaths.h"
#include "platform/Xml.h"

namespace trell::AbletonReader {

// A `FileRef` (or none) to the file it names, when that is found.
using Resolve = std::function<std::optional<Path>(XmlElement)>;

class SampleFinder {
public:
    // A file found only by the search is said in `warnings`.
    SampleFinder(Path setFolder, std::vector<Path> libraryRoots, std::vector<std::string>& warnings);

    std::optional<Path> resolve(XmlElement fileRef);
    // The places a `FileRef` names, in the order they are tried.
    std::vector<Path> storedPlaces(XmlElement fileRef) const;
    Resolve resolver();
    // The same, each sample that a set's Simplers name looked for once: their parts are read for the sampler and
    // kept for a set written from the song.
    Resolve partResolver();

private:
    // The files below the set's folder, listed once: the first of each name, and of each folded name.
    struct FolderFiles {
        std::map<std::string, Path, std::less<>> byName;
        std::map<std::string, Path, std::less<>> byFoldedName;
    };
    const FolderFiles& setFolderFiles();

    Path setFolder_;
    std::vector<Path> libraryRoots_;
    std::vector<std::string>& warnings_;
    std::map<std::string, std::optional<Path>, std::less<>> partSamples_;  // by the places and name a part gives
    std::optional<FolderFiles> setFiles_;
    FoldedPaths folded_;
};

}  // namespace trell::AbletonReader
