#include "formats/midi/TrackChunk.h"

#include "base/ByteWriter.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {
namespace {

constexpr int64_t greatestQuantity = 0x0FFF'FFFF;  // four bytes of seven bits
constexpr int64_t greatestGap = int64_t{1} << 40;
constexpr int64_t latestTick = int64_t{1} << 61;  // times four, with the rank, in 64 bits

// A gap longer than one delta can say is bridged by empty text events, which no reader plays.
constexpr std::array<uint8_t, 3> bridge{Status::meta, Meta::text, 0};

int quantityLength(int64_t value) {
    int length = 1;
    for (; value >= 0x80; value >>= 7) ++length;
    return length;
}

// How many bytes the gap takes, bridges and all.
int64_t gapLength(int64_t ticks) {
    if (ticks < 0x80) return 1;
    checkLimit(static_cast<double>(ticks), greatestGap, "ticks between two events for a MIDI file");
    const int64_t bridges = (ticks - 1) / greatestQuantity;
    return bridges * (quantityLength(greatestQuantity) + std::ssize(bridge)) +
           quantityLength(ticks - bridges * greatestQuantity);
}

uint8_t* putQuantity(uint8_t* out, int64_t value) {
    for (int shift = 21; shift > 0; shift -= 7) {
        if (value >> shift) *out++ = static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F));
    }
    *out++ = static_cast<uint8_t>(value & 0x7F);
    return out;
}

uint8_t* putGap(uint8_t* out, int64_t ticks) {
    if (ticks < 0x80) {
        *out++ = static_cast<uint8_t>(ticks);
        return out;
    }
    for (; ticks > greatestQuantity; ticks -= greatestQuantity) {
        out = putQuantity(out, greatestQuantity);
        out = std::copy(bridge.begin(), bridge.end(), out);
    }
    return putQuantity(out, ticks);
}

}  // namespace

int64_t tickOf(double beat) {
    return toInteger<int64_t>(roundHalfEven(std::max(beat, 0.0) * ticksPerBeat), "a position in the song");
}

void TrackChunk::reserve(size_t events, size_t bytes) {
    events_.reserve(events);
    messages_.reserve(bytes);
}

void TrackChunk::add(int64_t tick, Rank rank, ByteView message) {
    if (tick > latestTick) checkLimit(static_cast<double>(tick), latestTick, "ticks in a MIDI track");
    events_.push_back({static_cast<uint64_t>(tick) << 2 | static_cast<uint64_t>(rank),
                       narrow<uint32_t>(messages_.size(), "the bytes of a MIDI track"),
                       narrow<uint16_t>(message.size(), "the size of a MIDI event")});
    for (const uint8_t byte : message) messages_.push_back(byte);
}

void TrackChunk::addMeta(int64_t tick, Rank rank, uint8_t type, ByteView body) {
    ByteWriter message;
    message.put<uint8_t>(Status::meta).put<uint8_t>(type);
    checkLimit(std::ssize(body), greatestQuantity, "bytes of a MIDI meta event");
    Bytes length(static_cast<size_t>(quantityLength(std::ssize(body))));
    putQuantity(length.data(), std::ssize(body));
    add(tick, rank, message.putBytes(length).putBytes(body).bytes());
}

void TrackChunk::addText(int64_t tick, Rank rank, uint8_t type, std::string_view text) {
    constexpr size_t mostTextBytes = 120;
    addMeta(tick, rank, type, asBytes(prefixUTF8(text, mostTextBytes)));
}

void TrackChunk::sort() {
    const auto byOrder = [](const Event& a, const Event& b) { return a.order < b.order; };
    if (!std::ranges::is_sorted(events_, byOrder)) std::ranges::stable_sort(events_, byOrder);
}

Bytes TrackChunk::encode() {
    sort();
    constexpr std::array<uint8_t, 4> endOfTrack{0, Status::meta, Meta::endOfTrack, 0};
    int64_t size = Chunk::headSize + std::ssize(messages_) + std::ssize(endOfTrack);
    int64_t previous = 0;
    for (const Event& event : events_) size += gapLength(event.tick() - std::exchange(previous, event.tick()));

    Bytes chunk(static_cast<size_t>(size));
    std::copy(Chunk::track.begin(), Chunk::track.end(), chunk.begin());
    store(chunk, Chunk::length, narrow<uint32_t>(size - Chunk::headSize, "the size of a MIDI track"), std::endian::big);
    uint8_t* out = chunk.data() + Chunk::headSize;
    previous = 0;
    for (const Event& event : events_) {
        out = putGap(out, event.tick() - std::exchange(previous, event.tick()));
        // Nearly every message is of two or three bytes.
        const uint8_t* message = messages_.data() + event.offset;
        for (uint16_t at = 0; at < event.size; ++at) *out++ = message[at];
    }
    std::copy(endOfTrack.begin(), endOfTrack.end(), out);
    return chunk;
}

}  // namespace trell::MIDIFile
