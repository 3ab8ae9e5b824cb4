// Writes a new zip archive, entry by entry.
#pragma once

#include "base/ByteWriter.h"
#include "platform/Output.h"

namespace trell {

// Fails where the archive would pass the format's limits: 4 GiB and 65535 entries.
class ZipWriter {
public:
    explicit ZipWriter(const Path& path);

    // With `compress`, an entry is deflated if that makes it shorter.
    void add(std::string_view name, ByteView data, bool compress);
    // Without `compress`, the file is streamed from its mapping.
    void addFile(std::string_view name, const Path& file, bool compress);

    // Without this the file is not an archive.
    void finish();

private:
    void addDirectoryRecord(std::string_view name, ByteView facts, int64_t offset);

    OutputFile file_;
    ByteWriter central_;
    int64_t count_ = 0;
};

}  // namespace trell
