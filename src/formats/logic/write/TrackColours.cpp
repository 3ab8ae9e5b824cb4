/*
 * Patches colour bytes into records that exist already; no record is added or resized, and a
 * colour without a matching record is skipped. Tracks are matched by written name, MIDI regions by
 * the reference that their place in the list gives, audio regions by file and region number. Both
 * functions return how many bytes they set.
 */
#include "formats/logic/write/TrackColours.h"

#include <map>

#include "formats/logic/format/Records.h"
#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/TrackNames.h"

namespace trell::Logic {

int64_t setTrackColors(LogicProjectData& data, const std::vector<std::pair<std::string, std::optional<int>>>& colours) {
    std::map<std::string, int> wanted;  // a later track of a name wins
    // A later track without a colour leaves the colour of an earlier one of its name standing.
    for (const auto& [name, colour] : colours)
        if (colour) wanted[writtenTrackName(name)] = *colour;
    int64_t written = 0;
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) < Object::name) continue;
        if (!ObjectView(record->raw).linksStrip()) continue;
        const auto found = wanted.find(LogicSynth::objectName(record->raw));
        if (found == wanted.end()) continue;
        record->raw[Object::colourIndex.offset] = lxByte(found->second);
        wanted.erase(found);  // the first object of a name alone
        ++written;
    }
    return written;
}

int64_t setRegionColors(LogicProjectData& data, const std::vector<std::optional<int>>& midi,
                        const std::vector<std::optional<int>>& audio,
                        const std::vector<std::pair<int64_t, int64_t>>& audioRegions) {
    std::map<uint32_t, std::shared_ptr<LXRecord>> sequences;
    std::map<std::pair<int64_t, int64_t>, std::shared_ptr<LXRecord>> regions;  // by file and region number
    for (const auto& record : data.records) {
        const RecordView view(record->raw);
        if (record->tag == Tag::sequence) sequences[view.headerRef()] = record;
        if (record->tag == Tag::audioRegion && view.size() >= 40 && (view.headerRef() & audioFileLowBits) == 0 &&
            (view.get(AudioRegion::subRef) & audioRegionLowBits) == 0) {
            // The first record of a file and region pair is kept, while of sequences with the same
            // reference the last one counts.
            regions.emplace(std::pair<int64_t, int64_t>(view.headerRef() >> 18,
                                                        view.get(AudioRegion::subRef) >> AudioRegion::subRefShift),
                            record);
        }
    }
    int64_t written = 0;
    for (size_t i = 0; i < midi.size(); ++i) {
        const auto found = sequences.find(LogicSynth::midiRegionRef(int64_t(i)));
        // Palette indexes start at 1, so 0 is taken as no colour, like an empty optional.
        if (!midi[i] || *midi[i] == 0 || found == sequences.end()) continue;
        Bytes& raw = found->second->raw;
        // The name is stored ahead of the colour and padded to an even length, so a name of 5
        // bytes moves the colour byte 6 further on. A record that ends before that byte is left
        // alone.
        const int64_t at = Sequence::seqColour.offset + paddedLength(RecordView(raw).get(Sequence::nameLength));
        if (at >= std::ssize(raw)) continue;
        raw[at] = lxByte(*midi[i]);
        ++written;
    }
    for (size_t j = 0; j < audio.size() && j < audioRegions.size(); ++j) {
        const auto found = regions.find(audioRegions[j]);
        if (!audio[j] || *audio[j] == 0 || found == regions.end()) continue;
        found->second->raw[AudioRegion::colourIndex.offset] = lxByte(*audio[j]);
        ++written;
    }
    return written;
}

}  // namespace trell::Logic
