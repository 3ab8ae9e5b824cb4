/*
 * Opens the project data and the two property lists of a package, and draws the project's header
 * and audio paths from them. openPackage runs first: projectHeader takes its whole result,
 * metadataAudioPaths the alternative's list alone. A list that is no dictionary is swapped for an
 * empty one, so later lookups fall back to their defaults.
 */
#include "formats/logic/read/Package.h"

#include "base/Limits.h"
#include "base/Text.h"
#include "platform/FileSystem.h"

namespace trell::LogicRead {

namespace {

PropertyList dictionaryOrEmpty(const Path& file) {
    PropertyList list = PropertyList::ofFile(file);
    return list.isDictionary() ? list : PropertyList(PropertyList::Dictionary{});
}

}  // namespace

PackageFiles openPackage(const Path& package, std::string_view alternative) {
    const Path folder = package / "Alternatives" / std::string(alternative);
    PackageFiles files;
    files.projectData = readFile(folder / "ProjectData");
    files.meta = dictionaryOrEmpty(folder / "MetaData.plist");
    files.info = dictionaryOrEmpty(package / "Resources" / "ProjectInformation.plist");
    return files;
}

ProjectHeader projectHeader(const Path& package, const PackageFiles& files) {
    ProjectHeader header;
    const std::optional<std::string> variant = files.info["VariantNames"]["0"].text();
    header.name = variant ? *variant : fileStem(withoutTrailingSlash(package));
    header.sourceApp = files.info["LastSavedFrom"].text().value_or("Logic Pro");
    const std::optional<int64_t> rate = files.meta["SampleRate"].integer();
    // The range is checked before the narrowing to int; a rate of 0, or one above the limit, reads
    // as 48000.
    header.sampleRate = rate && *rate > 0 && *rate <= Limits::sampleRate ? static_cast<int>(*rate) : 48000;
    // With one of the two missing the joining space is left at an end, hence the trimming; with
    // both missing the key is empty.
    header.key = trimmed(
        files.meta["SongKey"].text().value_or("") + " " + files.meta["SongGenderKey"].text().value_or(""), blanks);
    return header;
}

std::vector<std::string> metadataAudioPaths(const PropertyList& meta) {
    std::vector<std::string> paths;
    for (const std::string_view key : {"AudioFiles", "UnusedAudioFiles"}) {
        for (const PropertyList& each : meta[key].elements()) {
            if (const auto text = each.text()) paths.push_back(*text);
        }
    }
    return paths;
}

}  // namespace trell::LogicRead
