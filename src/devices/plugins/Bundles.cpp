/*
 * Walks the plug-in folders for VST3 and Audio Unit bundles and builds records from their property
 * lists and module files. A folder list comes from an environment variable or the defaults,
 * `bundles` walks it, and the readers turn the paths found into Bundles or Components. `scan` and
 * `auComponents` keep the results in static caches keyed by the folder list, and the Audio Unit
 * lookups at the end search the cached list.
 */
#include "devices/plugins/Bundles.h"

#include <algorithm>
#include <set>

#include "base/Numbers.h"
#include "base/SharedCache.h"
#include "base/Text.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/NameKeys.h"
#include "files/FileNames.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "platform/PropertyList.h"
#include "platform/Regex.h"

namespace trell::VST3Twins {
namespace {

constexpr std::string_view vendorSeparator = ": ";

// The system folder comes before the user's and the walk keeps that order, so by default an Audio
// Unit installed in both is taken from the system folder.
Folders pluginFolders(const char* variable, std::string_view kind) {
    const Path folder = Path("Library/Audio/Plug-Ins") / kind;
    return dirs(variable, {"/" / folder, homeFolder() / folder});
}

// A matching folder is taken whole and not entered, so a bundle nested inside another is not
// found. With `levelsLeft` at 3, root/a/b/c/X.vst3 is still reached: c is listed with 0 left, and
// only its plain subfolders are not entered.
void collectBundles(const Path& folder, std::string_view extension, int levelsLeft, std::vector<Path>& found) {
    for (const Path& entry : listFolder(folder)) {
        if (!isFolder(entry)) continue;
        if (fileName(entry).ends_with(extension)) {
            found.push_back(entry);
        } else if (levelsLeft > 0) {
            collectBundles(entry, extension, levelsLeft - 1, found);
        }
    }
}

PropertyList infoOf(const Path& bundle) { return PropertyList::ofFile(bundle / "Contents/Info.plist"); }

// Without CFBundleExecutable, the bundle's own file stem serves as the name. A name that holds a
// slash is refused, so the result lies directly in Contents/MacOS or is empty.
std::string executableOf(const Path& bundle, const PropertyList& info) {
    const std::string name = info["CFBundleExecutable"].text().value_or(fileStem(bundle));
    const Path executable = bundle / "Contents/MacOS" / name;
    return lastComponent(name) == name && isRegularFile(executable) ? executable.string() : "";
}

// The file allows trailing commas, which JSON does not.
std::optional<Json> moduleInfoOf(const Path& bundle) {
    // Turns `[1, 2, ]` into `[1, 2 ]`: the group puts back the blanks and the bracket, and just
    // the comma goes. The possessive `*+` keeps the match from backtracking through long runs of
    // blanks.
    static const Regex trailingComma(R"(,(\s*+[}\]]))");
    const auto file = tryMapFile(bundle / "Contents/Resources/moduleinfo.json");
    if (!file || !isValidUTF8(asText(file->bytes()))) return std::nullopt;
    return Json::parse(trailingComma.replaceAll(asText(file->bytes()), "$1"));
}

// No value means that there is no usable module file, while an empty list means that the file was
// read but gave no usable class. Keep the two apart when changing the returns.
std::optional<std::vector<DeclaredClass>> declaredClasses(const Path& bundle) {
    const auto info = moduleInfoOf(bundle);
    if (!info || !info->isObject()) return std::nullopt;
    const std::string factoryVendor = (*info)["Factory Info"]["Vendor"].text().value_or("");
    const Json::Array& entries = (*info)["Classes"].elements();
    std::vector<DeclaredClass> classes;
    // One entry that is not an object discards the whole list instead of giving a partial one.
    if (!std::ranges::all_of(entries, &Json::isObject)) return classes;
    for (const Json& entry : entries) {
        const std::string cid = entry["CID"].text().value_or("");
        // A module also lists classes that are not plug-ins of their own, such as edit
        // controllers.
        if (entry["Category"].text() != "Audio Module Class" || !isClassID(cid)) continue;
        DeclaredClass declared{
            {upperASCII(cid), entry["Name"].text().value_or(""), entry["Vendor"].text().value_or("")}};
        if (declared.vendor.empty()) declared.vendor = factoryVendor;
        for (const Json& category : entry["Sub Categories"].elements()) {
            // A sub-category that is not text is kept in its JSON form, so the number 5 becomes
            // "5".
            declared.sub.push_back(category.text().value_or(category.serialise()));
        }
        classes.push_back(std::move(declared));
    }
    return classes;
}

std::vector<Bundle> readBundles(const Folders& folders) {
    std::vector<Bundle> found;
    for (const Path& path : bundles(folders, ".vst3")) {
        const PropertyList info = infoOf(path);
        found.push_back(
            {path, info["CFBundleName"].text().value_or(""), executableOf(path, info), declaredClasses(path)});
    }
    return found;
}

// The vendor is what stands before the first separator: "Acme: Synth" gives "Acme", while `name`
// keeps the whole text. Missing texts become empty, missing numbers become 0, and numbers beyond
// 64 bits are clamped.
Component componentOf(const PropertyList& entry, const Path& bundle, const std::string& executable) {
    const auto text = [&](std::string_view key) { return entry[key].text().value_or(""); };
    const auto number = [&](std::string_view key) { return clampToInteger<int64_t>(entry[key].number().value_or(0)); };
    const std::string name = text("name");
    const size_t separator = name.find(vendorSeparator);
    return {.id = {text("type"), text("subtype"), text("manufacturer")},
            .path = bundle,
            .exe = executable,
            .version = number("version"),
            .flags = number("flags"),
            .vendor = separator == name.npos ? "" : name.substr(0, separator),
            .name = name};
}

std::vector<Component> readComponents(const Folders& folders) {
    std::vector<Component> components;
    std::set<AUIdentifier> seen;
    for (const Path& path : bundles(folders, ".component")) {
        const PropertyList info = infoOf(path);
        const std::string executable = executableOf(path, info);
        for (const PropertyList& entry : info["AudioComponents"].elements()) {
            Component component = componentOf(entry, path, executable);
            // The dictionary test comes first, so that a malformed entry does not put its
            // identifier into `seen`. `insert` reports false for an identifier met before, and
            // that entry is dropped.
            if (entry.isDictionary() && seen.insert(component.id).second) components.push_back(std::move(component));
        }
    }
    return components;
}

}  // namespace

bool DeclaredClass::hasCategory(std::string_view prefix) const {
    return std::ranges::any_of(sub, [&](const std::string& category) { return category.starts_with(prefix); });
}

// `nameKey` must already be in the form that `normName` gives, because just the bundle's side is
// normalised here.
bool Bundle::isNamed(std::string_view nameKey) const {
    return normName(fileStem(path)) == nameKey || normName(bundleName) == nameKey;
}

// Splits at the same first separator as `componentOf`, so that vendor and remainder fit together:
// "A: B: C" gives "B: C".
std::string Component::nameWithoutVendor() const {
    const size_t separator = name.find(vendorSeparator);
    return separator == name.npos ? name : name.substr(separator + vendorSeparator.size());
}

// A variable that is set replaces the defaults and does not add to them.
Folders dirs(const char* variable, Folders defaults) {
    const auto value = environmentValue(variable);
    return value ? split(*value, ':') : defaults;
}

Folders vst3Dirs() { return pluginFolders("TRELL_VST3_DIRS", "VST3"); }
Folders auDirs() { return pluginFolders("TRELL_AU_DIRS", "Components"); }

std::vector<Path> bundles(const Folders& folders, std::string_view extension) {
    constexpr int levels = 3;
    std::vector<Path> found;
    for (const std::string& folder : folders) collectBundles(folder, extension, levels, found);
    return found;
}

// The folders are worked out at each call and serve as the cache key, so a changed variable gets a
// scan of its own.
const std::vector<Bundle>& scan() {
    static SharedCache<Folders, std::vector<Bundle>> scanCache;
    const Folders folders = vst3Dirs();
    return scanCache.get(folders, [&] { return readBundles(folders); });
}

const std::vector<Component>& auComponents() {
    static SharedCache<Folders, std::vector<Component>> auCache;
    const Folders folders = auDirs();
    return auCache.get(folders, [&] { return readComponents(folders); });
}

// The pointer leads into the cached list, so the caller must not free it. Identifiers are unique
// there, so the first match is the only one.
const Component* auComponent(std::string_view auID) {
    const auto id = AUIdentifier::parse(auID);
    for (const Component& component : auComponents()) {
        if (component.id == id) return &component;
    }
    return nullptr;
}

// A component that declares no version gives 0 too, so 0 does not prove that the component is
// absent.
int64_t componentVersion(std::string_view auID) {
    const Component* component = auComponent(auID);
    return component ? component->version : 0;
}

}  // namespace trell::VST3Twins
