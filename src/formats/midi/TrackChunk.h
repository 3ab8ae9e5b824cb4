// Lays the events of one track out as a chunk at the end of a file, in the order of their ticks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/Bytes.h"
#include "base/Numbers.h"
#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {

inline constexpr int ticksPerBeat = 960;

// The file has no time before its start, so anything earlier lands on tick 0.
inline int64_t tickOf(double beat) {
    return toInteger<int64_t>(roundHalfEven(std::max(beat, 0.0) * ticksPerBeat), "a position in the song");
}

// Decides between events at the same tick. Events of one rank keep the order in which they were added.
enum class Rank : uint8_t { setup, control, ending, noteOn };

// A whole file, laid out chunk by chunk. The room made for a chunk is written at once, so it is not cleared first.
using FileBytes = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;

// A gap of fewer than 0x4000 ticks, which takes one byte or two: most gaps.
inline uint8_t* putShortGap(uint8_t* out, uint64_t ticks) {
    if (ticks < 0x80) {
        *out++ = static_cast<uint8_t>(ticks);
    } else {
        *out++ = static_cast<uint8_t>(0x80 | ticks >> 7);
        *out++ = static_cast<uint8_t>(ticks & 0x7F);
    }
    return out;
}

class TrackChunk {
public:
    enum class Order {
        // Each event is laid out as it is added, as most tracks add theirs in order; the first event out of order
        // withdraws the chunk, and the track is to be added again, sorted.
        asAdded,
        // The events are collected, and sorted when the chunk is finished.
        sorted,
    };

    TrackChunk(FileBytes& file, Order order);

    // Nearly every event is a channel message of two or three bytes.
    void add(int64_t tick, Rank rank, uint8_t status, uint8_t first, uint8_t second) {
        addHeld(tick, rank, inFileOrder(status, first, second), 3);
    }
    void add(int64_t tick, Rank rank, uint8_t status, uint8_t data) {
        addHeld(tick, rank, inFileOrder(status, data, 0), 2);
    }
    void add(int64_t tick, Rank rank, ByteView message);
    // The note-on at `on` and the note-off at `off`, later. The numbers are a channel and data bytes. Gives false when
    // the chunk is withdrawn, so that the rest of its notes need not be added.
    bool addNote(int64_t on, int64_t off, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t release) {
        const uint32_t onMessage = inFileOrder(static_cast<uint8_t>(Status::noteOn | channel), key, velocity);
        const uint32_t offMessage = inFileOrder(static_cast<uint8_t>(Status::noteOff | channel), key, release);
        // Unsigned: a note-on before the last event, or a note-off not after its note-on, is far off. Both gaps are
        // tested at once, and one of 0x3FFF ticks, which two bytes could hold, takes the slow way.
        const uint64_t onGap = static_cast<uint64_t>(on) - (last_ >> 2);
        const uint64_t offGap = static_cast<uint64_t>(off - on);
        if ((onGap | (offGap - 1)) >= 0x3FFF || room_ - out_ < 2 * mostHeldEventBytes || off > latestTick) {
            return addNoteSlowly(on, off, onMessage, offMessage);
        }
        // A note-on is the last of the events at its tick, so it follows any event before it at its tick.
        uint8_t* out = putShortGap(out_, onGap);
        std::memcpy(out, &onMessage, heldBytes);
        out = putShortGap(out + 3, offGap);
        std::memcpy(out, &offMessage, heldBytes);
        out_ = out + 3;
        last_ = orderOf(off, Rank::ending);
        return true;
    }
    void addMeta(int64_t tick, Rank rank, uint8_t type, ByteView body);
    void addText(int64_t tick, Rank rank, uint8_t type, std::string_view text);

    // Room for so many events to be collected, so that a long track is not copied while it grows.
    void reserve(size_t events);

    // An event added as it came was out of order: nothing more is laid out, and finishing leaves the file as it was.
    bool withdrawn() const { return state_ == State::withdrawn; }

    // Ends the chunk and gives the file its bytes, or, withdrawn, leaves the file as it was and gives false. Fails when
    // two events lie further apart than the format can say.
    bool finish();

private:
    enum class State { layingOut, collecting, withdrawn };

    static constexpr size_t heldBytes = 4;
    static constexpr int64_t latestTick = int64_t{1} << 61;       // times four, with the rank, in 64 bits
    static constexpr int64_t mostHeldEventBytes = 2 + heldBytes;  // with a gap of up to two bytes

    struct Event {
        uint64_t order;  // the tick times four, plus the rank
        // The bytes of a message of up to `heldBytes`, as they lie in the file; a longer one lies in `longMessages_`,
        // from here on.
        uint32_t message;
        uint32_t size;
        int64_t tick() const { return static_cast<int64_t>(order >> 2); }
    };

    static uint64_t orderOf(int64_t tick, Rank rank) {
        return static_cast<uint64_t>(tick) << 2 | static_cast<uint64_t>(rank);
    }
    // The number whose bytes lie in memory in this order, so that one store lays them out.
    static constexpr uint32_t inFileOrder(uint8_t first, uint8_t second, uint8_t third) {
        if constexpr (std::endian::native == std::endian::big) {
            return uint32_t{first} << 24 | uint32_t{second} << 16 | uint32_t{third} << 8;
        }
        return uint32_t{first} | uint32_t{second} << 8 | uint32_t{third} << 16;
    }

    // Laid out here at once, where the chunk is laid out as its events come, the event follows the one before within
    // a gap of two bytes, and there is room.
    void addHeld(int64_t tick, Rank rank, uint32_t message, uint32_t size) {
        const uint64_t order = orderOf(tick, rank);
        const uint64_t ticks = (order >> 2) - (last_ >> 2);
        if (order < last_ || ticks >= 0x4000 || room_ - out_ < mostHeldEventBytes || tick > latestTick) {
            return addSlowly(tick, rank, message, size);
        }
        // Written through a copy: a byte written might, for all the compiler knows, be one of the members.
        uint8_t* out = putShortGap(out_, ticks);
        // All four written: what lies past the message's end is written over next, by the end of the track last.
        std::memcpy(out, &message, heldBytes);
        out_ = out + size;
        last_ = order;
    }

    static void refuseTick(int64_t tick);
    void addSlowly(int64_t tick, Rank rank, uint32_t message, uint32_t size);
    bool addNoteSlowly(int64_t on, int64_t off, uint32_t onMessage, uint32_t offMessage);
    bool layOut(uint64_t order, int64_t bytes);
    void makeRoom(int64_t bytes);
    void finishSorted();
    uint8_t* putEvents(uint8_t* out) const;
    int64_t exactSize() const;

    FileBytes& file_;
    size_t start_;  // of the chunk in the file
    State state_;

    // Laying out: the next byte of the chunk, the end of the room made for it, and the order of the last event. There
    // is room only while the chunk is laid out, so that the events added in the other states take the slow way.
    uint8_t* out_ = nullptr;
    uint8_t* room_ = nullptr;
    uint64_t last_ = 0;

    // Collecting.
    std::vector<Event> events_;
    Bytes longMessages_;
};

}  // namespace trell::MIDIFile
