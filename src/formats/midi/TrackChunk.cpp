#include "formats/midi/TrackChunk.h"

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {
namespace {

constexpr int64_t greatestQuantity = 0x0FFF'FFFF;  // four bytes of seven bits

void putQuantity(ByteWriter& out, int64_t value) {
    checkLimit(value, greatestQuantity, "ticks between two events for a MIDI file");
    for (int shift = 21; shift > 0; shift -= 7) {
        if (value >> shift) out.put<uint8_t>(0x80 | ((value >> shift) & 0x7F));
    }
    out.put<uint8_t>(value & 0x7F);
}

// A gap longer than one delta can say is bridged by empty text events, which no reader plays.
void putGap(ByteWriter& out, int64_t ticks) {
    constexpr int64_t greatestTick = int64_t{1} << 40;
    checkLimit(ticks, greatestTick, "ticks between two events for a MIDI file");
    for (; ticks > greatestQuantity; ticks -= greatestQuantity) {
        putQuantity(out, greatestQuantity);
        out.putBytes(std::array<uint8_t, 3>{Status::meta, Meta::text, 0});
    }
    putQuantity(out, ticks);
}

}  // namespace

int64_t tickOf(double beat) {
    return toInteger<int64_t>(roundHalfEven(std::max(beat, 0.0) * ticksPerBeat), "a position in the song");
}

void TrackChunk::add(int64_t tick, Rank rank, ByteView message) {
    events_.push_back({tick, messages_.size(), narrow<uint16_t>(message.size(), "the size of a MIDI event"), rank});
    append(messages_, message);
}

void TrackChunk::addMeta(int64_t tick, Rank rank, uint8_t type, ByteView body) {
    ByteWriter message;
    message.put<uint8_t>(Status::meta).put<uint8_t>(type);
    putQuantity(message, std::ssize(body));
    add(tick, rank, message.putBytes(body).bytes());
}

void TrackChunk::addText(int64_t tick, Rank rank, uint8_t type, std::string_view text) {
    constexpr size_t mostTextBytes = 120;
    addMeta(tick, rank, type, asBytes(prefixUTF8(text, mostTextBytes)));
}

Bytes TrackChunk::encode() {
    sortBy(events_, [](const Event& event) { return std::pair(event.tick, event.rank); });
    ByteWriter chunk(std::endian::big);
    chunk.putPadded(Chunk::track, Chunk::headSize);
    int64_t previous = 0;
    for (const Event& event : events_) {
        putGap(chunk, event.tick - std::exchange(previous, event.tick));
        chunk.putBytes(ByteView(messages_).subspan(event.offset, event.size));
    }
    chunk.putBytes(std::array<uint8_t, 4>{0, Status::meta, Meta::endOfTrack, 0});
    chunk.set(Chunk::length, narrow<uint32_t>(chunk.size() - Chunk::headSize, "the size of a MIDI track"));
    return chunk.take();
}

}  // namespace trell::MIDIFile
