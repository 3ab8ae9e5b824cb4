#include "model/MalformedNotes.h"

#include <fmt/core.h>

#include <cmath>
#include <limits>

#include "base/Text.h"

namespace trell {
namespace {

// Only the seven bits of a data byte, or the four of a channel, are set; a number below 0 has the highest bit set.
constexpr int beyondDataByte = ~0x7F;
constexpr int beyondChannel = ~0x0F;
constexpr double greatest = std::numeric_limits<double>::max();

int64_t leaveOutOf(const MidiClipPtr& clip) {
    return static_cast<int64_t>(std::erase_if(clip->notes, [](const Note& note) { return isMalformed(note); }));
}

}  // namespace

// Each test a comparison or two, as every note read is asked: a number that is not one, or is infinite, is no finite
// magnitude.
bool isMalformed(const Note& note) {
    return (((note.key | note.velocity | note.release) & beyondDataByte) | (note.channel & beyondChannel)) != 0 ||
           !(std::fabs(note.time) <= greatest) || !(note.duration >= 0 && note.duration <= greatest);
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
