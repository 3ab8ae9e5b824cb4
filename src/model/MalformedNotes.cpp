#include "model/MalformedNotes.h"

#include <fmt/core.h>

#include <cmath>

#include "base/Text.h"

namespace trell {
namespace {

// Only the seven bits of a data byte, or the four of a channel, are set; a number below 0 has the highest bit set.
bool fitsIn(int value, int bits) { return (value & ~((1 << bits) - 1)) == 0; }

int64_t leaveOutOf(const MidiClipPtr& clip) {
    return static_cast<int64_t>(std::erase_if(clip->notes, [](const Note& note) { return isMalformed(note); }));
}

}  // namespace

bool isMalformed(const Note& note) {
    return !fitsIn(note.key | note.velocity | note.release, 7) || !fitsIn(note.channel, 4) ||
           !std::isfinite(note.time) || !std::isfinite(note.duration) || note.duration < 0;
}

void leaveOutMalformedNotes(Project& song) {
    int64_t count = 0;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) count += leaveOutOf(clip);
        for (const auto& [scene, slot] : track->slots) {
            if (const MidiClipPtr midi = slot.midi()) count += leaveOutOf(midi);
        }
    }
    if (count == 0) return;
    song.warnings.push_back(fmt::format("{} left out (a key, velocity or MIDI channel out of range, or a time that is "
                                        "not a number)",
                                        counted(count, "malformed note")));
}

}  // namespace trell
