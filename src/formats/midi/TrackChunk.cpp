#include "formats/midi/TrackChunk.h"

#include <cstring>

#include "base/ByteWriter.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {
namespace {

constexpr int64_t greatestQuantity = 0x0FFF'FFFF;  // four bytes of seven bits
constexpr int64_t greatestGap = int64_t{1} << 40;

// A gap longer than one delta can say is bridged by empty text events, which no reader plays.
constexpr std::array<uint8_t, 3> bridge{Status::meta, Meta::text, 0};

constexpr std::array<uint8_t, 4> endOfTrack{0, Status::meta, Meta::endOfTrack, 0};

int quantityLength(int64_t value) {
    int length = 1;
    for (; value >= 0x80; value >>= 7) ++length;
    return length;
}

// How many bytes the gap takes, bridges and all. Most gaps take one byte or two.
int64_t gapLength(int64_t ticks) {
    if (ticks < 0x80) return 1;
    if (ticks < 0x4000) return 2;
    if (ticks > greatestQuantity) {
        checkLimit(static_cast<double>(ticks), greatestGap, "ticks between two events for a MIDI file");
        const int64_t bridges = (ticks - 1) / greatestQuantity;
        return bridges * (quantityLength(greatestQuantity) + std::ssize(bridge)) +
               quantityLength(ticks - bridges * greatestQuantity);
    }
    return quantityLength(ticks);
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
    if (ticks < 0x4000) {
        *out++ = static_cast<uint8_t>(0x80 | ticks >> 7);
        *out++ = static_cast<uint8_t>(ticks & 0x7F);
        return out;
    }
    for (; ticks > greatestQuantity; ticks -= greatestQuantity) {
        out = putQuantity(out, greatestQuantity);
        out = std::copy(bridge.begin(), bridge.end(), out);
    }
    return putQuantity(out, ticks);
}

}  // namespace

void TrackChunk::addLong(int64_t tick, Rank rank, ByteView message) {
    if (tick > latestTick) checkLimit(static_cast<double>(tick), latestTick, "ticks in a MIDI track");
    Event event{orderOf(tick, rank), narrow<uint16_t>(message.size(), "the size of a MIDI event"), {}};
    if (message.size() <= heldBytes) {
        std::ranges::copy(message, event.held.begin());
    } else {
        event.start = narrow<uint32_t>(longMessages_.size(), "the bytes of a MIDI track");
        longMessages_.insert(longMessages_.end(), message.begin(), message.end());
    }
    push(event);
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

// Of events in order.
int64_t TrackChunk::exactSize() const {
    int64_t size = Chunk::headSize + std::ssize(endOfTrack);
    int64_t previous = 0;
    for (const Event& event : events_)
        size += gapLength(event.tick() - std::exchange(previous, event.tick())) + event.size;
    return size;
}

// Writes the events from `out` on and gives the end of their bytes, or null, having written some of them, at an event
// out of order or, unless `bridging`, at a gap too long for one delta.
uint8_t* TrackChunk::putEvents(uint8_t* out, bool bridging) const {
    uint64_t previous = 0;
    for (const Event& event : events_) {
        const int64_t ticks = event.tick() - static_cast<int64_t>(previous >> 2);
        if (event.order < previous || (ticks > greatestQuantity && !bridging)) return nullptr;
        previous = event.order;
        out = putGap(out, ticks);
        if (event.size <= heldBytes) {
            // Copied whole: what lies past the message's end is written over next, by the end of the track last.
            std::memcpy(out, event.held.data(), heldBytes);
        } else {
            std::memcpy(out, longMessages_.data() + event.start, event.size);
        }
        out += event.size;
    }
    return out;
}

void TrackChunk::encodeInto(FileBytes& file) {
    // Most tracks are added in order already, and their gaps take four bytes at most: they are written at once.
    const int64_t bound = Chunk::headSize + std::ssize(longMessages_) + std::ssize(endOfTrack) +
                          (quantityLength(greatestQuantity) + static_cast<int64_t>(heldBytes)) * std::ssize(events_);
    const size_t start = file.size();
    file.resize(start + static_cast<size_t>(bound));
    uint8_t* data = std::copy(Chunk::track.begin(), Chunk::track.end(), file.data() + start) + sizeof(uint32_t);
    uint8_t* end = putEvents(data, false);
    if (!end) {
        std::ranges::stable_sort(events_, {}, &Event::order);
        file.resize(start + static_cast<size_t>(exactSize()));
        data = file.data() + start + Chunk::headSize;
        end = putEvents(data, true);
    }
    end = std::copy(endOfTrack.begin(), endOfTrack.end(), end);
    const int64_t size = end - (file.data() + start);
    file.resize(start + static_cast<size_t>(size));
    store(std::span(file).subspan(start), Chunk::length,
          narrow<uint32_t>(size - Chunk::headSize, "the size of a MIDI track"), std::endian::big);
}

}  // namespace trell::MIDIFile
