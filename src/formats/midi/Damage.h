// What a damaged track loses: an event that states more bytes than the track has left, a system-exclusive message
// that holds a status, and channel messages that the next event cuts short; and the warnings that say it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trell::MIDIFile {

// An event that states more bytes than its track has left, or a system-exclusive message that states more than it
// holds.
struct Overrun {
    enum class Ending {
        lost,       // with the rest of the track
        atEndByte,  // the message's own end byte
        atEvents,   // where its data bytes end and the bytes read as events
    };

    std::string_view what;
    int64_t chunk;  // counting track chunks from 1
    double beat;
    int64_t stated, left;  // bytes
    Ending ending = Ending::lost;
    int64_t data = 0;     // bytes that the message held
    int64_t skipped = 0;  // bytes between its data and the events after, which read as none
};

// A channel message that the event after it cuts short: its last data byte is the next event's delta time, or a status
// stands where a data byte should.
struct CutMessage {
    int64_t chunk;
    double beat;
    uint8_t type;  // the status's high four bits
};

// "track chunk 2: a system-exclusive message at beat 1 states 268435455 bytes, more than …"
std::string overrunText(const Overrun& overrun);
// One warning for all cut messages of the file, naming the first few.
std::string cutMessagesText(const std::vector<CutMessage>& cuts);

}  // namespace trell::MIDIFile
