#include "platform/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace trell {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return value;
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
