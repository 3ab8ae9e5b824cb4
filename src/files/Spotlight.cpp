/*
 * Looks for files by exact name below a few folders and picks the best of several hits. find
 * gathers the top folders, filesNamed takes the candidates below each from a folder listing, and
 * order ranks those that remain. Listings and the walking budget hang on a thread-local pointer,
 * set by the outermost SearchScope of a thread and cleared when that scope ends. Without a scope,
 * each call of filesNamed walks anew with a fresh budget.
 */
#include "files/Spotlight.h"

#include <deque>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "base/Collections.h"
#include "base/Limits.h"
#include "files/Safety.h"
#include "platform/FileSystem.h"

namespace trell::Spotlight {
namespace {

namespace fs = std::filesystem;

// The files below one folder, as name and containing folder.
using Index = std::multimap<std::string, std::string>;

// What the searches of one conversion may still walk.
struct SearchBudget {
    int64_t entries = Limits::searchedEntriesInAll;
    int64_t trees = Limits::searchedTrees;
};

// Breadth first, so that a tree too large to search loses its remotest corners. Links to folders are not followed.
Index walk(const Path& top, SearchBudget& budget) {
    Index index;
    if (budget.trees <= 0) return index;
    --budget.trees;
    int64_t seen = 0;
    // The front folder is popped only after its entries are read, because files are indexed under
    // its path. Adding to the back of a deque leaves the reference to the front valid.
    for (std::deque<Path> folders{top}; !folders.empty(); folders.pop_front()) {
        for (const Path& entry : listFolder(folders.front())) {
            // Passing either bound returns what was indexed so far, with no sign that the tree was
            // cut short.
            if (++seen > Limits::searchedEntries || --budget.entries < 0) return index;
            std::error_code ignored;
            if (fs::is_directory(fs::symlink_status(entry, ignored))) {
                folders.push_back(entry);
            } else {
                index.emplace(fileName(entry), folders.front().string());
            }
        }
    }
    return index;
}

}  // namespace

struct SearchScope::Listings {
    std::map<Path, Index> byFolder;
    SearchBudget budget;
};

namespace {
thread_local SearchScope::Listings* currentListings = nullptr;
}  // namespace

SearchScope::SearchScope() {
    if (currentListings) return;
    listings_ = std::make_unique<Listings>();
    currentListings = listings_.get();
}

SearchScope::~SearchScope() {
    // An inner scope has no listings of its own, so its end leaves the outer one's in use.
    if (listings_) currentListings = nullptr;
}

std::vector<Path> filesNamed(const std::string& name, const Path& top) {
    Index unshared;
    const Index* index = &unshared;
    if (currentListings) {
        // A listing that is empty or cut short is kept too, so its tree is not walked again in
        // this scope.
        const auto [listing, isNew] = currentListings->byFolder.try_emplace(top);
        if (isNew) listing->second = walk(top, currentListings->budget);
        index = &listing->second;
    } else {
        SearchBudget budget;
        unshared = walk(top, budget);
    }

    std::vector<Path> files;
    for (auto [hit, end] = index->equal_range(name); hit != end; ++hit) files.push_back(Path(hit->second) / name);
    return files;
}

namespace {

// Compares whole path elements: /a/bc is not within /a/b, while a folder is within itself.
bool isWithin(const Path& inner, const Path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Counts the leading elements that both containing folders share: /songs/a/x.wav and
// /songs/b/y.wav give 2, the root and songs.
int64_t sharedFolders(const Path& a, const Path& b) {
    const Path folderA = standardised(a).parent_path();
    const Path folderB = standardised(b).parent_path();
    const auto firstDifferent = std::mismatch(folderA.begin(), folderA.end(), folderB.begin(), folderB.end()).first;
    return std::distance(folderA.begin(), firstDifferent);
}

}  // namespace

std::optional<Path> find(const std::string& name, std::optional<int64_t> size, const std::vector<Path>& near,
                         const Path& songFolder) {
    std::set<Path> tops{Safety::resolve(songFolder)};
    for (const Path& expected : near) tops.insert(Safety::resolve(expected.parent_path()));

    std::set<Path> hits;
    std::vector<Path> searched;
    // Paths sort element by element, so an outer folder comes before those inside it and is
    // already in searched when they are checked.
    for (const Path& top : tops) {
        // A folder inside one searched already holds nothing new.
        if (std::ranges::any_of(searched, [&](const Path& outer) { return isWithin(top, outer); })) continue;
        if (!isFolder(top)) continue;
        searched.push_back(top);
        for (const Path& file : filesNamed(name, top)) {
            if (isRegularFile(file) && (!size || fileSize(file) == size)) hits.insert(file);
        }
    }
    if (hits.empty() || (!size && hits.size() > 1)) return std::nullopt;
    return order({hits.begin(), hits.end()}, near).front();
}

std::vector<Path> order(std::vector<Path> files, const std::vector<Path>& near) {
    std::map<Path, std::tuple<int64_t, double, std::string>> ranks;
    for (const Path& file : files) {
        int64_t shared = 0;
        for (const Path& expected : near) shared = std::max(shared, sharedFolders(file, expected));
        // Smaller ranks come first, hence the minus: 3 shared folders give -3, ahead of -2. A file
        // without a creation time counts as the newest, and the path breaks ties.
        ranks[file] = {-shared, creationTime(file).value_or(std::numeric_limits<double>::infinity()), file.string()};
    }
    sortBy(files, [&](const Path& file) { return ranks.at(file); });
    return files;
}

}  // namespace trell::Spotlight
