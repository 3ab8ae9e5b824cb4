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
    // Where the write keeps what it copies from, in the set's own document but outside the set, which is not saved:
    // a copy within one document shares the names and texts that the set was read with, where a copy from another
    // makes each anew.
    XmlElement originals() const { return originals_; }
    // The first id that no target of the set holds.
    int64_t firstFreeId() const;

    // Writes the set as a new file. What `originals` holds is gone then.
    void save(const Path& out);

private:
    Path file_;
    LoadedFile set_;
    XmlElement liveSet_;
    XmlElement tracks_;
    XmlElement originals_;
    std::map<std::string, XmlElement, std::less<>> layouts_;  // by element name, in `originals_`
};

}  // namespace trell::AbletonWriter
