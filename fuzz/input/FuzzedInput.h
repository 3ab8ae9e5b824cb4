// How fuzzed bytes become a song on disk for each reader, and how a song on disk becomes those bytes again.
#pragma once

#include <optional>
#include <span>

#include "base/Bytes.h"
#include "base/Path.h"
#include "model/DAWFormat.h"

namespace trell::Fuzzing {

// A song that is one file is the bytes themselves. A gzipped one is compressed around them, so that the fuzzer works
// on what is inside. A zipped one or a folder holds entries, framed one after the other (see `framed`). A Reason song
// is its song stream, which is laid out in the song's block container: a changed length would otherwise shift the
// blocks and the fuzzer would seldom get past the container.
enum class Shape { file, gzip, zip, folder, reasonContainer };

struct FuzzedReader {
    DAWFormat format;
    const char* inputName;  // the song's name on disk, which tells its format
    Shape shape;
};

// Each reader that is fuzzed. A new one is one row.
std::span<const FuzzedReader> fuzzedReaders();
std::optional<FuzzedReader> fuzzedReader(std::string_view name);

// Entries of a zip archive or a folder.
struct Entry {
    std::string name;
    Bytes data;
};
using Entries = std::vector<Entry>;

// Each entry as a 16-bit name length, the name, a 32-bit data length and the data, little-endian. A length that runs
// past the end is cut to what is there, so every input frames some entries.
Bytes framed(const Entries& entries);
Entries unframed(ByteView bytes);

// Lays the bytes out in the folder as the reader's song, and returns its path. Names that would leave the folder are
// dropped for a folder, but kept in a zip archive, whose reader has to cope with them.
Path layOut(const FuzzedReader& reader, ByteView bytes, const Path& folder);

// The bytes that lay the song out again: the inverse of `layOut`. Entries above `mostEntryBytes` are left out.
Bytes fuzzedBytesOf(const FuzzedReader& reader, const Path& song, int64_t mostEntryBytes);

}  // namespace trell::Fuzzing
