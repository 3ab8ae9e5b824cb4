// Collects the events of one track in any order, and encodes them as a chunk.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>

#include "base/Bytes.h"
#include "base/Numbers.h"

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

class TrackChunk {
public:
    // Nearly every event is a channel message of two or three bytes, which the event holds itself.
    void add(int64_t tick, Rank rank, std::initializer_list<uint8_t> message) {
        if (message.size() > heldBytes || tick > latestTick) return addLong(tick, rank, ByteView(message));
        Event event{orderOf(tick, rank), static_cast<uint16_t>(message.size()), {}};
        std::ranges::copy(message, event.held.begin());
        push(event);
    }
    void add(int64_t tick, Rank rank, ByteView message) { addLong(tick, rank, message); }
    void addMeta(int64_t tick, Rank rank, uint8_t type, ByteView body);
    void addText(int64_t tick, Rank rank, uint8_t type, std::string_view text);

    // Room for so many events, so that a long track is not copied while it grows.
    void reserve(size_t events) { events_.reserve(events); }

    // Appends the chunk to the file. Fails when two events lie further apart than the format can say.
    void encodeInto(FileBytes& file);

private:
    static constexpr size_t heldBytes = 4;
    static constexpr int64_t latestTick = int64_t{1} << 61;  // times four, with the rank, in 64 bits

    struct Event {
        uint64_t order;  // the tick times four, plus the rank
        uint16_t size;
        // A message of up to `heldBytes` is held here; a longer one lies in `longMessages_`, from `start` on.
        union {
            std::array<uint8_t, heldBytes> held;
            uint32_t start;
        };
        int64_t tick() const { return static_cast<int64_t>(order >> 2); }
    };

    static uint64_t orderOf(int64_t tick, Rank rank) {
        return static_cast<uint64_t>(tick) << 2 | static_cast<uint64_t>(rank);
    }
    void push(const Event& event) { events_.push_back(event); }
    void addLong(int64_t tick, Rank rank, ByteView message);
    int64_t exactSize() const;
    uint8_t* putEvents(uint8_t* out, bool bridging) const;

    std::vector<Event> events_;
    Bytes longMessages_;
};

}  // namespace trell::MIDIFile
