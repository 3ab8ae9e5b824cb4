// The clip elements of a set: MIDI clips with their notes, audio clips with their file and warp markers, and what
// both hold in common.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/live/write/SampleFolder.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// A clip's groove, and a launcher clip's quantisation.
void clipSettings(XmlElement clip, const GroovePtr& groove, std::optional<LaunchQuantisation> launch,
                  const std::map<Serial, int>& grooveIds);
void clipCommon(XmlElement clip, int id, double time, double curStart, double curEnd, double loopStart, double loopEnd,
                bool loopOn, const std::string& name, int color, bool warped);
std::pair<XmlElement, int> midiClipEl(XmlElement parent, int id, double time, double length, const MidiClip& clip,
                                      bool loopOn, int color);
struct KeyedNote {
    Note note;
    double duration;
};
std::pair<std::vector<KeyedNote>, int> keyNotes(std::vector<Note> notes);
int overlapCut(const std::vector<Note>& notes);
// How many of the notes are left out, since a note of their key starts with them.
int stackedNotes(const std::vector<Note>& notes);
XmlElement audioClipEl(XmlElement parent, int id, double time, double length, const std::string& name, int color,
                       bool warped, double loopStart, double loopEnd, bool loopOn,
                       const std::vector<WarpMarker>& markers, const Sample& sample, double gain);
std::vector<WarpMarker> cleanMarkers(std::vector<WarpMarker> markers);
// The reference to a placed file, as clips and sample parts hold it.
XmlElement sampleRef(XmlElement parent, const Sample& sample, int64_t duration);

// Items laid out one after another, each with its written length.
template <class Item>
struct Kept {
    Item item;
    double length;
};
template <class Item, class Start, class Length, class Rank>
std::vector<Kept<Item>> trimmed(const std::vector<Item>& items, Start start, Length length, Rank rank) {
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](size_t a, size_t b) {
        if (start(items[a]) != start(items[b])) return start(items[a]) < start(items[b]);
        if (rank(items[a]) != rank(items[b])) return rank(items[a]) < rank(items[b]);
        return length(items[a]) > length(items[b]);
    });
    std::vector<Kept<Item>> kept;
    for (size_t k = 0; k < order.size(); ++k) {
        const Item& item = items[order[k]];
        double written = length(item);
        if (k + 1 < order.size()) {
            const double next = start(items[order[k + 1]]);
            if (next < start(item) + length(item) - 1e-6) written = next - start(item);
        }
        if (written > 1e-6) kept.push_back({item, written});
    }
    return kept;
}

}  // namespace trell::AbletonWriter
