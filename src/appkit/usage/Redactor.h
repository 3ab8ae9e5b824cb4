// Takes what is personal out of a text, and leaves tags such as [folder 1] or [user] in its place.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tavrin {

struct Redactor {
    bool names = false;  // whether file names and quoted names may stay
    std::string userName;
    std::string fullName;
    std::string home;
    std::set<std::string> fileStems;      // replaced wherever they occur
    std::vector<std::string> knownPaths;  // likewise, even where they would not be recognised as paths

    // With the names and the home folder of whoever runs the program.
    static Redactor forCurrentUser();

    // A text that cannot be searched is withheld altogether.
    std::string redact(const std::string& text) const;

    // Whether the text holds one of the user's names.
    bool userWords(const std::string& text) const;
};

}  // namespace tavrin
