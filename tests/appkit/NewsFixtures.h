/*
 * Supplies the sample time, link rules and small News documents that the news tests start from and
 * then alter.
 */
#pragma once

#include "appkit/news/NewsPackage.h"

namespace tavrin {

inline const Time noon = parseStamp("2026-05-14T12:00:00Z").value();
inline const News::Rules exampleRules{{"Example.org"}};

inline News::Message notice(std::string id, News::Launch launch = News::Launch::quiet) {
    return {std::move(id), News::Kind::notice, launch, "Hello", "Some news."};
}

// The default serial 5 leaves room for older and newer packages.
inline News newsOf(std::vector<News::Message> messages, int64_t serial = 5) {
    return {.app = "demo", .serial = serial, .generated = noon, .messages = std::move(messages)};
}

}  // namespace tavrin
