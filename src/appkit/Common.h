// What all of the app kit speaks in. Its texts are UTF-8, and become Qt's only in the views.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Path.h"
#include "platform/Json.h"

namespace tavrin {

using trell::Bytes;
using trell::ByteView;
using trell::Json;
using trell::Path;

using Time = std::chrono::sys_seconds;
using Clock = std::function<Time()>;

Time systemTime();

// "2026-05-14T09:30:00Z". All stamps have one width, so they sort as their times do.
std::string stamp(Time time);
std::optional<Time> parseStamp(std::string_view text);

// Whether the text has 1 to `mostBytes` characters, each an ASCII letter, a digit or one of `punctuation`.
bool isIdentifier(std::string_view text, size_t mostBytes, std::string_view punctuation);

}  // namespace tavrin
