// Finding the file that a `FileRef` names: where it was, beside the set, in Live's libraries, where its alias points,
// below the set's folder, and last by a search.
#include "formats/live/read/Samples.h"

#include <fmt/core.h>

#include <deque>

#include "base/Bytes.h"
#include "base/Collections.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "files/Spotlight.h"
#include "platform/FileSystem.h"
#include "platform/Unicode.h"

namespace trell::AbletonReader {
namespace {

std::string valueOf(XmlElement element, std::string_view path) { return std::string(element.value(path).value_or("")); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The alias record is not decoded field by field: its printable strings are taken as paths, and those that name a
// volume as the places where the paths may lie.
std::vector<Path> aliasPaths(std::string_view hexText) {
    std::string digits;
    std::ranges::copy_if(hexText, std::back_inserter(digits), isHexDigit);
    if (digits.size() % 2 != 0) digits.pop_back();
    Bytes bytes = fromHex(digits).value_or(Bytes{});
    bytes.push_back(0);

    std::vector<std::string> volumes, paths;
    std::string run;
    for (const uint8_t byte : bytes) {
        if (byte >= 0x20) {
            run.push_back(static_cast<char>(byte));
            continue;
        }
        if (run.size() >= 2) {
            std::string text = repairUTF8(run);
            if (text.starts_with("/Volumes/")) {
                volumes.push_back(std::move(text));
            } else if (text.starts_with("/")) {
                paths.push_back(std::move(text));
            }
        }
        run.clear();
    }
    std::vector<Path> candidates;
    for (const std::string& path : paths) {
        candidates.emplace_back(path);
        for (const std::string& volume : volumes) candidates.emplace_back(volume + path);
    }
    return candidates;
}

// The file name to look for when no stored place holds the file; empty when the reference names none.
std::string searchedName(XmlElement fileRef) {
    std::string wanted = fileName(Path(valueOf(fileRef, "Path")));
    if (wanted.empty()) wanted = fileName(Path(valueOf(fileRef, "RelativePath")));
    if (wanted.empty()) wanted = valueOf(fileRef, "Name");
    return wanted;
}

}  // namespace

SampleFinder::SampleFinder(Path setFolder, std::vector<Path> libraryRoots, std::vector<std::string>& warnings)
    : setFolder_(std::move(setFolder)), libraryRoots_(std::move(libraryRoots)), warnings_(warnings) {}

std::vector<Path> SampleFinder::storedPlaces(XmlElement fileRef) const {
    const std::string stored = valueOf(fileRef, "Path");
    const std::string name = valueOf(fileRef, "Name");
    const XmlElement relative = fileRef.child("RelativePath");
    const std::string relativeText = valueOf(fileRef, "RelativePath");
    std::vector<Path> candidates;
    if (!stored.empty()) candidates.emplace_back(stored);
    if (!relativeText.empty()) {
        candidates.push_back(setFolder_ / relativeText);
        for (const Path& root : libraryRoots_) candidates.push_back(root / relativeText);
        if (!name.empty()) candidates.push_back(setFolder_ / name);
    } else if (relative && !relative.kids().empty()) {
        if (!name.empty()) {
            Path joined = setFolder_;
            for (const XmlElement folder : relative.kids()) joined /= std::string(folder.attr("Dir").value_or(""));
            candidates.push_back(joined / name);
            candidates.push_back(setFolder_ / name);
        }
    } else if (!name.empty()) {
        candidates.push_back(setFolder_ / name);
    }
    if (const XmlElement alias = fileRef.child("Data")) append(candidates, aliasPaths(alias.text()));
    return candidates;
}

std::optional<Path> SampleFinder::resolve(XmlElement fileRef) {
    if (!fileRef) return std::nullopt;
    const std::vector<Path> candidates = storedPlaces(fileRef);
    for (const Path& candidate : candidates) {
        if (isRegularFile(candidate)) return candidate;
    }
    // Sets made on a Mac may name a file in another case or another composition of its accents.
    for (const Path& candidate : candidates) {
        if (const auto found = folded_.find(candidate)) return found;
    }

    const std::string wanted = searchedName(fileRef);
    if (wanted.empty()) return std::nullopt;
    const FolderFiles& below = setFolderFiles();
    if (const auto found = below.byName.find(wanted); found != below.byName.end()) return found->second;
    if (const auto found = below.byFoldedName.find(Unicode::folded(wanted)); found != below.byFoldedName.end())
        return found->second;

    std::optional<int64_t> size = parseInteger(valueOf(fileRef, "SearchHint/FileSize"));
    if (!size) size = parseInteger(valueOf(fileRef, "OriginalFileSize"));
    const auto found = Spotlight::find(wanted, size, candidates, setFolder_);
    if (!found) return std::nullopt;
    warnings_.push_back(fmt::format("sample '{}' found by search at {}", wanted, found->parent_path().string()));
    return found;
}

Resolve SampleFinder::resolver() {
    return [this](XmlElement fileRef) { return resolve(fileRef); };
}

Resolve SampleFinder::partResolver() {
    return [this](XmlElement fileRef) -> std::optional<Path> {
        if (!fileRef) return std::nullopt;
        std::string key = searchedName(fileRef);
        for (const Path& place : storedPlaces(fileRef)) key += "\n" + place.string();
        if (const auto found = partSamples_.find(key); found != partSamples_.end()) return found->second;
        return partSamples_.emplace(std::move(key), resolve(fileRef)).first->second;
    };
}

const SampleFinder::FolderFiles& SampleFinder::setFolderFiles() {
    if (setFiles_) return *setFiles_;
    setFiles_.emplace();
    int64_t seen = 0;
    for (std::deque<Path> folders{setFolder_}; !folders.empty(); folders.pop_front()) {
        for (const Path& entry : listFolder(folders.front())) {
            if (++seen > Limits::searchedEntries) return *setFiles_;
            std::error_code ignored;
            if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, ignored))) {
                folders.push_back(entry);
            } else if (isRegularFile(entry)) {
                setFiles_->byName.try_emplace(fileName(entry), entry);
                setFiles_->byFoldedName.try_emplace(Unicode::folded(fileName(entry)), entry);
            }
        }
    }
    return *setFiles_;
}

}  // namespace trell::AbletonReader
