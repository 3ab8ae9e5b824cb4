// Collects the events of one track in any order, and encodes them as a chunk.
#pragma once

#include <initializer_list>

#include "base/Bytes.h"

namespace trell::MIDIFile {

inline constexpr int ticksPerBeat = 960;

// The file has no time before its start, so anything earlier lands on tick 0.
int64_t tickOf(double beat);

// Decides between events at the same tick. Events of one rank keep the order in which they were added.
enum class Rank : uint8_t { setup, control, ending, noteOn };

class TrackChunk {
public:
    void add(int64_t tick, Rank rank, ByteView message);
    void add(int64_t tick, Rank rank, std::initializer_list<uint8_t> message) { add(tick, rank, ByteView(message)); }
    void addMeta(int64_t tick, Rank rank, uint8_t type, ByteView body);
    void addText(int64_t tick, Rank rank, uint8_t type, std::string_view text);

    // Room for so many events of so many bytes in all, so that a long track is not copied while it grows.
    void reserve(size_t events, size_t bytes);

    // Fails when two events lie further apart than the format can say.
    Bytes encode();

private:
    struct Event {
        uint64_t order;   // the tick times four, plus the rank
        uint32_t offset;  // in `messages_`
        uint16_t size;
        int64_t tick() const { return static_cast<int64_t>(order >> 2); }
    };

    // In the order of the file; most tracks are added so already.
    void sort();

    std::vector<Event> events_;
    Bytes messages_;
};

}  // namespace trell::MIDIFile
