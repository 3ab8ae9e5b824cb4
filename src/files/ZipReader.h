// Reads zip archives with stored and deflated entries.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace trell {

class ZipReader {
public:
    struct Entry {
        std::string name;
        uint16_t method;
        int64_t csize;
        int64_t usize;   // as the archive declares it, which may be a lie
        int64_t offset;  // of the local header
    };

    explicit ZipReader(const Path& path);

    // Of a name that is there twice, the later record counts.
    const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }
    // Each name once, in the archive's order.
    const std::vector<std::string>& names() const { return names_; }

    // Fails when the entry holds more than `mostBytes`, which its bytes tell before any room is made for them, and for
    // an entry whose bytes overlap another's: no archive that a program writes has one, and entries that share one
    // stream would unpack it again and again.
    DecodedBytes read(std::string_view name, int64_t mostBytes) const;
    // The bytes of an entry kept as they are, where they lie in the archive; none for a deflated one.
    std::optional<ByteView> stored(std::string_view name) const;
    // Lets the pages of bytes read from the archive go, so that reading many entries does not fill this process's
    // memory.
    void release(ByteView part) const { data_.release(part); }
    // The same into a new file, as unpacked media of the MediaBudget. A stored entry goes there from the archive's
    // mapping, a piece at a time, and a deflated one is decoded into the file's mapping; one that this process may not
    // map fails as one that is too large does.
    void extract(std::string_view name, const Path& file, int64_t mostBytes) const;

private:
    int64_t readDirectoryRecord(int64_t offset);
    void findOverlaps();
    const Entry& entry(std::string_view name) const;

    MappedFile data_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::vector<std::string> names_;
    std::map<std::string, std::string, std::less<>> overlapping_;  // an entry to one whose bytes it shares
};

}  // namespace trell
