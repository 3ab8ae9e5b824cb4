// Writes a new zip archive, entry by entry.
#pragma once

#include "base/ByteWriter.h"
#include "files/DeflateWriter.h"
#include "platform/Output.h"

namespace trell {

// Entries and archives past 4 GiB, and archives of more than 65534 entries, get zip64 records; smaller ones none.
class ZipWriter {
public:
    // What the local header and the directory record of an entry describe.
    struct Stored {
        uint16_t method;
        uint32_t crc;
        int64_t storedSize;
        int64_t size;
    };

    explicit ZipWriter(const Path& path);

    // With `compress`, an entry is deflated if that makes it shorter.
    void add(std::string_view name, ByteView data, bool compress);
    // An entry deflated already.
    void add(std::string_view name, const Deflated& data);
    // Without `compress`, the file is streamed a piece at a time.
    void addFile(std::string_view name, const Path& file, bool compress);

    // Without this the file is not an archive.
    void finish();

private:
    void addEntry(std::string_view name, const Stored& stored, ByteView body);
    void addDirectoryRecord(std::string_view name, const Stored& stored, int64_t offset);

    OutputFile file_;
    ByteWriter central_;
    int64_t count_ = 0;
};

}  // namespace trell
