/*
 * Answers questions about paths and reads regular files, either in pieces through a descriptor or
 * whole through a memory mapping. Both ways open the file through one function that refuses
 * folders, pipes and devices. The questions report failure as false or none, while the readers
 * throw the system's error, except for the mapping variant that turns it into none.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/ScopeGuard.h"

namespace trell {

namespace fs = std::filesystem;

bool pathExists(const Path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Looks at the name itself and does not follow a link, so a link whose target is gone counts here,
// though `pathExists` says false for it. A slash at the end would make the system follow the link.
bool nameIsTaken(const Path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(withoutTrailingSlash(path), ignored));
}

bool isRegularFile(const Path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool isFolder(const Path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool isWritableFolder(const Path& folder) { return isFolder(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::optional<int64_t> fileSize(const Path& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    return size;
}

std::optional<double> creationTime(const Path& path) {
    struct statx facts {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &facts) != 0) return std::nullopt;
    // Not every file system records a birth time; the mask tells whether this one did, and the
    // modification time stands in when it did not.
    const statx_timestamp& time = facts.stx_mask & STATX_BTIME ? facts.stx_btime : facts.stx_mtime;
    return static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9;
}

std::optional<double> modificationTime(const Path& path) {
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0) return std::nullopt;
    return static_cast<double>(facts.st_mtim.tv_sec) + facts.st_mtim.tv_nsec / 1e9;
}

std::vector<Path> listFolder(const Path& folder) {
    std::vector<Path> entries;
    std::error_code error;
    // An error ends the loop without throwing: a folder that cannot be opened gives an empty list,
    // and one that fails midway gives the entries found so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        entries.push_back(entry->path());
    }
    // The system lists entries in no particular order; sorting by the path's bytes makes the
    // result repeatable.
    std::ranges::stable_sort(entries, {}, &Path::native);
    return entries;
}

// Works on the text alone, so links are not resolved and the path need not exist: in /home,
// "x/../b/" becomes "/home/b".
Path standardised(const Path& path) {
    return withoutTrailingSlash((path.is_absolute() ? path : fs::current_path() / path).lexically_normal());
}

namespace {

// Merely opening a device can have effects, so the kind is tested before as well as after. Returns the descriptor
// and the size.
std::pair<int, int64_t> openRegularFile(const Path& path) {
    const auto requireRegular = [&](const struct stat& facts) {
        if (S_ISREG(facts.st_mode)) return;
        const std::errc reason = S_ISDIR(facts.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument;
        throw std::system_error(std::make_error_code(reason), "not a regular file: " + path.string());
    };
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0) throwSystemError("open", path);
    requireRegular(facts);

    // Should a pipe take the file's place after the first test, O_NONBLOCK keeps the open from
    // waiting for a writer; the second test then refuses it.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) throwSystemError("open", path);
    try {
        if (fstat(descriptor, &facts) != 0) throwSystemError("read", path);
        requireRegular(facts);
    } catch (...) {
        close(descriptor);
        throw;
    }
    return {descriptor, facts.st_size};
}

}  // namespace

FilePieces::FilePieces(const Path& path) : path_(path) { std::tie(descriptor_, size_) = openRegularFile(path); }

FilePieces::~FilePieces() { close(descriptor_); }

Bytes FilePieces::read(int64_t offset, int64_t length) const {
    // Cuts the request to what the file held when opened: of 100 bytes, 20 from offset 90 give 10,
    // and offset 120 gives -20, raised to 0.
    const int64_t wanted = std::clamp<int64_t>(std::min(length, size_ - offset), 0, size_);
    Bytes bytes(static_cast<size_t>(wanted));
    int64_t held = 0;
    while (held < wanted) {
        // Reads at a stated offset and leaves the descriptor's own position alone, so no call
        // depends on an earlier one. It may return less than asked, hence the loop.
        const ssize_t got = pread(descriptor_, bytes.data() + held, static_cast<size_t>(wanted - held), offset + held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throwSystemError("read", path_);
        if (got == 0) break;  // the file was cut short while it was read
        held += got;
    }
    bytes.resize(static_cast<size_t>(held));
    return bytes;
}

MappedFile::MappedFile(const Path& path) {
    const auto [descriptor, size] = openRegularFile(path);
    // The mapping stays valid after its descriptor is closed.
    const ScopeGuard closer([fd = descriptor] { close(fd); });
    // mmap refuses a length of zero, so an empty file keeps an empty view, which the destructor
    // takes as nothing to unmap.
    if (size == 0) return;

    const void* start = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (start == MAP_FAILED) throwSystemError("read", path);
    bytes_ = {static_cast<const uint8_t*>(start), static_cast<size_t>(size)};
}

MappedFile::MappedFile(MappedFile&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // The mapping held until now passes to `other`, whose destructor unmaps it.
    std::swap(bytes_, other.bytes_);
    return *this;
}

// Lets the system drop the part's pages from memory. The bytes stay readable, since a later access
// loads them from the file again. The start is rounded down because madvise wants a page boundary:
// with pages of 4096, address 5000 becomes 4096.
void MappedFile::release(ByteView part) const {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(part.data()) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(part.data() + part.size());
    if (part.empty() || end <= begin) return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
    if (!bytes_.empty()) munmap(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
}

Bytes readFile(const Path& path) {
    const MappedFile file(path);
    return toBytes(file.bytes());
}

Bytes readFileStart(const Path& path, int64_t mostBytes) {
    const MappedFile file(path);
    // Only the pages that are copied get loaded, however long the file is.
    return toBytes(file.bytes().first(std::min(mostBytes, std::ssize(file.bytes()))));
}

std::optional<MappedFile> tryMapFile(const Path& path) {
    try {
        return MappedFile(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

void throwSystemError(std::string_view action, const Path& path) {
    // Takes errno before anything else here can change it; callers must likewise call this
    // straight after the failed call.
    const std::error_code code(errno, std::generic_category());
    throw std::system_error(code, fmt::format("cannot {} {}", action, path.string()));
}

}  // namespace trell
