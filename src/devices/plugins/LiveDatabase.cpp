// Live's plug-in database, an SQLite file.

#include <algorithm>

#include "base/SharedCache.h"
#include "base/Text.h"
#include "devices/plugins/HostCaches.h"
#include "devices/plugins/HostFiles.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Regex.h"
#include "platform/SQLiteRO.h"

namespace trell::VST3Twins {
namespace {

namespace ModuleRow {
// The columns must stay in the order of the enum below, which indexes the rows.
constexpr const char* query = "SELECT module_id, path, scanstate FROM plugin_modules";
enum Column { id, path, scanState };
}  // namespace ModuleRow

namespace PluginRow {
// The same holds here for the order of the columns. Sorting by `plugin_id` gives the classes of a
// module a fixed order.
constexpr const char* query =
    "SELECT module_id, dev_identifier, name, vendor FROM plugins WHERE enabled = 1 ORDER BY plugin_id";
enum Column { moduleID, device, name, vendor };
}  // namespace PluginRow

std::optional<LiveClass> classIn(const SQLiteRO::Row& row) {
    // Group 1 is the kind of device and group 2 the identifier:
    // "01234567-89ab-cdef-0123-456789abcdef" becomes "0123456789ABCDEF0123456789ABCDEF". The form
    // has no end anchor, so text after the identifier is ignored.
    static const Regex device("^device:vst3:([a-z]+):([0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12})");
    const auto match = device.search(row[PluginRow::device].value_or(""));
    if (!match) return std::nullopt;
    const std::string cid = upperASCII(replaceAll(match->groups[2], "-", ""));
    return LiveClass{{cid, row[PluginRow::name].value_or(""), row[PluginRow::vendor].value_or("")}, match->groups[1]};
}

LiveModules readDatabase(const Path& database) {
    const auto moduleRows = SQLiteRO::rows(database, ModuleRow::query);
    const auto pluginRows = SQLiteRO::rows(database, PluginRow::query);
    // If either query fails, the result is empty. Modules without their classes would make
    // installed plug-ins look absent.
    if (!moduleRows || !pluginRows) return {};

    std::map<std::string, std::vector<LiveClass>> classesByModule;
    for (const SQLiteRO::Row& row : *pluginRows) {
        if (const auto found = classIn(row)) classesByModule[row[PluginRow::moduleID].value_or("")].push_back(*found);
    }
    LiveModules modules;
    for (const SQLiteRO::Row& row : *moduleRows) {
        const std::string path = withoutTrailingSlashes(row[ModuleRow::path].value_or(""));
        if (!isVST3Path(path)) continue;
        // A module without matching plug-in rows gets an empty list but is still entered, since
        // callers treat its path as known to Live. Only the scan state "1" counts as loaded.
        modules[path] = {row[ModuleRow::scanState] == "1", classesByModule[row[ModuleRow::id].value_or("")]};
    }
    return modules;
}

Path newestDatabase() {
    // The number decides, not the text: "Live-plugins-12.db" goes before "Live-plugins-9.db".
    static const Regex form(R"(^Live-plugins-([0-9]+)\.db\z)");
    return highestNumbered(homeFolder() / "Library/Application Support/Ableton/Live Database", form);
}

}  // namespace

const LiveModules& liveDB() {
    static SharedCache<Path, LiveModules> liveCache;
    // The path is determined on every call and serves as the cache key, so a different database is
    // not answered from the entry of another.
    const Path database = hostFile("TRELL_LIVE_PLUGINDB", newestDatabase);
    return liveCache.get(database, [&] { return readDatabase(database); });
}

LiveModules liveClasses() {
    const Folders folders = vst3Dirs();
    LiveModules present;
    for (const auto& entry : liveDB()) {
        const auto holdsIt = [&](const std::string& folder) {
            // The added slash keeps a folder "VST3" from claiming the bundles of a neighbour named
            // "VST3 Old".
            return entry.first.starts_with(withoutTrailingSlashes(folder) + '/');
        };
        // Rows can outlast their bundles, so a path must also exist as a folder.
        if (std::ranges::any_of(folders, holdsIt) && isFolder(entry.first)) present.insert(entry);
    }
    return present;
}

}  // namespace trell::VST3Twins
