// Live's default set that a song is filled into: its document, emptied of tracks, and the layout of each kind of
// track it held.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/Path.h"
#include "formats/live/write/LivePresets.h"

namespace trell::AbletonWriter {

class SetTemplate {
public:
    // Fails when the file is no Live 12 set, or holds no MIDI, audio or return track.
    explicit SetTemplate(Path file);

    const Path& file() const { return file_; }
    // Whether the set is the stand-in's.
    bool standIn() const;
    XmlElement root() const { return set_.root; }
    XmlElement liveSet() const { return liveSet_; }
    // The set's list of tracks, empty until tracks are written into it.
    XmlElement tracks() const { return tracks_; }
    // The first track of the kind that the set held, without its clips and envelopes; outside the set.
    XmlElement trackLayout(std::string_view kind) const { return layouts_.find(kind)->second; }
    // The first id that no target of the set holds.
    int64_t firstFreeId() const;

    // Writes the set as a new file.
    void save(const Path& out) const;

private:
    Path file_;
    LoadedFile set_;
    XmlElement liveSet_;
    XmlElement tracks_;
    XmlDocument layoutDocument_{"Prototypes"};
    std::map<std::string, XmlElement, std::less<>> layouts_;  // by element name, in `layoutDocument_`
};

}  // namespace trell::AbletonWriter
