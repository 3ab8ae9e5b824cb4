#include "formats/midi/SongTexts.h"

#include <fmt/core.h>

#include <string_view>
#include <tuple>

#include "base/Collections.h"
#include "base/Text.h"
#include "formats/midi/MIDILayout.h"
#include "platform/TextEncoding.h"

namespace trell::MIDIFile {

void decodeTexts(Project& song, const std::vector<std::string*>& others) {
    std::vector<std::string_view> texts;
    for (const TrackPtr& track : song.tracks) texts.push_back(track->name);
    for (const Marker& marker : song.markers) texts.push_back(marker.name);
    for (const std::string* other : others) texts.push_back(*other);
    const TextEncoding encoding(texts);
    // Nothing is rewritten here, clip names included, since the strings already hold UTF-8.
    if (encoding.name() == "UTF-8") return;
    for (const TrackPtr& track : song.tracks) {
        track->name = encoding.decode(track->name);
        // Clips take the decoded name of their track, not a decoding of their own, so a clip name
        // that differed is replaced.
        for (const MidiClipPtr& clip : track->midiClips) clip->name = track->name;
    }
    for (Marker& marker : song.markers) marker.name = encoding.decode(marker.name);
    for (std::string* other : others) *other = encoding.decode(*other);
}

void reportTexts(Project& song, const UnheldTexts& texts) {
    if (!texts.copyrights.empty()) {
        song.lost.push_back(fmt::format("{}: {}", counted(std::ssize(texts.copyrights), "copyright notice"),
                                        join(texts.copyrights, "; ")));
    }
    constexpr std::tuple<uint8_t, std::string_view, std::string_view> kinds[] = {
        {Meta::instrumentName, "instrument name", " (other than its track's name)"},
        {Meta::lyric, "lyric", ""},
        {Meta::text, "text event", ""},
        {Meta::cuePoint, "cue point", ""},
        {Meta::programName, "program name", ""},
        {Meta::deviceName, "device name", ""},
    };
    for (const auto& [type, what, which] : kinds) {
        // A type absent from the map gives null, and a count of zero adds no line either. A type
        // counted but not in the table goes unreported.
        if (const int64_t* count = findValue(texts.counts, type); count && *count > 0) {
            song.lost.push_back(counted(*count, what) + std::string(which));
        }
    }
}

}  // namespace trell::MIDIFile
