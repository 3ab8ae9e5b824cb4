// The system that runs the app, as the ping, the usage statistics and the failure reports name it.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

struct RunningSystem {
    std::string name;     // "Debian GNU/Linux"
    std::string version;  // major and minor number, "12" or "24.04"; empty where the system gives none

    // "Debian GNU/Linux 12"
    std::string text() const;

    // The distribution's own name and version, or else the kernel's.
    static RunningSystem current();
    // From the lines of an os-release file; an empty name where it has none.
    static RunningSystem fromOsRelease(std::string_view text);
};

}  // namespace tavrin
