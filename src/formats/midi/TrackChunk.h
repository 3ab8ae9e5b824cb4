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

    // Fails when two events lie further apart than the format can say.
    Bytes encode();

private:
    struct Event {
        int64_t tick;
        size_t offset;  // in `messages_`
        uint16_t size;
        Rank rank;
    };

    std::vector<Event> events_;
    Bytes messages_;
};

}  // namespace trell::MIDIFile
