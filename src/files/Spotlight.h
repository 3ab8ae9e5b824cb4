// Looking for a file that is not where its song says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/Path.h"

namespace trell::Spotlight {

// Searches below `songFolder` and below the folders of the `near` files for exactly this name.
// With a size, gives the best file of that size. Without one, gives a file only when there is no other of its name.
std::optional<Path> find(const std::string& name, std::optional<int64_t> size, const std::vector<Path>& near,
                         const Path& songFolder);

// Every file of exactly this name below the folder, at any depth. Within a SearchScope each folder tree is walked
// once for all searches; outside one, on every search.
std::vector<Path> filesNamed(const std::string& name, const Path& top);

// While it lives, the searches of its thread share their folder listings, so that a song that misses many files has
// each folder walked once. A conversion is one scope: a file put back afterwards is found by the next conversion.
// Scopes nest, and an inner one uses the outer one's listings.
class SearchScope {
public:
    SearchScope();
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
    ~SearchScope();

    struct Listings;

private:
    std::unique_ptr<Listings> listings_;  // only in the outermost scope
};

// The nearest first, then the oldest.
std::vector<Path> order(std::vector<Path> files, const std::vector<Path>& near);

}  // namespace trell::Spotlight
