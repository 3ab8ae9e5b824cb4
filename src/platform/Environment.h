// What the process knows of its surroundings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Path.h"

namespace trell {

std::optional<std::string> environmentValue(const char* name);

// The memory this process may use: the machine's, or less where a limit on its address space or its control group
// says so.
int64_t usableMemoryBytes();

// Each is empty when the system does not know it.
struct UserAccount {
    std::string name;
    std::string fullName;
    Path home;
};
UserAccount currentUser();

Path homeFolder();
// "~" and "~/Music" lie in the home folder.
Path expandTilde(const Path& path);

// The folder of the running program.
Path programFolder();
// The kit's generated resources, in the build tree or an installation. It may be missing.
Path resourceFolder();

}  // namespace trell
