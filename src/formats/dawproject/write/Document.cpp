/*
 * Carries one write from the song to the finished archive. The run claims the output, plans, and
 * builds the head and structure as a tree in head_, where sends can still be settled; then
 * document moves the tree's parts into the text of xml_ and adds the arrangement and scenes. Last,
 * package stores that text with the metadata, media, plug-in states and round-trip records. The
 * stages share the writer's members, so each relies on those before it having run.
 */
#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Text.h"
#include "files/Safety.h"
#include "files/ZipWriter.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/Writer.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

Counts write(Project& song, const Path& output, const Path& workDir, const Options& options) {
    return Writer(song, workDir, options).run(output);
}

Writer::Writer(Project& song, const Path& workDir, const Options& options)
    : song_(song), workDir_(workDir), options_(options), media_(workDir) {}

Counts Writer::run(const Path& output) {
    const Path target = Safety::newOutput(output);
    // The plan must be in place before devices_ is made, since the device writer keeps a reference
    // to it.
    plan_.emplace(planWrite(song_, workDir_, options_));
    devices_.emplace(song_, *plan_, options_.preferVST3, ids_, media_, states_);
    for (const char* key :
         {"audio_clips", "midi_clips", "notes", "plugins_with_state", "automation_lanes", "automation_points"})
        counts_[key] = 0;
    transport_ = writeHead(head_.root(), song_, ids_);
    structure_ = writeStructure(head_.root(), song_, *plan_, ids_, *devices_, parameters_);
    // Needs the structure and the parameters that writeStructure has just filled in.
    sends_ = writeSends(song_, structure_, ids_, parameters_);
    // Empties the device writer, so no channel may be written through devices_ after this.
    WrittenDevices made = std::move(*devices_).finish();
    twinned_ = std::move(made.twinned);
    records_.twins = std::move(made.twins);
    records_.stock = std::move(made.stock);
    records_.external = std::move(made.external);
    for (const auto& [key, count] : made.counts) counts_[key] += count;
    document();
    reportLosses();
    package(target);
    return counts_;
}

void Writer::document() {
    xml_.reserve(timelineBytes(song_));
    const XmlWriter::Element project = xml_.element("Project");
    project.attr("version", "1.0");
    // The head goes in after the sends are settled, as run calls document behind writeSends.
    for (const XmlElement part : head_.root().kids()) xml_.copy(part);
    arrangement();
    scenes();
}

std::string Writer::metadata() const {
    XmlDocument meta("MetaData");
    meta.root().append("Title").setText(song_.name);
    // A song that names no source application is described by its source format.
    const std::string& from = song_.sourceApp.empty() ? song_.sourceFormat : song_.sourceApp;
    meta.root().append("Comment").setText("Converted from " + from + " with Tavrin Trellan");
    return meta.serialise("  ", true);
}

std::map<std::string, std::string> Writer::recordTexts() const {
    std::map<std::string, std::string> texts;
    // The song's own records go in first; a record made by this write then replaces one under the
    // same key.
    for (const auto& [key, record] : song_.ext) texts[key] = record.json();
    const auto put = [&](std::string_view key,
                         std::initializer_list<std::pair<const char*, const ExtValue::Object*>> maps) {
        // A record with nothing in any of its maps is not written. If one map has entries, the
        // empty ones beside it are written too.
        if (std::ranges::all_of(maps, [](const auto& map) { return map.second->empty(); })) return;
        ExtValue::Object record{{"version", 1}};
        for (const auto& [name, map] : maps) record[name] = *map;
        texts[std::string(key)] = ExtValue(std::move(record)).json();
    };
    using namespace DAWproject;
    put(RecordKey::auTwins, {{"devices", &records_.twins}});
    put(RecordKey::stockDevices, {{"devices", &records_.stock}});
    put(RecordKey::externalInstruments, {{"devices", &records_.external}});
    put(RecordKey::drumPads, {{"tracks", &structure_.drumPads}});
    put(RecordKey::samplerAudio, {{"tracks", &structure_.samplerAudio}});
    put(RecordKey::sendRoutes, {{"helpers", &structure_.helpers}, {"sends", &sends_.sends}});
    // The lanes' texts are joined as they are, in the order of their ids, which is the order of the keys of an object.
    if (!records_.lanes.empty() || !records_.lifted.empty()) {
        std::string& text = texts[std::string(RecordKey::laneOriginals)];
        text = R"({"lanes":{)";
        for (const auto& [id, lane] : records_.lanes) {
            // The text ends in an opening brace just before the first lane, so "a" and "b" join as
            // {"lanes":{"a":...,"b":...}.
            if (text.back() != '{') text += ',';
            text += ExtValue(id).json() + ':' + lane;
        }
        text += R"(},"lifted":)" + ExtValue(records_.lifted).json() + R"(,"version":1})";
    }
    return texts;
}

void Writer::package(const Path& output) {
    // Takes the text out of xml_, so this can run once per writer, after document.
    const std::string project = std::move(xml_).finish();
    const std::string meta = metadata();
    if (!structure_.samplerAudio.empty()) counts_["sampler_audio_tracks"] = std::ssize(structure_.samplerAudio);
    ZipWriter zip(output);
    zip.add("project.xml", asBytes(project), true);
    zip.add("metadata.xml", asBytes(meta), true);
    for (const auto& [zipPath, file] : media_.table()) zip.addFile(zipPath, file, false);
    for (const auto& [zipPath, bytes] : states_.table()) zip.add(zipPath, bytes, true);
    // Set even when there are no records, so the key is in the result with 0.
    counts_["extensions"] = 0;
    for (const auto& [key, text] : recordTexts()) {
        zip.add(fmt::format("{}{}.json", DAWproject::recordFolder, key), asBytes(text), true);
        ++counts_["extensions"];
    }
    zip.finish();
    counts_["audio_files"] = std::ssize(media_.table());
}

}  // namespace trell::DAWprojectWriter
