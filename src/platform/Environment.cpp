#include "platform/Environment.h"

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace trell {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return value;
}

int64_t usableMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    int64_t usable = pages > 0 && pageBytes > 0 ? int64_t{pages} * pageBytes : INT64_MAX;
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        usable = std::min(usable, static_cast<int64_t>(std::min<rlim_t>(space.rlim_cur, INT64_MAX)));
    // The control group's limit, as either version of them states it: "max" where the group has none of its own, or
    // a number near the largest where the older version has none.
    for (const char* limitFile : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::string group;
        std::ifstream(limitFile) >> group;
        int64_t groupBytes = 0;
        const auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), groupBytes);
        if (error == std::errc() && end == group.data() + group.size() && groupBytes > 0)
            usable = std::min(usable, groupBytes);
    }
    return usable;
}

UserAccount currentUser() {
    passwd account{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    getpwuid_r(getuid(), &account, buffer.data(), buffer.size(), &found);
    if (!found) return {};
    // The full name is the first of several fields between commas.
    const std::string details = found->pw_gecos ? found->pw_gecos : "";
    return {found->pw_name, details.substr(0, details.find(',')), found->pw_dir};
}

Path homeFolder() {
    if (const auto home = environmentValue("HOME"); home && !home->empty()) return *home;
    return Path("/") / currentUser().home;
}

Path expandTilde(const Path& path) {
    const std::string& text = path.native();
    if (text != "~" && !text.starts_with("~/")) return path;
    return withoutTrailingSlash(homeFolder()).string() + text.substr(1);
}

Path programFolder() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

Path resourceFolder() { return programFolder().parent_path() / "share/trellan/Resources"; }

}  // namespace trell
