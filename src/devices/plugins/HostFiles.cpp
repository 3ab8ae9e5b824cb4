/*
 * Locates a file, by an environment variable or else by a search, and brings bundle paths into a
 * form that can be compared.
 */
#include "devices/plugins/HostFiles.h"

#include "base/NumberText.h"
#include "base/Text.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::VST3Twins {

Path hostFile(const char* variable, const std::function<Path()>& search) {
    const auto forced = environmentValue(variable);
    return forced ? Path(*forced) : search();
}

Path highestNumbered(const Path& folder, const Regex& form) {
    Path best;
    int64_t highest = 0;
    for (const Path& file : listFolder(folder)) {
        const auto match = form.search(fileName(file));
        if (!match) continue;
        // The leading zero makes an empty group count as 0, so a file without a number can still
        // be chosen but loses to a numbered one. Comparing numbers, not text, puts 10 above 9.
        const auto number = parseInteger('0' + match->groups[1]);
        // On a tie, the file listed later wins.
        if (!number || *number < highest || !isRegularFile(file)) continue;
        best = file;
        highest = *number;
    }
    return best;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.ends_with('/')) path.pop_back();
    return path;
}

// A trailing slash makes this false, so strip it first with `withoutTrailingSlashes`.
bool isVST3Path(std::string_view path) { return lowerASCII(path).ends_with(".vst3"); }

}  // namespace trell::VST3Twins
