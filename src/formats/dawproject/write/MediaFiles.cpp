/*
 * Turns a source file into an archive entry, doing the costly work once per file. A lookup goes
 * through the cache, then through the table of identical files, and only then reads, renders and
 * names the sound. The name is claimed after the file has been probed, so a failure uses up no
 * name.
 */
#include "formats/dawproject/write/MediaFiles.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "platform/Unicode.h"

namespace trell::DAWprojectWriter {

namespace {

// A file name from the song as an archive entry name: no separators, no control characters, no "..".
std::string entryName(std::string_view name) {
    std::string result;
    for (const char c : repairUTF8(name))
        result += c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    // Replaces the first dot of a pair and searches again, so "a...b" becomes "a_..b" and then
    // "a__.b".
    for (size_t dots = result.find(".."); dots != std::string::npos; dots = result.find("..")) result[dots] = '_';
    if (result.empty() || result == ".") result = "audio" + result;
    return Unicode::composed(result);
}

}  // namespace

Media MediaFiles::packaged(const Path& file) {
    if (const auto cached = cache_.find(file); cached != cache_.end()) return cached->second;
    // Copies of one sound, such as equal renderings of a sampler, share one entry.
    if (const Path original = identical_.original(file); original != file) {
        // The copy gets a cache entry of its own but no row in the table, so the sound is stored
        // once.
        const Media media = packaged(original);
        cache_[file] = media;
        return media;
    }
    const std::optional<double> loopBeats = AudioIO::appleLoopBeats(file);
    const std::string ext = lowerExtension(file);
    Path stored = file;
    std::string name = fileName(file);
    if (ext == "caf" || ext == "mp3" || ext == "m4a" || ext == "aac") {
        // The cache grows with each packaged file, so its size keeps renderings of equally named
        // sources apart.
        stored = workDir_ / fmt::format("dp-{}-{}.wav", cache_.size(), entryName(fileStem(file)));
        AudioIO::renderWAV(file, stored, {}, 24);
        name = fileStem(file) + ".wav";
    }
    const auto info = AudioIO::probe(stored);
    if (!info) throw ConversionError("cannot read audio " + fileName(file), "DAWprojectWriter-207");
    Media media{"audio/" + names_.claimName(entryName(name)), *info, loopBeats};
    table_[media.zipPath] = stored;
    cache_[file] = media;
    return media;
}

}  // namespace trell::DAWprojectWriter
