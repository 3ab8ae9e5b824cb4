/*
 * Goes through the platform layer for test files, and saves an environment variable's old value
 * before changing it.
 */
#include "support/Scratch.h"

#include <cstdlib>

#include "base/Collections.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

void assign(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), /*overwrite=*/1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace

Path Scratch::write(const Path& relative, ByteView bytes) const {
    const Path file = path() / relative;
    // The file may lie several folders deep, so its parent comes first.
    createFolders(file.parent_path());
    writeNewFile(file, bytes);
    return file;
}

std::vector<std::string> Scratch::names() const {
    std::vector<std::string> result;
    for (const Path& entry : listFolder(path())) result.push_back(fileName(entry));
    return result;
}

std::string readText(const Path& file) { return std::string(asText(readFile(file))); }

std::vector<Path> filesBelow(const Path& folder) {
    std::vector<Path> files;
    for (const Path& entry : listFolder(folder)) {
        // Only files are collected, so an empty folder leaves no trace in the result.
        if (isFolder(entry)) {
            append(files, filesBelow(entry));
        } else {
            files.push_back(entry);
        }
    }
    return files;
}

// `name_` must stay declared before `previous_`, whose initialiser reads it.
ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(environmentValue(name_.c_str())) {
    assign(name_, value);
}

// A variable that was unset before is removed again, not left empty.
ScopedVariable::~ScopedVariable() { assign(name_, previous_); }

}  // namespace trell
