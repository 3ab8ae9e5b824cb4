#include "platform/Output.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/ConversionError.h"
#include "base/ScopeGuard.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"

namespace trell {
namespace {

enum class Removal { ifEmpty, withContents };

struct Creation {
    Path path;
    dev_t device;
    ino_t inode;
    Removal removal;
};

void undo(const Creation& made) {
    struct stat facts {};
    const bool stillOurs =
        lstat(made.path.c_str(), &facts) == 0 && facts.st_dev == made.device && facts.st_ino == made.inode;
    if (!stillOurs) return;
    std::error_code ignored;
    if (made.removal == Removal::withContents) {
        std::filesystem::remove_all(made.path, ignored);
    } else {
        std::filesystem::remove(made.path, ignored);
    }
}

}  // namespace

struct CreationJournal::Log {
    std::mutex mutex;
    std::vector<Creation> entries;
    bool abandoned = false;

    void undoFrom(size_t first) {
        for (; entries.size() > first; entries.pop_back()) undo(entries.back());
    }
};

namespace {

thread_local std::shared_ptr<CreationJournal::Log> currentLog;

[[noreturn]] void throwWriteFailure(std::string_view action, const Path& path) {
    const std::error_code code(errno, std::generic_category());
    throw WriteFailure(code, fmt::format("cannot {} {}", action, path.string()));
}

// A creation that failed for want of the folder that was to hold it, which its message names.
class MissingFolder : public WriteFailure {
public:
    MissingFolder(const Path& path, const Path& folder)
        : WriteFailure(std::make_error_code(std::errc::no_such_file_or_directory)),
          message_(fmt::format("cannot create {}: the folder {} does not exist", path.string(), folder.string())) {}

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

void throwCreationError(const Path& path) {
    const int error = errno;
    const Path folder = path.parent_path();
    if (error == ENOENT && !folder.empty() && !isFolder(folder)) throw MissingFolder(path, folder);
    errno = error;
    throwWriteFailure("create", path);
}

std::unique_lock<std::mutex> lockCurrentLog() {
    return currentLog ? std::unique_lock(currentLog->mutex) : std::unique_lock<std::mutex>();
}

// Creating and recording are one step for `abandon`, so nothing can appear behind its back. A failure names `shown`,
// the path that the caller asked for.
template <class SystemCall>
void create(const Path& path, Removal removal, SystemCall succeeds, const Path& shown) {
    const auto lock = lockCurrentLog();
    if (currentLog && currentLog->abandoned) throw ConversionError("the conversion was cancelled");
    if (!succeeds()) throwCreationError(shown);
    struct stat facts {};
    if (currentLog && lstat(path.c_str(), &facts) == 0) {
        currentLog->entries.push_back({path, facts.st_dev, facts.st_ino, removal});
    }
}

template <class SystemCall>
void create(const Path& path, Removal removal, SystemCall succeeds) {
    create(path, removal, succeeds, path);
}

}  // namespace

CreationJournal::CreationJournal() : isOutermost_(!currentLog) {
    if (isOutermost_) currentLog = std::make_shared<Log>();
    log_ = currentLog;
    const std::lock_guard lock(log_->mutex);
    firstEntry_ = log_->entries.size();
}

CreationJournal::~CreationJournal() {
    const std::lock_guard lock(log_->mutex);
    if (!kept_) log_->undoFrom(firstEntry_);
    if (isOutermost_) currentLog.reset();
}

void CreationJournal::abandon() {
    const std::lock_guard lock(log_->mutex);
    log_->abandoned = true;
    log_->undoFrom(firstEntry_);
}

namespace {

bool renameNoReplace(const Path& from, const Path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system that cannot rename without replacing can still link a file to a new name, which fails as well
    // when the name is taken.
    if (!isRegularFile(from) || link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

// A hidden name beside the file, short enough for any file system.
Path stagingPathOf(const Path& path) {
    constexpr size_t mostNameBytes = 200;
    std::string name = path.filename().string().substr(0, mostNameBytes);
    return path.parent_path() / ("." + name + "." + newUUID().substr(0, 8) + ".part");
}

}  // namespace

OutputFile::OutputFile(const Path& path) : path_(path), staging_(stagingPathOf(path)) {
    if (nameIsTaken(path)) {
        errno = EEXIST;
        throwCreationError(path);
    }
    create(
        staging_, Removal::ifEmpty,
        [&] {
            descriptor_ = open(staging_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // RDWR to be mapped
            return descriptor_ >= 0;
        },
        path);
}

OutputFile::~OutputFile() {
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    unlink(staging_.c_str());
}

void OutputFile::write(ByteView bytes) { writeAt(size_, bytes); }

void OutputFile::writeAt(int64_t offset, ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t written = pwrite(descriptor_, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throwWriteFailure("write", path_);
        bytes = bytes.subspan(written);
        offset += written;
    }
    size_ = std::max(size_, offset);
}

std::optional<int64_t> OutputFile::fill(int64_t size,
                                        const std::function<std::optional<int64_t>(std::span<uint8_t>)>& put) {
    // Mapped first: room that the process may not have, as under a cap on its memory, is no fault of the disk.
    void* start = size > 0
                      ? mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0)
                      : nullptr;
    if (start == MAP_FAILED && errno == ENOMEM) throw std::bad_alloc();
    if (start == MAP_FAILED) throwWriteFailure("write", path_);
    const std::span<uint8_t> room(static_cast<uint8_t*>(start), static_cast<size_t>(size));
    std::optional<int64_t> filled;
    {
        const ScopeGuard unmap([&] {
            if (!room.empty()) munmap(room.data(), room.size());
        });
        if (ftruncate(descriptor_, size) != 0) throwWriteFailure("write", path_);
        // Reserved before it is written: a page that found the disk full only when it was written back would end the
        // process.
        if (const int error = size > 0 ? posix_fallocate(descriptor_, 0, size) : 0; error != 0) {
            errno = error;
            throwWriteFailure("write", path_);
        }
        // The pages stay in the file's cache when this process lets them go, and come back when they are read again.
        // It stops before the mapping goes.
        constexpr size_t largeRoom = size_t{64} << 20;
        const std::jthread releaser([room](const std::stop_token& stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            while (room.size() >= largeRoom) {
                wake.wait_for(lock, stop, std::chrono::milliseconds(20), [&] { return stop.stop_requested(); });
                if (stop.stop_requested()) return;
                madvise(room.data(), room.size(), MADV_DONTNEED);
            }
        });
        filled = put(room);
    }
    if (ftruncate(descriptor_, filled.value_or(0)) != 0) throwWriteFailure("write", path_);
    size_ = filled.value_or(0);
    return filled;
}

void OutputFile::close() {
    if (::close(std::exchange(descriptor_, -1)) != 0) {
        const int error = errno;
        unlink(staging_.c_str());
        errno = error;
        throwWriteFailure("write", path_);
    }
    try {
        create(path_, Removal::ifEmpty, [&] { return renameNoReplace(staging_, path_); });
    } catch (...) {
        unlink(staging_.c_str());
        throw;
    }
}

void writeNewFile(const Path& path, ByteView bytes) {
    CreationJournal journal;
    OutputFile file(path);
    file.write(bytes);
    file.close();
    journal.keep();
}

void copyToNewFile(const Path& source, const Path& path) {
    const FilePieces file(source);
    CreationJournal journal;
    OutputFile copy(path);
    file.forEach([&](ByteView piece) { copy.write(piece); });
    copy.close();
    journal.keep();
}

namespace {

bool writeAll(int descriptor, ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

// Files and folders, each with the error of the call that failed: the library's own copy reports a full disk as an
// input/output error.
bool copyTree(const Path& from, const Path& to) {
    struct stat facts {};
    if (lstat(from.c_str(), &facts) != 0) return false;
    if (S_ISDIR(facts.st_mode)) {
        if (mkdir(to.c_str(), 0777) != 0) return false;
        return std::ranges::all_of(listFolder(from),
                                   [&](const Path& entry) { return copyTree(entry, to / entry.filename()); });
    }
    if (S_ISLNK(facts.st_mode)) {
        std::error_code failed;
        std::filesystem::copy_symlink(from, to, failed);
        errno = failed.value();
        return !failed;
    }
    std::optional<FilePieces> source;
    try {
        source.emplace(from);
    } catch (const std::system_error& error) {
        errno = error.code().value();
        return false;
    }
    const int descriptor = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    bool written = true;
    try {
        source->forEach([&](ByteView piece) { written = written && writeAll(descriptor, piece); });
    } catch (const std::system_error& error) {
        errno = error.code().value();
        written = false;
    }
    const int error = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written) errno = error;
    return written && closed;
}

// A copy under a hidden name beside the target, then one rename: the target appears whole or not at all.
bool copyIntoPlace(const Path& from, const Path& to) {
    const Path staging = to.parent_path() / ("." + to.filename().string() + "-" + newUUID());
    std::error_code ignored;
    if (copyTree(from, staging) && renameNoReplace(staging, to)) {
        std::filesystem::remove_all(from, ignored);
        return true;
    }
    const int error = errno;
    std::filesystem::remove_all(staging, ignored);
    errno = error;
    return false;
}

}  // namespace

void moveToNewPath(const Path& from, const Path& to) {
    create(to, Removal::withContents,
           [&] { return renameNoReplace(from, to) || (errno == EXDEV && copyIntoPlace(from, to)); });
}

void createFolders(const Path& folder) {
    const Path path = withoutTrailingSlash(folder);
    if (path.empty() || isFolder(path)) return;
    createFolders(path.parent_path());
    try {
        create(path, Removal::ifEmpty, [&] { return mkdir(path.c_str(), 0777) == 0; });
    } catch (const WriteFailure& error) {
        // Another run made it meanwhile; it is theirs to remove.
        if (error.code() != std::errc::file_exists || !isFolder(path)) throw;
    }
}

void requireFolderOf(const Path& file) {
    const Path folder = file.parent_path();
    if (!folder.empty() && !isFolder(folder)) throw MissingFolder(file, folder);
}

namespace {

constexpr std::string_view workPrefix = "trell-";
// A work folder is locked by the process that made it for as long as that process lives: the lock goes with it,
// however it ends. The mark tells such a folder from one that an older version made, which holds no lock.
constexpr const char* lockedMark = "user.trell.locked";

// A run killed while it made its folder leaves it under the hidden name, perhaps before it was locked.
constexpr auto unfinishedAge = std::chrono::minutes(1);

bool isAbandoned(const Path& folder, bool hidden) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return false;
    char mark = 0;
    std::error_code error;
    const bool judged =
        hidden ? std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(folder, error) >
                         unfinishedAge &&
                     !error
               : fgetxattr(descriptor, lockedMark, &mark, 1) == 1;
    const bool unlocked = judged && flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    close(descriptor);
    return unlocked;
}

// The work folders of runs that ended without removing them, such as runs that were killed.
void removeAbandonedWorkFolders(const Path& temporary) {
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(temporary, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const Path& folder = entry->path();
        const std::string name = folder.filename().string();
        const bool hidden = name.starts_with('.');
        struct stat facts {};
        if (!std::string_view(name).substr(hidden ? 1 : 0).starts_with(workPrefix) ||
            lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != geteuid() ||
            !isAbandoned(folder, hidden)) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace

// Made under a hidden name, locked and marked, and only then given its own: no other run ever sees it unlocked.
namespace {

// The system's temporary folder, named as the C++ library looks for it, else /tmp: what is wrong with it, said so
// that the user sees what to mend. Returns the folder and how to speak of it.
std::pair<Path, std::string> temporaryFolder() {
    Path folder = "/tmp";
    std::string spoken = "the temporary folder /tmp";
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const std::optional<std::string> named = environmentValue(variable);
        if (!named || named->empty()) continue;
        folder = *named;
        spoken = fmt::format("the temporary folder {}, which {} names,", *named, variable);
        break;
    }
    struct stat facts {};
    if (stat(folder.c_str(), &facts) != 0) {
        if (errno == ENOENT) throw ConversionError(spoken + " does not exist");
        throw WriteFailure(std::error_code(errno, std::generic_category()), spoken + " cannot be looked at");
    }
    if (!S_ISDIR(facts.st_mode)) throw ConversionError(spoken + " is not a folder");
    return {standardised(folder), spoken};
}

}  // namespace

WorkFolder::WorkFolder() {
    const auto [temporary, spoken] = temporaryFolder();
    removeAbandonedWorkFolders(temporary);
    const std::string name = std::string(workPrefix) + newUUID();
    path_ = temporary / name;
    const Path hidden = temporary / ("." + name);
    std::error_code ignored;
    try {
        create(hidden, Removal::ifEmpty, [&] { return mkdir(hidden.c_str(), 0700) == 0; });
    } catch (const WriteFailure& failure) {
        throw WriteFailure(failure.code(), spoken + " cannot be written to");
    }
    owner_ = open(hidden.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (owner_ < 0 || flock(owner_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (owner_ >= 0) close(owner_);
        std::filesystem::remove_all(hidden, ignored);
        errno = error;
        throwWriteFailure("lock", hidden);
    }
    const char mark = 1;
    fsetxattr(owner_, lockedMark, &mark, 1, 0);  // where the file system holds no marks, the folder is never swept
    try {
        create(path_, Removal::withContents, [&] { return renameNoReplace(hidden, path_); });
    } catch (...) {
        close(owner_);
        std::filesystem::remove_all(hidden, ignored);
        throw;
    }
}

WorkFolder::~WorkFolder() {
    const auto lock = lockCurrentLog();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (owner_ >= 0) close(owner_);
}

}  // namespace trell
