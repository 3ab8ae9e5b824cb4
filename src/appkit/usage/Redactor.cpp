/*
 * Replaces personal details in a text with tags such as [folder 1]. One Redaction carries the text
 * through its steps: known paths, other paths, quoted names and file stems unless names are
 * allowed, then e-mail addresses and the user's own names. The steps share one table of numbers,
 * so a file gets the same tag in a path and in a sentence. Their order matters, because each works
 * on what the earlier ones left. If a conversion fails, the whole text is withheld.
 */
#include "appkit/usage/Redactor.h"

#include <fmt/core.h>

#include <map>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "platform/Environment.h"
#include "platform/Regex.h"
#include "platform/Unicode.h"

namespace tavrin {

using namespace trell;

namespace {

// These folder names stay readable inside a path, but not as its last part. A name added here will
// show in redacted text.
constexpr std::string_view plainFolders[] = {
    "Users",       "Volumes", "Music",    "Documents",   "Desktop", "Downloads",           "Library",
    "Logic",       "Ableton", "Projects", "Audio Files", "Samples", "Application Support", "Alchemy Samples",
    "Apple Loops", "Bounces", "tmp",      "private",     "var",     "Applications"};

// One character of a path's component. It stops before ", ", "; ", ": " and " (", where a sentence goes on, as in
// "cannot open /a/b: No such file or directory".
constexpr std::string_view componentCharacter = R"((?:(?![;,:] | \()[^\n'"“”‘’/\[\]]))";

// The pattern puts the closing mark in a character class, so it must be a single character.
constexpr std::pair<std::string_view, std::string_view> quotePairs[] = {
    {"'", "'"}, {"\"", "\""}, {"“", "”"}, {"‘", "’"}};

// Shorter words would match all over the text.
constexpr size_t shortestName = 3;

template <class Range>
std::vector<std::string> longestFirst(const Range& texts, size_t leastCharacters) {
    std::vector<std::string> kept;
    for (const std::string& text : texts) {
        if (Unicode::characterCount(text) >= leastCharacters) kept.push_back(text);
    }
    // The longer text goes first, since a shorter one inside it would break it up: "Rain" before
    // "Rainfall" would leave "[file 1]fall".
    sortBy(kept, [](const std::string& text) { return -static_cast<int64_t>(Unicode::characterCount(text)); });
    return kept;
}

std::vector<Regex> userPatterns(const Redactor& redactor) {
    std::vector<Regex> patterns;
    for (const std::string& name : {redactor.fullName, redactor.userName}) {
        // An empty name drops out here as well. Escaping makes a dot in a name match only a dot.
        if (Unicode::characterCount(name) >= shortestName) patterns.emplace_back("(?i)" + Regex::escaped(name));
    }
    return patterns;
}

// One text on its way through the steps. Within it, the same name always gets the same tag.
class Redaction {
public:
    Redaction(const Redactor& redactor, std::string text) : redactor_(redactor), text_(std::move(text)) {}

    std::string run() {
        replaceKnownPaths();
        replaceOtherPaths();
        if (!redactor_.names) {
            replaceQuotedNames();
            replaceFileStems();
        }
        // Addresses go before user names: once "[user]" stands right before the @, an address no
        // longer matches, and its domain would stay.
        text_ = Regex(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})").replaceAll(text_, "[e-mail]");
        for (const Regex& name : userPatterns(redactor_)) text_ = name.replaceAll(text_, "[user]");
        return text_;
    }

