/*
 * Turns one flat run of fuzzer bytes into a song on disk that a format's reader can open, and
 * turns such a song back into bytes. The way there is chosen by the reader's shape: the bytes are
 * written as they are, compressed, put in a container, or split into named entries for a zip
 * archive or a folder. The way back reads the song by the same shape and joins its entries into
 * one run again. Both ways depend on the table of readers, which gives the song's name and shape,
 * and on one framing of entries. Nothing is remembered between calls.
 */
#include "fuzz/input/FuzzedInput.h"

#include <algorithm>
#include <filesystem>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "files/Gzip.h"
#include "files/ZipReader.h"
#include "files/ZipWriter.h"
#include "formats/reason/format/Container.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::Fuzzing {
namespace {

// Caps both the entries split out of one input and those gathered from a folder, so a folder never
// yields more entries than one input can lay out again.
constexpr size_t mostEntries = 64;
constexpr int64_t mostInflatedBytes = 64 << 20;

const FuzzedReader readers[] = {
    {DAWFormat::midi, "song.mid", Shape::file},
    {DAWFormat::renoise, "song.xrns", Shape::zip},
    {DAWFormat::logic, "song.logicx", Shape::folder},
    {DAWFormat::mod, "song.mod", Shape::file},
    {DAWFormat::med, "song.med", Shape::file},
    {DAWFormat::xm, "song.xm", Shape::file},
    {DAWFormat::it, "song.it", Shape::file},
    {DAWFormat::s3m, "song.s3m", Shape::file},
    {DAWFormat::elektron, "song.dt2prj", Shape::zip},
    {DAWFormat::polyend, "song", Shape::folder},
    {DAWFormat::dawproject, "song.dawproject", Shape::zip},
    {DAWFormat::ableton, "song.als", Shape::gzip},
    {DAWFormat::reason, "song.reason", Shape::reasonContainer},
};

// A name from the fuzzer that stays inside the folder it is joined to, or none.
std::optional<Path> relativeName(std::string_view name) {
    const Path path(name);
    if (path.empty() || path.is_absolute()) return std::nullopt;
    // Every part is checked, so "a/../b" is refused at its second part even though it would end up
    // inside the folder.
    for (const Path& part : path) {
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    }
    return path;
}

void writeFolder(const Entries& entries, const Path& folder) {
    // Made before any entry is looked at, so an input without a usable name still leaves the
    // reader a folder to open.
    createFolders(folder);
    for (const Entry& entry : entries) {
        const auto name = relativeName(entry.name);
        if (!name) continue;
        // Caught for each entry by itself, so a clash costs that entry alone and the later ones
        // are still written.
        try {
            createFolders((folder / *name).parent_path());
            writeNewFile(folder / *name, entry.data);
        } catch (const std::system_error&) {
            // A name taken twice, or a file where a folder should be.
        }
    }
}

void writeZip(const Entries& entries, const Path& path) {
    ZipWriter zip(path);
    for (const Entry& entry : entries) zip.add(entry.name, entry.data, false);
    zip.finish();
}

Entries zipEntries(const Path& path, int64_t mostEntryBytes) {
    const ZipReader zip(path);
    Entries entries;
    for (const std::string& name : zip.names()) {
        // The listed size is compared before the read, so an entry above the limit is left out
        // rather than cut short. The lookup relies on each name from names() being a key of
        // entries().
        if (zip.entries().find(name)->second.usize <= mostEntryBytes)
            entries.push_back({name, toBytes(zip.read(name, mostEntryBytes))});
    }
    return entries;
}

Entries folderEntries(const Path& folder, int64_t mostEntryBytes) {
    Entries entries;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file() || entries.size() >= mostEntries) continue;
        if (static_cast<int64_t>(item.file_size()) > mostEntryBytes) continue;
        // Names are made relative with forward slashes, the form that relativeName accepts when
        // the entries are laid out again.
        entries.push_back({item.path().lexically_relative(folder).generic_string(), readFile(item.path())});
    }
    // A directory is walked in no specified order. Sorting by name gives the same bytes each time
    // for a folder that stays within the cap.
    std::ranges::sort(entries, {}, &Entry::name);
    return entries;
}

}  // namespace

std::span<const FuzzedReader> fuzzedReaders() { return readers; }

std::optional<FuzzedReader> fuzzedReader(std::string_view name) {
    for (const FuzzedReader& reader : readers) {
        if (rawValue(reader.format) == name) return reader;
    }
    return std::nullopt;
}

Bytes framed(const Entries& entries) {
    ByteWriter writer;
    for (const Entry& entry : entries) {
        // An entry named "a" with three bytes of data takes 2 + 1 + 4 + 3 = 10 bytes.
        writer.put<uint16_t>(static_cast<uint16_t>(entry.name.size())).putText(entry.name);
        writer.put<uint32_t>(static_cast<uint32_t>(entry.data.size())).putBytes(entry.data);
    }
    return writer.take();
}

Entries unframed(ByteView bytes) {
    ByteReader reader(bytes);
    Entries entries;
    // Each pass consumes at least one byte, so the loop ends. What follows the last permitted
    // entry is ignored.
    while (!reader.atEnd() && entries.size() < mostEntries) {
        Entry entry;
        const int64_t nameLength =
            std::min<int64_t>(reader.tryAt<uint16_t>(reader.position()).value_or(0), reader.remaining());
        reader.skip(std::min<int64_t>(2, reader.remaining()));
        // The remaining bytes are measured again because the length field has been skipped since.
        // For 05 00 61 62 the length 5 is first cut to 4, then to 2, and the name is "ab" with no
        // data.
        entry.name = std::string(asText(reader.take(std::min(nameLength, reader.remaining()))));
        const int64_t dataLength = reader.tryAt<uint32_t>(reader.position()).value_or(0);
        reader.skip(std::min<int64_t>(4, reader.remaining()));
        entry.data = toBytes(reader.take(std::min(dataLength, reader.remaining())));
        entries.push_back(std::move(entry));
    }
    return entries;
}

Path layOut(const FuzzedReader& reader, ByteView bytes, const Path& folder) {
    const Path song = folder / reader.inputName;
    // Each case here has its inverse in fuzzedBytesOf, so a new shape needs a case in both.
    switch (reader.shape) {
        case Shape::file: writeNewFile(song, bytes); break;
        case Shape::gzip: writeNewFile(song, Gzip::compress(bytes)); break;
        case Shape::zip: writeZip(unframed(bytes), song); break;
        case Shape::folder: writeFolder(unframed(bytes), song); break;
        case Shape::reasonContainer: writeNewFile(song, Reason::writeContainer(bytes, {})); break;
    }
    return song;
}

Bytes fuzzedBytesOf(const FuzzedReader& reader, const Path& song, int64_t mostEntryBytes) {
    switch (reader.shape) {
        case Shape::file: return readFile(song);
        case Shape::gzip: return toBytes(Gzip::decompress(readFile(song), mostInflatedBytes));
        case Shape::zip: return framed(zipEntries(song, mostEntryBytes));
        case Shape::folder: return framed(folderEntries(song, mostEntryBytes));
        case Shape::reasonContainer: {
            const Bytes file = readFile(song);
            return Reason::Container(file).read(Reason::ContainerLayout::songStream, mostInflatedBytes);
        }
    }
    // Each shape returns above; this is reached only by a value outside the enum.
    return {};
}

}  // namespace trell::Fuzzing
