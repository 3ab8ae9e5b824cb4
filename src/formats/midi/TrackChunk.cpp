/*
 * Builds one track chunk at the end of the file's bytes, in one of two ways. Laid out as added,
 * each event is written straight into the file, and the first one out of order withdraws the
 * chunk; collected, events wait in memory and are sorted at the finish. Either way finish() must
 * come last, as it writes the end of the track, the chunk's head and its length. Until then a
 * chunk being laid out has the file stretched over spare room, so nothing else may append to the
 * file.
 */
#include "formats/midi/TrackChunk.h"

#include <cstring>

#include "base/ByteWriter.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {
namespace {

constexpr int64_t greatestQuantity = 0x0FFF'FFFF;  // four bytes of seven bits
// Bounds the bridges that one gap can need: 2^40 ticks take 4096 of them, at seven bytes each.
constexpr int64_t greatestGap = int64_t{1} << 40;

// A gap longer than one delta can say is bridged by empty text events, which no reader plays.
constexpr std::array<uint8_t, 3> bridge{Status::meta, Meta::text, 0};

// The leading 0 is the delta time, so the track ends at the tick of its last event.
constexpr std::array<uint8_t, 4> endOfTrack{0, Status::meta, Meta::endOfTrack, 0};

int quantityLength(int64_t value) {
    int length = 1;
    for (; value >= 0x80; value >>= 7) ++length;
    return length;
}

// How many bytes the gap takes, bridges and all. Most gaps take one byte or two.
int64_t gapLength(int64_t ticks) {
    // Must agree with putGap byte for byte: makeRoom and exactSize set aside what this says, and
    // putGap writes without checking.
    if (ticks < 0x80) return 1;
    if (ticks < 0x4000) return 2;
    if (ticks > greatestQuantity) {
        checkLimit(static_cast<double>(ticks), greatestGap, "ticks between two events for a MIDI file");
        // One less than the ticks, so that an exact multiple leaves a full last delta instead of
        // an empty one, as the loop in putGap does. A gap of greatestQuantity + 1 takes one bridge
        // and a delta of 1: 7 + 1 = 8 bytes.
        const int64_t bridges = (ticks - 1) / greatestQuantity;
        return bridges * (quantityLength(greatestQuantity) + std::ssize(bridge)) +
               quantityLength(ticks - bridges * greatestQuantity);
    }
    return quantityLength(ticks);
}

uint8_t* putQuantity(uint8_t* out, int64_t value) {
    for (int shift = 21; shift > 0; shift -= 7) {
        // Skips leading groups that are zero, but not those after a higher one, as the shifted
        // value still holds the higher bits. For 200 this writes 0x81, then 0x48 below. Bits past
        // the 28th would be lost, so callers keep to greatestQuantity.
        if (value >> shift) *out++ = static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F));
    }
    *out++ = static_cast<uint8_t>(value & 0x7F);
    return out;
}

uint8_t* putGap(uint8_t* out, int64_t ticks) {
    if (ticks < 0x4000) return putShortGap(out, static_cast<uint64_t>(ticks));
    for (; ticks > greatestQuantity; ticks -= greatestQuantity) {
        out = putQuantity(out, greatestQuantity);
        out = std::copy(bridge.begin(), bridge.end(), out);
    }
    return putQuantity(out, ticks);
}

}  // namespace

// A collecting chunk leaves the file alone until finish(); `start_` is where the chunk begins, and
// where a withdrawn one is cut off again.
TrackChunk::TrackChunk(FileBytes& file, Order order)
    : file_(file), start_(file.size()), state_(order == Order::asAdded ? State::layingOut : State::collecting) {
    if (state_ != State::layingOut) return;
    // All the room the file has already is the chunk's.
    file_.resize(std::max(file_.capacity(), start_ + Chunk::headSize));
    // The head is left blank here, since its length is known only at the finish.
    out_ = file_.data() + start_ + Chunk::headSize;
    room_ = file_.data() + file_.size();
}

void TrackChunk::refuseTick(int64_t tick) {
    checkLimit(static_cast<double>(tick), latestTick, "ticks in a MIDI track");
}

void TrackChunk::reserve(size_t events) {
    if (state_ == State::collecting) events_.reserve(events);
}

void TrackChunk::makeRoom(int64_t bytes) {
    if (room_ - out_ >= bytes) return;
    // Kept as an offset, because the resize may move the bytes and leave both pointers stale.
    const auto used = static_cast<size_t>(out_ - file_.data());
    // Grown to its capacity, which grows with the file.
    file_.resize(std::max(file_.capacity(), used + static_cast<size_t>(bytes)));
    out_ = file_.data() + used;
    room_ = file_.data() + file_.size();
}

// Lays out the gap to the event and makes room for the event's `bytes`; or withdraws the chunk, at an event out of
// order, and gives false.
bool TrackChunk::layOut(uint64_t order, int64_t bytes) {
    if (state_ == State::withdrawn) return false;
    // An equal order is let through, so events of the same tick and rank stay as they were added.
    if (order < last_) {
        state_ = State::withdrawn;
        out_ = room_ = nullptr;
        return false;
    }
    // The low two bits of an order are dropped before subtracting, leaving whole ticks: orders
    // 1923 and 1924 are ticks 480 and 481, a gap of 1, while 1920 and 1923 are both tick 480, a
    // gap of 0.
    const auto ticks = static_cast<int64_t>((order >> 2) - (last_ >> 2));
    makeRoom(gapLength(ticks) + bytes);
    out_ = putGap(out_, ticks);
    last_ = order;
    return true;
}

