/*
 * Turns sparse pitch-bend range entries into complete settings and copies them to the tracks that
 * use their channels. rangesInTurn fills the half an entry leaves out from the one before;
 * giveBendRanges calls it for each channel a track plays or bends on.
 */
#include "formats/midi/BendRangeEntries.h"

#include <set>

#include "base/Collections.h"

namespace trell::MIDIFile {

std::vector<BendRangeSetting> rangesInTurn(int channel, const std::map<double, RangeEntry>& entries) {
    std::vector<BendRangeSetting> ranges;
    BendRangeSetting range{0, channel, BendRangeSetting::defaultSemitones};
    for (const auto& [beat, entry] : entries) {
        // Compared before range is overwritten. After 12 semitones, 50 cents at beat 4 yields 12
        // and 50; 50 cents again at beat 8 yields nothing.
        const bool changes = entry.semitones || entry.cents.value_or(range.cents) != range.cents;
        range = {beat, channel, entry.semitones.value_or(range.semitones), entry.cents.value_or(range.cents)};
        if (changes) ranges.push_back(range);
    }
    return ranges;
}

void giveBendRanges(Project& song, const RangeEntries& entries) {
    if (entries.empty()) return;
    for (const TrackPtr& track : song.tracks) {
        // A set, so that a channel's ranges are added once per track.
        std::set<int> channels;
        for (const MidiClipPtr& clip : track->midiClips) {
            for (const Note& note : clip->notes) channels.insert(note.channel);
            for (const AutomationPtr& lane : clip->automation) {
                if (lane->target.kind == AutoKind::pitchBend) channels.insert(lane->target.midiChannel);
            }
        }
        for (const int channel : channels) {
            const auto* channelEntries = findValue(entries, channel);
            if (!channelEntries) continue;
            append(track->bendRanges, rangesInTurn(channel, *channelEntries));
        }
        sortBy(track->bendRanges,
               [](const BendRangeSetting& setting) { return std::pair(setting.beat, setting.channel); });
    }
}

}  // namespace trell::MIDIFile
