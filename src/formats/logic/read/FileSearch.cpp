/*
 * Walks a folder tree breadth first, with a queue of folders still to list, and gathers the
 * regular files whose names pass the caller's test. The final sort settles the order of the
 * result, whatever order the folders were visited in.
 */
#include "formats/logic/read/FileSearch.h"

#include <algorithm>
#include <deque>
#include <filesystem>

#include "base/Limits.h"
#include "files/FileNames.h"
#include "platform/FileSystem.h"

namespace trell::LogicRead {

std::vector<Path> filesNamed(const Path& folder, const std::function<bool(const std::string&)>& test) {
    std::vector<Path> found;
    int64_t seen = 0;
    for (std::deque<Path> folders{folder}; !folders.empty(); folders.pop_front()) {
        for (const Path& entry : listFolder(folders.front())) {
            if (++seen > Limits::searchedEntries) break;
            std::error_code ignored;
            // The status is that of a link itself, not its target, so a linked folder is not
            // queued and a ring of links cannot prolong the walk.
            if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, ignored))) {
                folders.push_back(entry);
            } else if (isRegularFile(entry) && test(fileName(entry))) {
                found.push_back(entry);
            }
        }
    }
    std::ranges::stable_sort(found, pathLess);
    return found;
}

}  // namespace trell::LogicRead
