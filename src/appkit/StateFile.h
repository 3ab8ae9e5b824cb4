// The kit's own files. Unlike a song, they are replaced when they change.
#pragma once

#include "appkit/JsonCoding.h"
#include "platform/FileSystem.h"

namespace tavrin {

// Makes the folder, and replaces the file in one step. Returns what went wrong, if anything did.
std::optional<std::string> replaceFile(const Path& file, ByteView bytes);

// A missing or unreadable file gives the defaults.
template <class State>
State loadState(const Path& file) {
    const auto content = trell::tryMapFile(file);
    return content ? parseJsonAs<State>(trell::asText(content->bytes())).value_or(State()) : State();
}

// A state that cannot be written lives on in memory.
template <class State>
void saveState(const Path& file, const State& state) {
    replaceFile(file, trell::asBytes(toJson(state).serialise()));
}

}  // namespace tavrin
