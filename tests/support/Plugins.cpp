/*
 * Sets up a pretend computer in a scratch folder: Audio Unit and VST3 bundles, and the plug-in
 * caches of Bitwig, Live and Reason, with environment variables naming each place. The add methods
 * write bundles and the tell methods write cache entries. Neither implies the other, so a test can
 * list a bundle that is absent or install one that no cache knows. For a matching pair, pass the
 * path that an add method returns to a tell method.
 */
#include "support/Plugins.h"

#include <fmt/core.h>
#include <sqlite3.h>

#include <fstream>

#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/PropertyListText.h"
#include "support/Songs.h"

namespace trell {
namespace {

// The length goes out in the writer's own byte order, and the writer comes back so that calls can
// be chained.
ByteWriter& putSized(ByteWriter& out, std::string_view text) { return out.put<uint32_t>(text.size()).putText(text); }

}  // namespace

InstalledPlugins::InstalledPlugins() {
    const std::pair<const char*, const char*> places[] = {{"TRELL_AU_DIRS", "Components"},
                                                          {"TRELL_VST3_DIRS", "VST3"},
                                                          {"TRELL_BITWIG_CACHE", "bitwig"},
                                                          {"TRELL_LIVE_PLUGINDB", "live.db"},
                                                          {"TRELL_REASON_PLUGINDB", "reason.dat"}};
    // A list builds each variable in place and never moves it afterwards, as a growing vector
    // would.
    for (const auto& [variable, name] : places) variables_.emplace_back(variable, (folder_ / name).string());
}

void InstalledPlugins::addAU(const Unit& unit) {
    // The identifier needs all three parts, since they are indexed unchecked: "aumu:Syn1:ACME"
    // gives type, subtype and manufacturer.
    const std::vector<std::string> codes = split(unit.id, ':');
    const PropertyList component = PropertyList::Dictionary{{"type", codes[0]},
                                                            {"subtype", codes[1]},
                                                            {"manufacturer", codes[2]},
                                                            {"name", unit.name},
                                                            {"version", unitVersion}};
    const PropertyList info =
        PropertyList::Dictionary{{"CFBundleExecutable", "Unit"}, {"AudioComponents", PropertyList::Array{component}}};
    // A unit without a bundle name is numbered from the counter that also numbers Live's modules.
    // Two units given the same bundle name would share one Info.plist, and the later would replace
    // the earlier.
    const Path contents =
        fmt::format("Components/{}.component/Contents", unit.bundle.empty() ? std::to_string(++count_) : unit.bundle);
    folder_.write(contents / "Info.plist", PropertyListText::document(info));
    folder_.write(contents / "MacOS/Unit", unit.executable);
}

std::string InstalledPlugins::addVST3(const std::string& name, const std::vector<Class>& classes) {
    std::string entries;
    for (const Class& each : classes) {
        // The lists end in trailing commas, which strict JSON forbids, so whatever reads this must
        // accept them. Texts go in unescaped and must hold no quotes.
        entries += fmt::format(R"({{"CID": "{}", "Category": "Audio Module Class", "Name": "{}", "Vendor": "{}",
                                   "Sub Categories": ["{}",],}},)",
                               each.cid, each.name, each.vendor, each.category);
    }
    const std::string bundle = addBareVST3(name);
    folder_.write(bundle + "/Contents/Resources/moduleinfo.json",
                  fmt::format(R"({{"Factory Info": {{"Vendor": "Factory"}}, "Classes": [{} ]}})", entries));
    return bundle;
}

std::string InstalledPlugins::addBareVST3(const std::string& name, std::string_view executable) {
    const Path bundle = folder_ / "VST3" / (name + ".vst3");
    folder_.write(bundle / "Contents/MacOS" / fileName(name), executable);
    return bundle;
}

