/*
 * Splits a MIDI file into its track chunks and carries on past wrong chunk lengths. chunkEnd
 * accepts a stated length where startsChunk agrees with the place it leads to, and otherwise
 * searches for the next track chunk. checkHeader has to run first, because trackChunks reads the
 * header's length without checking that it is there.
 */
#include "formats/midi/Chunks.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {
namespace {

bool startsChunk(const ByteReader& file, int64_t offset) {
    if (offset == file.size()) return true;
    if (!file.has(offset, Chunk::headSize)) return false;
    // A track chunk is accepted whatever length it states, since that length may itself be
    // damaged.
    if (file.matches(offset, Chunk::track)) return true;
    const bool named =
        std::ranges::all_of(file.bytesAt(offset, 4), [](uint8_t byte) { return byte >= 0x20 && byte < 0x7F; });
    return named && file.has(offset + Chunk::headSize, file.at(Chunk::length + offset));
}

// Where the chunk whose data starts at `data` and states `length` bytes really ends.
int64_t chunkEnd(const ByteReader& file, int64_t data, int64_t length, int64_t& damaged) {
    if (startsChunk(file, data + length)) return data + length;
    ++damaged;
    // Searches from the start of the data, as a length that is too long may have jumped over
    // tracks. With no track left, the chunk takes the rest of the file.
    return file.find(Chunk::track, data).value_or(file.size());
}

}  // namespace

void checkHeader(const ByteReader& file) {
    // The size is tested first, so the fields read after it exist. A division of 0 would leave a
    // beat without ticks.
    if (file.size() < Header::size || !file.matches(0, Chunk::header) || file.at(Header::division) == 0) {
        throw ConversionError("not a Standard MIDI File", "MIDIFile-151");
    }
    if (file.at(Header::division) & Header::smpteFlag) {
        throw ConversionError("SMPTE-timed MIDI files are not supported", "MIDIFile-155");
    }
}

ChunkWalk trackChunks(const ByteReader& file) {
    ChunkWalk walk;
    // Counted apart from the other chunks, because the header gets a warning of its own.
    int64_t headerDamage = 0;
    int64_t offset = chunkEnd(file, Chunk::headSize, file.at(Chunk::length), headerDamage);
    walk.damagedHeader = headerDamage > 0;
    while (file.has(offset, Chunk::headSize)) {
        const int64_t data = offset + Chunk::headSize;
        const int64_t damagedBefore = walk.damagedLengths;
        const int64_t end = chunkEnd(file, data, file.at(Chunk::length + offset), walk.damagedLengths);
        // The count grows during chunkEnd just when this chunk's length was refused. Damaged
        // chunks of other types count too, so damagedLengths can exceed the number of marked
        // tracks.
        if (file.matches(offset, Chunk::track))
            walk.tracks.push_back({file.bytesUpTo(data, end - data), walk.damagedLengths > damagedBefore});
        offset = end;
    }
    return walk;
}

void reportRepairs(Project& song, const ChunkWalk& walk, int64_t countedTracks) {
    if (walk.damagedHeader) {
        song.warnings.push_back("the file's header states a length that does not end where its first chunk "
                                "begins: read from its first track chunk");
    }
    if (walk.damagedLengths > 0) {
        song.warnings.push_back(fmt::format("{} {} a length that does not end where the next chunk begins: read up to "
                                            "the next track chunk",
                                            counted(walk.damagedLengths, "chunk"),
                                            agreeing(walk.damagedLengths, "states", "state")));
    }
    const auto found = std::ssize(walk.tracks);
    if (found != countedTracks) {
        song.warnings.push_back(fmt::format("the file's header counts {}, but the file holds {}{}",
                                            counted(countedTracks, "track chunk"), found,
                                            found > countedTracks ? ": all are read" : ""));
    }
}

}  // namespace trell::MIDIFile
