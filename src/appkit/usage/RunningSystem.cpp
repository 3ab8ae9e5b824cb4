/*
 * Finds a display name and a shortened version for the running system. `current` takes the first
 * os-release file from which `fromOsRelease` gets a name, and turns to the kernel when neither
 * yields one. Name and version therefore come from the same source and are never mixed.
 */
#include "appkit/usage/RunningSystem.h"

#include <QFile>
#include <QSysInfo>

#include "base/Text.h"

namespace tavrin {
namespace {

// "14.5.1" becomes "14.5", written as the system writes it ("24.04"); a version of one number stays one number.
std::string majorAndMinor(std::string_view version) {
    // Cuts at the first character that is neither a digit nor a dot: "6.1.0-18-amd64" is split as
    // "6.1.0" and gives "6.1". Without such a character `end` is npos and the whole text is kept.
    const size_t end = version.find_first_not_of("0123456789.");
    const std::vector<std::string> numbers = trell::split(version.substr(0, end), '.');
    if (numbers.empty()) return "";
    return numbers.size() == 1 ? numbers[0] : numbers[0] + "." + numbers[1];
}

// A value may be quoted, and a quoted one may hold escaped characters.
std::string unquoted(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
        return std::string(value);
    }
    std::string text;
    for (size_t index = 1; index + 1 < value.size(); ++index) {
        // Drops the backslash and takes the next character as it is. The bound stops a backslash
        // just before the closing quote from pulling that quote into the text.
        if (value[index] == '\\' && index + 2 < value.size()) ++index;
        text += value[index];
    }
    return text;
}

}  // namespace

std::string RunningSystem::text() const { return version.empty() ? name : name + " " + version; }

RunningSystem RunningSystem::fromOsRelease(std::string_view text) {
    RunningSystem system;
    for (const std::string& line : trell::split(text, '\n')) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trell::trimmed(std::string_view(line).substr(0, equals));
        const std::string value = unquoted(trell::trimmed(std::string_view(line).substr(equals + 1)));
        if (key == "NAME") system.name = value;
        if (key == "VERSION_ID") system.version = majorAndMinor(value);
    }
    // A version is of no use without its name: `text` would put it after an empty one.
    if (system.name.empty()) system.version.clear();
    return system;
}

RunningSystem RunningSystem::current() {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile release(file);
        if (!release.open(QIODevice::ReadOnly)) continue;
        RunningSystem system = fromOsRelease(release.read(64 * 1024).toStdString());
        if (!system.name.empty()) return system;
    }
    QString kernel = QSysInfo::kernelType();
    if (!kernel.isEmpty()) kernel[0] = kernel[0].toUpper();
    return {kernel.isEmpty() ? "unknown system" : kernel.toStdString(),
            majorAndMinor(QSysInfo::kernelVersion().toStdString())};
}

}  // namespace tavrin
