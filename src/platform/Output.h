// Creating files and folders. Nothing here replaces what exists, and all of it can be undone by a CreationJournal.
// Errors of the operating system are thrown as std::system_error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell {

// A file or folder of ours that could not be made or written, as on a full disk. It fails the run with its cause: code
// that goes on without a file it cannot read lets it pass, since it is never the song's fault.
class WriteFailure : public std::system_error {
public:
    using std::system_error::system_error;
};

// While it lives, records what its thread creates through this header. Unless told to keep them, it removes those
// things when it ends, and nothing else: a folder in which someone else has put a file stays.
// Journals nest, and what an inner one keeps is still the outer one's to remove.
class CreationJournal {
public:
    CreationJournal();
    CreationJournal(const CreationJournal&) = delete;
    CreationJournal& operator=(const CreationJournal&) = delete;
    ~CreationJournal();

    void keep() { kept_ = true; }

    // For another thread: removes everything now, and makes every later creation on the journal's thread fail.
    void abandon();

    struct Log;

private:
    std::shared_ptr<Log> log_;
    size_t firstEntry_;
    bool isOutermost_;
    bool kept_ = false;
};

// A new file, written from start to end. It is written under a hidden name beside its path and renamed into place by
// `close`, so that a run killed in the middle leaves at most that hidden file, never a partial one under the name.
class OutputFile {
public:
    explicit OutputFile(const Path& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    void write(ByteView bytes);
    // Changes bytes that were written before, such as a length in a header.
    void writeAt(int64_t offset, ByteView bytes);
    // Lets `put` write up to `size` bytes at the start of the file through memory, and gives the number it wrote,
    // which the file then holds, or none when it gives none. What it writes goes to the disk as the system sees
    // fit: it never fills this process's memory. Throws std::bad_alloc when the process may not map that much.
    std::optional<int64_t> fill(int64_t size, const std::function<std::optional<int64_t>(std::span<uint8_t>)>& put);
    void close();

    int64_t size() const { return size_; }

private:
    Path path_;
    Path staging_;
    int descriptor_ = -1;
    int64_t size_ = 0;
};

// These two leave no partial file behind, even when the process is killed.
void writeNewFile(const Path& path, ByteView bytes);
void copyToNewFile(const Path& source, const Path& path);

// Moves a file or folder to a path that must be free; nothing there is ever replaced. Across file systems it is copied
// beside the target first and renamed into place, so the target's name never shows a half-made copy.
void moveToNewPath(const Path& from, const Path& to);

// Makes the folder and those above it, as far as they are missing.
void createFolders(const Path& folder);

// Throws, as creating the file there would, when the folder that is to hold it is missing: the message names it.
void requireFolderOf(const Path& file);

// A private folder in the temporary directory, "trell-" and a UUID, that is removed with all it holds. Making one
// removes the work folders that runs which are gone left behind.
class WorkFolder {
public:
    WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    const Path& path() const { return path_; }

private:
    Path path_;
    int owner_ = -1;  // the locked file that marks the folder as in use
};

}  // namespace trell