private:
    template <class Replacement>
    void replace(const std::string& pattern, Replacement replacement) {
        std::string result;
        size_t copied = 0;
        for (const Regex::Match& match : Regex(pattern).searchAll(text_)) {
            result += text_.substr(copied, match.begin - copied) + replacement(match.groups);
            copied = match.end;
        }
        // `text_` changes only now, because the offsets of the matches refer to the old one.
        text_ = result + text_.substr(copied);
    }

    // A known folder can begin a longer path, which is then rewritten whole.
    void replaceKnownPaths() {
        // At least 2 characters, since a known "/" would match at every slash.
        for (const std::string& known : longestFirst(redactor_.knownPaths, 2)) {
            const std::string alone = path(known);
            replace(fmt::format("{}((?:/{}+)*)", Regex::escaped(known), componentCharacter),
                    [&](const auto& groups) { return groups[1].empty() ? alone : path(groups[0]); });
        }
    }

    void replaceOtherPaths() {
        // A match needs a folder and a further slash after its first character, and cannot start
        // right after a letter, so "and/or/not" stays.
        replace(fmt::format(R"((?<![\w:])(?:~|/)(?:{0}+/)+{0}*)", componentCharacter),
                [&](const auto& groups) { return path(groups[0]); });
    }

    void replaceQuotedNames() {
        static const Regex numberedTag(R"(\[(file|folder|name) )");
        for (const auto& marks : quotePairs) {
            replace(fmt::format(R"({0}([^{1}\n]{{1,200}}){1})", marks.first, marks.second), [&](const auto& groups) {
                // A quotation that already holds a numbered tag stays, or the tag would itself be
                // hidden as a name.
                if (numberedTag.search(groups[1])) return groups[0];
                return fmt::format("{}{}{}", marks.first, tag("name", groups[1]), marks.second);
            });
        }
    }

    void replaceFileStems() {
        for (const std::string& stem : longestFirst(redactor_.fileStems, shortestName)) {
            text_ = replaceAll(text_, stem, tag("file", stem));
        }
    }

    std::string path(const std::string& whole) {
        const std::string& home = redactor_.home;
        // The added slash keeps the home "/Users/al" from matching "/Users/alan".
        const bool atHome = !home.empty() && (whole == home || whole.starts_with(home + '/'));
        const size_t lead = atHome ? home.size() : whole.starts_with('~') ? 1 : 0;

        // With that home, "/Users/al/Music/Demo/Take 1.wav" leaves the parts "", "Music", "Demo"
        // and "Take 1.wav". With names off and no tags given yet, it becomes "~/Music/[folder
        // 1]/[file 1].wav". The empty first part brings back the slash.
        const std::vector<std::string> parts = split(whole.substr(lead), '/', EmptyParts::keep);
        std::vector<std::string> rewritten;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            const bool isLast = i + 1 == parts.size();
            if (part.empty() || (!isLast && contains(plainFolders, part))) {
                rewritten.push_back(part);
            } else if (i > 0 && parts[i - 1] == "Volumes") {
                rewritten.push_back("[disk]");
            } else if (!isLast) {
                // The song's own package (Song.logicx/Alternatives/…) is named as its file line names it.
                rewritten.push_back(isSong(part) ? fileName(part) : tag("folder", part));
            } else {
                // A known folder is tagged whole, where `fileName` would leave the ".2" of "Mix
                // 1.2" standing.
                rewritten.push_back(isKnownFolder(whole) ? tag("folder", part) : fileName(part));
            }
        }
        return (lead > 0 ? "~" : "") + join(rewritten, "/");
    }

    // What follows a dot in its name is no extension, and must not stay.
    bool isKnownFolder(const std::string& folder) const {
        return std::ranges::any_of(redactor_.knownPaths,
                                   [&](const std::string& known) { return known.starts_with(folder + '/'); });
    }

    bool isSong(const std::string& part) const {
        // A folder without an extension may share the song's name, but it gets a folder tag.
        return !pathExtension(part).empty() && redactor_.fileStems.contains(fileStem(part));
    }

    std::string fileName(const std::string& name) {
        const std::string stem = fileStem(name);
        // Even with names allowed, a file name that contains the user's name is tagged. The
        // extension stays.
        if (redactor_.names && !redactor_.userWords(stem)) return name;
        return tag("file", stem) + name.substr(stem.size());
    }

    std::string tag(const std::string& kind, const std::string& value) {
        auto& numbers = numbers_[kind];
        // The size is read before the insertion, so the first value gets 1. A value seen before
        // keeps its number, and each kind counts separately.
        return fmt::format("[{} {}]", kind, numbers.try_emplace(value, numbers.size() + 1).first->second);
    }

    const Redactor& redactor_;
    std::string text_;
    std::map<std::string, std::map<std::string, size_t>> numbers_;  // by kind and value
};

}  // namespace

Redactor Redactor::forCurrentUser() {
    const UserAccount account = currentUser();
    // `path` adds its own slash to the home, so none may be left at the end.
    return {.userName = account.name, .fullName = account.fullName, .home = withoutTrailingSlash(homeFolder())};
}

std::string Redactor::redact(const std::string& text) const {
    try {
        // Numbers start afresh with each call, so tags from two texts cannot be matched up.
        return Redaction(*this, repairUTF8(text)).run();
    } catch (const ConversionError&) {
        return "[withheld: the text could not be checked for personal details]\n";
    }
}

bool Redactor::userWords(const std::string& text) const {
    return std::ranges::any_of(userPatterns(*this), [&](const Regex& name) { return name.search(text).has_value(); });
}

}  // namespace tavrin
