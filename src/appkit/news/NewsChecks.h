// The rules for the texts, links, pictures and versions in the news. A `problem` is none for what passes.
#pragma once

#include "appkit/news/News.h"

namespace tavrin {

namespace NewsText {
// Control characters, and the marks that override the direction of text.
bool hasControl(std::string_view text, bool allowNewline);
}  // namespace NewsText

namespace NewsLinks {
std::optional<std::string> problem(const std::string& link, const News::Rules& rules);
}

namespace NewsImages {
struct Facts {
    std::string type;
    int64_t width;
    int64_t height;
};

// Reads the header of a PNG or JPEG file, and never the picture.
std::optional<Facts> probe(ByteView file);
std::optional<std::string> problem(const News::Image& image, const News::Rules& rules);
}  // namespace NewsImages

namespace NewsVersions {
// One to four numbers between dots.
std::optional<std::vector<int64_t>> parts(std::string_view version);
// -1, 0 or 1. A missing number is 0, and so is a text that is no version.
int compare(std::string_view a, std::string_view b);
}  // namespace NewsVersions

}  // namespace tavrin