void InstalledPlugins::tellBitwig(const std::string& bundle, const std::vector<Class>& classes) {
    ByteWriter out(std::endian::big);
    const auto field = [&](uint8_t tag, std::string_view text) {
        // A field is a four-byte tag, a type byte, a length and the text: 0xEC starts 00 00 03 EC
        // 08. The filler after it means that fields do not lie end to end.
        putSized(out.put<uint32_t>(0x300 + tag).put<uint8_t>(8), text).putText("noise");
    };
    // The bundle comes before its classes, and nothing else in the data links them.
    field(0xEC, bundle + '/');
    for (const Class& each : classes) {
        field(0xE3, each.category);
        field(0xE4, each.name);
        field(0xE6, each.vendor);
        field(0xE2, each.cid);
    }
    appendTo("bitwig", out.bytes());
}

void InstalledPlugins::tellLive(const std::string& bundle, const std::vector<Class>& classes, int scanState) {
    // The tables are created only if missing, so further calls add to the same database. The
    // number taken here is used again below to tie each class to its module.
    std::string script = fmt::format("CREATE TABLE IF NOT EXISTS plugin_modules(module_id, path, scanstate);"
                                     "CREATE TABLE IF NOT EXISTS plugins(plugin_id INTEGER PRIMARY KEY, module_id, "
                                     "dev_identifier, name, vendor, enabled);"
                                     "INSERT INTO plugin_modules VALUES({}, '{}/', {});",
                                     ++count_, bundle, scanState);
    for (const Class& each : classes) {
        std::string uuid = lowerASCII(each.cid);
        // Each position allows for the hyphens already inserted, so the order must stay ascending;
        // 32 digits become groups of 8, 4, 4, 4 and 12.
        for (const size_t hyphen : {8, 13, 18, 23}) uuid.insert(hyphen, "-");
        script += fmt::format("INSERT INTO plugins VALUES(NULL, {}, 'device:vst3:{}:{}?n=x', '{}', '{}', 1);", count_,
                              each.category, uuid, each.name, each.vendor);
    }
    sqlite3* database = nullptr;
    sqlite3_open((folder_ / "live.db").c_str(), &database);
    const int status = sqlite3_exec(database, script.c_str(), nullptr, nullptr, nullptr);
    // The connection is closed before a failure is thrown, so the message has to come from the
    // status code.
    sqlite3_close(database);
    if (status != SQLITE_OK) throw ConversionError(sqlite3_errstr(status));
}

void InstalledPlugins::tellReason(const std::string& bundle, const Class& listed) {
    ByteWriter bundleChunk(std::endian::big), classChunk(std::endian::big), record(std::endian::big);
    putSized(bundleChunk.putZeros(5), bundle);
    classChunk.putZeros(6);
    for (const std::string& text : {listed.name, listed.vendor, listed.cid}) putSized(classChunk, text);
    // The padding to an even length follows the chunk and is not counted in its size: a path of 20
    // characters makes 5 + 4 + 20 = 29 bytes and one zero.
    putSized(record.putText("PLCHPLCK"), asText(bundleChunk.bytes())).putZeros(bundleChunk.size() % 2);
    putSized(record.putText("PLPR"), asText(classChunk.bytes()));
    appendTo("reason.dat", record.bytes());
}

void InstalledPlugins::appendTo(const Path& relative, ByteView bytes) const {
    // Appending creates the file on first use and keeps earlier entries. The temporary stream
    // closes at the end of the statement, so the bytes are written out on return.
    std::ofstream(folder_ / relative, std::ios::app | std::ios::binary) << asText(bytes);
}

// This puts a plug-in on a channel and installs nothing; the method of the same name installs a
// unit.
PluginPtr addAU(Channel& channel, std::string name, std::string id, PluginRole role) {
    const PluginPtr plugin = addPlugin(channel, std::move(name), role);
    plugin->format = PluginFormat::au;
    plugin->pluginID = std::move(id);
    return plugin;
}

}  // namespace trell