void TrackChunk::addSlowly(int64_t tick, Rank rank, uint32_t message, uint32_t size) {
    if (tick > latestTick) refuseTick(tick);
    const uint64_t order = orderOf(tick, rank);
    if (state_ == State::collecting) {
        events_.push_back({order, message, size});
    } else if (layOut(order, heldBytes)) {
        // Copies the full four bytes, whatever the size, which is why room was made for heldBytes;
        // the next event overwrites the excess, as `out_` moves on by `size` alone.
        std::memcpy(out_, &message, heldBytes);
        out_ += size;
    }
}

// In a chunk laid out as added, the note's end is written right after its start. With a note from
// tick 0 to 480, another starting at 240 comes before the last event and withdraws the chunk; the
// false returned lets the caller stop adding. A tick past the limit falls through to addSlowly,
// which refuses it.
bool TrackChunk::addNoteSlowly(int64_t on, int64_t off, uint32_t onMessage, uint32_t offMessage) {
    if (state_ == State::collecting && std::max(on, off) <= latestTick) {
        events_.push_back({orderOf(on, Rank::noteOn), onMessage, 3});
        events_.push_back({orderOf(off, Rank::ending), offMessage, 3});
        return true;
    }
    addSlowly(on, Rank::noteOn, onMessage, 3);
    addSlowly(off, Rank::ending, offMessage, 3);
    return state_ != State::withdrawn;
}

void TrackChunk::add(int64_t tick, Rank rank, ByteView message) {
    if (tick > latestTick) refuseTick(tick);
    const uint64_t order = orderOf(tick, rank);
    const uint16_t size = narrow<uint16_t>(message.size(), "the size of a MIDI event");
    if (state_ != State::collecting) {
        if (!layOut(order, std::max<int64_t>(size, heldBytes))) return;
        std::memcpy(out_, message.data(), size);
        out_ += size;
        return;
    }
    Event event{order, 0, size};
    if (size <= heldBytes) {
        std::memcpy(&event.message, message.data(), size);
    } else {
        // For a long message the field holds its offset in `longMessages_`, taken before the bytes
        // are appended. putEvents tells the two uses apart by the same test of size.
        event.message = narrow<uint32_t>(longMessages_.size(), "the bytes of a MIDI track");
        longMessages_.insert(longMessages_.end(), message.begin(), message.end());
    }
    events_.push_back(event);
}

void TrackChunk::addMeta(int64_t tick, Rank rank, uint8_t type, ByteView body) {
    checkLimit(std::ssize(body), greatestQuantity, "bytes of a MIDI meta event");
    // Two bytes for status and type, then the length, then the body: a tempo's three bytes make 2
    // + 1 + 3 = 6. add() also holds the whole message to a 16-bit size.
    Bytes message(2 + static_cast<size_t>(quantityLength(std::ssize(body))) + body.size());
    message[0] = Status::meta;
    message[1] = type;
    std::ranges::copy(body, putQuantity(message.data() + 2, std::ssize(body)));
    add(tick, rank, message);
}

void TrackChunk::addText(int64_t tick, Rank rank, uint8_t type, std::string_view text) {
    constexpr size_t mostTextBytes = 120;
    addMeta(tick, rank, type, asBytes(prefixUTF8(text, mostTextBytes)));
}

// Of the events collected, in order.
int64_t TrackChunk::exactSize() const {
    // Needs the events sorted, as each gap is the difference from the tick before. The end of the
    // track is counted here though finish() writes it, and its four bytes also take the excess of
    // the last short message copied.
    int64_t size = Chunk::headSize + std::ssize(endOfTrack);
    int64_t previous = 0;
    for (const Event& event : events_)
        size += gapLength(event.tick() - std::exchange(previous, event.tick())) + event.size;
    return size;
}

// Writes the events collected, in order, from `out` on, and gives the end of their bytes.
uint8_t* TrackChunk::putEvents(uint8_t* out) const {
    int64_t previous = 0;
    for (const Event& event : events_) {
        out = putGap(out, event.tick() - std::exchange(previous, event.tick()));
        if (event.size <= heldBytes) {
            // All four written: what lies past the message's end is written over next, by the end of the track last.
            std::memcpy(out, &event.message, heldBytes);
        } else {
            std::memcpy(out, longMessages_.data() + event.message, event.size);
        }
        out += event.size;
    }
    return out;
}

void TrackChunk::finishSorted() {
    // The sort must be stable: controller changes that select a parameter and then set it share a
    // tick and rank, and mean something else in another order. Events already in order skip it.
    if (!std::ranges::is_sorted(events_, {}, &Event::order)) std::ranges::stable_sort(events_, {}, &Event::order);
    const int64_t size = exactSize();
    file_.resize(start_ + static_cast<size_t>(size));
    out_ = putEvents(file_.data() + start_ + Chunk::headSize);
}

bool TrackChunk::finish() {
    switch (state_) {
        // Drops whatever was laid out, so the caller can add the same events to a new chunk from
        // the same place.
        case State::withdrawn: file_.resize(start_); return false;
        case State::collecting: finishSorted(); break;
        case State::layingOut: makeRoom(std::ssize(endOfTrack)); break;
    }
    out_ = std::copy(endOfTrack.begin(), endOfTrack.end(), out_);
    uint8_t* const chunk = file_.data() + start_;
    std::copy(Chunk::track.begin(), Chunk::track.end(), chunk);
    const int64_t size = out_ - chunk;
    // Cuts off the spare room, so that the next chunk starts right after this one.
    file_.resize(start_ + static_cast<size_t>(size));
    // The length leaves out the chunk's own head.
    store(std::span(file_).subspan(start_), Chunk::length,
          narrow<uint32_t>(size - Chunk::headSize, "the size of a MIDI track"), std::endian::big);
    return true;
}

}  // namespace trell::MIDIFile
