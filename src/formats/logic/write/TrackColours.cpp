#include "formats/logic/write/TrackColours.h"

#include <map>
#include <set>

#include "formats/logic/format/Records.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/TrackNames.h"
#include "formats/logic/write/TrackSynth.h"

namespace trell::Logic {

int64_t setTrackColors(LogicProjectData& data, const std::vector<std::pair<std::string, std::optional<int>>>& colours) {
    std::map<std::string, std::shared_ptr<LXRecord>> byName;
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) <= Object::colourIndex.offset) continue;
        if (!ObjectView(record->raw).linksStrip()) continue;
        byName.emplace(LogicSynth::ivneName(record->raw), record);
    }
    int64_t written = 0;
    for (const auto& [name, colour] : colours) {
        if (!colour) continue;
        const auto found = byName.find(latin1Decode(latin1Replace(pyPrefix(name, trackNameLength))));
        if (found == byName.end()) continue;
        found->second->raw[Object::colourIndex.offset] = lxByte(*colour);
        ++written;
    }
    return written;
}

int64_t setRegionColors(LogicProjectData& data, const std::vector<std::optional<int>>& midi,
                        const std::vector<std::optional<int>>& audio) {
    int64_t written = 0;
    for (const auto& record : data.records) {
        const RecordView view(record->raw);
        if (record->tag == Tag::sequence && view.headerRef() >= LogicSynth::midiRegionRef(0)) {
            const int64_t i = (view.headerRef() - LogicSynth::midiRegionRef(0)) / (1 << 18);
            const int64_t at = Sequence::seqColour.offset + paddedLength(view.get(Sequence::nameLength));
            if ((view.headerRef() - LogicSynth::midiRegionRef(0)) % (1 << 18) == 0 && i < std::ssize(midi) && midi[i] &&
                at < view.size()) {
                record->raw[at] = lxByte(*midi[i]);
                ++written;
            }
        } else if (record->tag == Tag::audioRegion && view.size() > AudioRegion::colourIndex.offset) {
            const int64_t j = view.headerRef() >> 18;
            if (j < std::ssize(audio) && audio[j]) {
                record->raw[AudioRegion::colourIndex.offset] = lxByte(*audio[j]);
                ++written;
            }
        }
    }
    return written;
}

}  // namespace trell::Logic
