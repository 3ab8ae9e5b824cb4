// Regular expressions in ICU's syntax, on UTF-8 text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trell {

// A compiled pattern, which threads may share. A bad pattern, or a search that the engine gives up, throws a
// ConversionError. Flags go into the pattern: "(?i)kick".
class Regex {
public:
    struct Match {
        size_t begin;  // byte offsets in the text
        size_t end;
        std::vector<std::string> groups;  // the whole match first; empty for a group that took no part
    };

    explicit Regex(std::string_view pattern);

    std::optional<Match> search(std::string_view text) const;
    std::vector<Match> searchAll(std::string_view text) const;
    bool matchesWhole(std::string_view text) const;
    // "$1" in the replacement stands for the first group.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

    // A pattern that matches exactly this text.
    static std::string escaped(std::string_view text);

private:
    struct Compiled;
    class Search;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace trell
