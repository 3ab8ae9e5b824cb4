#include "app/core/SongFolders.h"

#include <filesystem>

#include "base/Collections.h"
#include "pipeline/Detection.h"
#include "platform/FileSystem.h"

namespace trellan::SongFolders {
namespace {

using trell::Path;

// Folders named so below the opened one hold copies of the songs beside them. The walk does not enter them, and the
// folder the user opened is searched wherever it lies.
bool isBackup(const Path& path) { return trell::fileName(path) == "Backup"; }

bool isHidden(const Path& path) { return trell::fileName(path).starts_with('.'); }

bool isLink(const Path& path) {
    std::error_code error;
    return std::filesystem::is_symlink(path, error);
}

void walk(const Path& folder, std::vector<Path>& songs) {
    for (const Path& item : trell::listFolder(folder)) {
        if (isHidden(item) || isBackup(item)) continue;
        const auto format = trell::DAWFormats::detect(item);
        if (!format) {
            if (trell::isFolder(item) && !isLink(item)) walk(item, songs);
            continue;
        }
        if (const auto project = trell::DAWFormats::projectFolder(item, *format)) {
            if (!trell::contains(songs, *project)) songs.push_back(*project);
            continue;
        }
        songs.push_back(item);
        // Any other song that is a folder, such as a Logic project, is one song.
    }
}

}  // namespace

std::vector<Path> songsIn(const Path& path) {
    if (const auto format = trell::DAWFormats::detect(path)) {
        return {trell::DAWFormats::projectFolder(path, *format).value_or(path)};
    }
    if (!trell::isFolder(path)) return {};
    std::vector<Path> songs;
    walk(path, songs);
    return songs;
}

}  // namespace trellan::SongFolders
