/*
 * Reads track bytes as MIDI events without keeping them, to tell whether a place looks like the
 * start of real events. A cursor steps over one event at a time and answers sound, unsound or end,
 * while the caller's running status is carried from event to event. The search tries one place
 * after another, each with a fresh cursor and the same starting status. The offsets passed in must
 * not be negative.
 */
#include "formats/midi/SoundEvents.h"

#include <algorithm>

#include "formats/midi/MIDILayout.h"

namespace trell::MIDIFile {
namespace {

constexpr int longestQuantity = 4;  // bytes

// `end` means that the bytes ran out or an end-of-track event came; readsSoundly takes it as
// success, so a track cut short in the middle of an event still passes.
enum class Step { sound, unsound, end };

class Scan {
public:
    Scan(ByteView track, int64_t at) : track_(track), at_(at) {}

    // A delta time, or a length; none when the track ends inside it.
    std::optional<int64_t> quantity(Step& step) {
        // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81 0x48
        // gives 1 * 128 + 72 = 200.
        int64_t value = 0;
        for (int n = 0; n < longestQuantity; ++n) {
            if (atEnd()) return step = Step::end, std::nullopt;
            const uint8_t byte = next();
            value = value << 7 | (byte & 0x7F);
            if (byte < 0x80) return value;
        }
        // Four bytes read and the last still has its top bit set, so this is no quantity, however
        // many bytes follow.
        return step = Step::unsound, std::nullopt;
    }

    // One event, delta time and all.
    Step event(uint8_t& status) {
        Step step = Step::sound;
        if (!quantity(step)) return step;
        if (atEnd()) return Step::end;
        const uint8_t first = track_[static_cast<size_t>(at_)];
        if (first == Status::meta) {
            ++at_;
            if (atEnd()) return Step::end;
            const uint8_t type = next();
            if (type >= 0x80) return Step::unsound;
            const auto length = quantity(step);
            if (!length) return step;
            // A length that reaches past the track is unsound, not an end: in bytes read from the
            // wrong place, a length is often far too large.
            if (!skip(*length)) return Step::unsound;
            return type == Meta::endOfTrack ? Step::end : Step::sound;
        }
        // Neither these events nor meta events touch `status`, so data bytes after them are read
        // under the channel status from before.
        if (first == Status::systemExclusive || first == Status::escape) {
            ++at_;
            const auto length = quantity(step);
            if (!length) return step;
            const int64_t start = at_;
            if (!skip(*length)) return Step::unsound;
            // A message's own bytes are data bytes, but for the end byte that may close it.
            for (int64_t i = start; first == Status::systemExclusive && i < at_; ++i) {
                const uint8_t byte = track_[static_cast<size_t>(i)];
                if (byte >= 0x80 && !(byte == Status::escape && i + 1 == at_)) return Step::unsound;
            }
            return Step::sound;
        }
        // Meta events share this range, at 0xFF, and so had to be taken first. The other realtime
        // messages are a single byte.
        if (first >= Status::realtime) return ++at_, Step::sound;
        if (first > Status::systemExclusive) return Step::unsound;
        if (first >= 0x80) {
            status = first;
            ++at_;
        } else if (status < 0x80 || status >= Status::systemExclusive) {
            // With no status byte, the data byte needs a channel message's running status. It is
            // not consumed here, so the loop below counts it as the first data byte.
            return Step::unsound;
        }
        const int type = status & 0xF0;
        // Under 0x90 two data bytes follow, key and velocity; under 0xC0 just the program.
        const int64_t size = type == Status::programChange || type == Status::channelPressure ? 1 : 2;
        for (int64_t i = 0; i < size; ++i) {
            if (atEnd()) return Step::end;
            if (next() >= 0x80) return Step::unsound;
        }
        return Step::sound;
    }

    // An escape after its delta time, holding data bytes and perhaps an end byte last.
    bool continuation() {
        Step step = Step::sound;
        if (!quantity(step) || atEnd() || next() != Status::escape) return false;
        const auto length = quantity(step);
        // An empty escape is refused before `bytes.size() - 1` and `bytes.back()`, which need at
        // least one byte.
        if (!length || *length == 0 || *length > std::ssize(track_) - at_) return false;
        const ByteView bytes = track_.subspan(static_cast<size_t>(at_), static_cast<size_t>(*length));
        return std::ranges::all_of(bytes.first(bytes.size() - 1), [](uint8_t byte) { return byte < 0x80; }) &&
               (bytes.back() < 0x80 || bytes.back() == Status::escape);
    }

private:
    bool atEnd() const { return at_ >= std::ssize(track_); }
    uint8_t next() { return track_[static_cast<size_t>(at_++)]; }
    bool skip(int64_t count) {
        // Compared with what is left, rather than by adding to `at_`; a refusal leaves the cursor
        // where it was.
        if (count > std::ssize(track_) - at_) return false;
        at_ += count;
        return true;
    }

    ByteView track_;
    int64_t at_;
};

}  // namespace

// Unlike Scan::quantity, this reports no failure: a lone 0x81 at the track's end gives 1, and a
// place past the end gives 0.
int64_t quantityAt(ByteView track, int64_t at) {
    int64_t value = 0;
    for (int n = 0; n < longestQuantity && at + n < std::ssize(track); ++n) {
        const uint8_t byte = track[static_cast<size_t>(at + n)];
        value = value << 7 | (byte & 0x7F);
        if (byte < 0x80) break;
    }
    return value;
}

bool continuesMessage(ByteView track, int64_t at) {
    Scan scan(track, at);
    return scan.continuation();
}

// `status` is a copy, so the events read here update it for one another but not for the caller.
bool readsSoundly(ByteView track, int64_t at, uint8_t status) {
    Scan scan(track, at);
    for (int64_t read = 0; read < soundRun; ++read) {
        const Step step = scan.event(status);
        if (step != Step::sound) return step == Step::end;
    }
    return true;
}

std::optional<int64_t> soundPlace(ByteView track, int64_t from, int64_t last, uint8_t status) {
    for (int64_t at = from; at <= last && at < std::ssize(track); ++at) {
        // A delta time ends in a byte below 128, and a status follows it.
        int64_t end = at;
        while (end < std::ssize(track) && end - at < longestQuantity && track[static_cast<size_t>(end)] >= 0x80) ++end;
        // An explicit status is asked for because stray data bytes would often pass under a
        // running status. In 0x81 0x48 0x90, `end` stops at 0x48 and 0x90 follows. Four bytes with
        // the top bit set may get past this test, but readsSoundly then refuses the quantity.
        const bool statusFollows = end + 1 < std::ssize(track) && track[static_cast<size_t>(end)] < 0x80 &&
                                   track[static_cast<size_t>(end + 1)] >= 0x80;
        if (statusFollows && readsSoundly(track, at, status)) return at;
    }
    return std::nullopt;
}

}  // namespace trell::MIDIFile
