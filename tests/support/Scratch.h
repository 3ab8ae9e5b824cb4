// Files and settings that last for one test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/Output.h"

namespace trell {

// An empty folder that goes away with all it holds.
class Scratch {
public:
    const Path& path() const { return folder_.path(); }
    Path operator/(const Path& relative) const { return path() / relative; }

    // Makes the folders above the file too. Returns the file's path.
    Path write(const Path& relative, ByteView bytes) const;
    Path write(const Path& relative, std::string_view text) const { return write(relative, asBytes(text)); }

    // The names directly in the folder, sorted.
    std::vector<std::string> names() const;

private:
    WorkFolder folder_;
};

std::string readText(const Path& file);

// Every file below the folder, at any depth.
std::vector<Path> filesBelow(const Path& folder);

// Sets an environment variable, or with none removes it, until the scope ends. Programs started meanwhile see it too.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A home folder without Live, so that Live sets are written on the stand-in for Live's own files.
struct StandInHome {
    Scratch folder;
    ScopedVariable home{"HOME", folder.path().string()};
};

}  // namespace trell
