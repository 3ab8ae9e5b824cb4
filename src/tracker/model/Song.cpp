/*
 * Lookups on a finished song: a track's mixer, the part a pattern really plays once its aliases
 * are followed, and a name to show for an instrument.
 */
#include "tracker/model/Song.h"

#include <fmt/core.h>

#include <algorithm>

namespace trell::Tracker {

const Device* SongTrack::mixer() const {
    const auto found = std::ranges::find_if(devices, &Device::isMixer);
    return found == devices.end() ? nullptr : &*found;
}

const PatternTrack* patternTrack(const Song& song, int pattern, int track) {
    // A chain that is longer than the song has patterns has met one of them twice.
    for (size_t hops = 0; hops < song.patterns.size(); ++hops) {
        // Checked again on each hop, since an alias can name a pattern that does not exist or has
        // fewer tracks.
        if (pattern < 0 || pattern >= std::ssize(song.patterns)) return nullptr;
        const std::vector<PatternTrack>& parts = song.patterns[pattern].tracks;
        if (track < 0 || track >= std::ssize(parts)) return nullptr;
        if (parts[track].alias < 0) return &parts[track];
        pattern = parts[track].alias;
    }
    return nullptr;
}

std::string instrumentName(const Song& song, int instrument) {
    // Unlike the lookup above, an index outside the list throws here.
    const std::string& name = song.instruments.at(instrument).name;
    return name.empty() ? fmt::format("Instrument {:02X}", instrument) : name;
}

}  // namespace trell::Tracker
