// Looking at files and reading them. Errors of the operating system are thrown as std::system_error.
#pragma once

#include <optional>
#include <vector>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell {

// These never throw, and all but `nameIsTaken` follow symbolic links.
bool pathExists(const Path& path);
bool nameIsTaken(const Path& path);
bool isRegularFile(const Path& path);
bool isFolder(const Path& path);
// Whether this process may make files in the folder, asked of the system by the folder's own bytes.
bool isWritableFolder(const Path& folder);
std::optional<int64_t> fileSize(const Path& path);
// Seconds since 1970. The time of the last change stands in where the file system keeps no time of birth.
std::optional<double> creationTime(const Path& path);
std::optional<double> modificationTime(const Path& path);
// Sorted by name. Empty when the folder cannot be read.
std::vector<Path> listFolder(const Path& folder);

// Absolute, with "." and ".." worked out from the text alone, and without a trailing slash.
Path standardised(const Path& path);

// The bytes of a file, mapped into memory. Like all reading here it opens regular files only, so that a song cannot
// make us wait on a pipe or a device.
class MappedFile {
public:
    explicit MappedFile(const Path& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    ~MappedFile();

    ByteView bytes() const& { return bytes_; }
    ByteView bytes() const&& = delete;
    // Lets the pages of a part that has been read go, so that reading a long file does not fill this process's memory.
    // The part reads again as before.
    void release(ByteView part) const;

private:
    ByteView bytes_;
};

// A file read a piece at a time, so that a long one never has to fit this process's memory or address space. Opens
// regular files only, and throws as `MappedFile` does.
class FilePieces {
public:
    static constexpr int64_t pieceBytes = int64_t{16} << 20;

    explicit FilePieces(const Path& path);
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;
    ~FilePieces();

    int64_t size() const { return size_; }
    // At most `length` bytes from `offset`, fewer at the end of the file.
    Bytes read(int64_t offset, int64_t length) const;
    // Visits all the bytes in order, in pieces of at most `pieceBytes`.
    template <class Visit>
    void forEach(Visit visit) const {
        for (int64_t at = 0; at < size_; at += pieceBytes) visit(ByteView(read(at, pieceBytes)));
    }

private:
    Path path_;
    int descriptor_;
    int64_t size_;
};

Bytes readFile(const Path& path);
Bytes readFileStart(const Path& path, int64_t mostBytes);
// None when the file cannot be read.
std::optional<MappedFile> tryMapFile(const Path& path);

// Throws the error in `errno`: "cannot open <path>: No such file or directory".
[[noreturn]] void throwSystemError(std::string_view action, const Path& path);

}  // namespace trell
