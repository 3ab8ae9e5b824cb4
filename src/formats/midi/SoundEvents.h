// Where a damaged track picks up again: whether the bytes from a place on read as the events of a track should.
#pragma once

#include <optional>

#include "base/Bytes.h"

namespace trell::MIDIFile {

// How many events should be read soundly from a place before the track is taken to go on from there.
inline constexpr int64_t soundRun = 4;

// Whether the events from `at` on, under the running status `status`, read soundly for `soundRun` events, or to the end
// of the track or its end-of-track event: a delta time of at most four bytes, then a status (or data bytes under a
// running status of a channel message) with data bytes below 128, or a meta, system-exclusive or realtime event that
// fits in the track.
bool readsSoundly(ByteView track, int64_t at, uint8_t status);

// The delta time that begins at `at`, of at most four bytes; what was read where the track or the quantity ends early.
int64_t quantityAt(ByteView track, int64_t at);

// Whether the event at `at` is an escape that goes on with a system-exclusive message before it: one that holds data
// bytes, and perhaps the message's end byte last.
bool continuesMessage(ByteView track, int64_t at);

// The first place from `from` up to `last` where a delta time and a status begin and the events read soundly.
std::optional<int64_t> soundPlace(ByteView track, int64_t from, int64_t last, uint8_t status);

}  // namespace trell::MIDIFile
