// Real songs read as Reason plays them: each track, read and written as a MIDI file, against the MIDI file that
// Reason itself exported of the song.
#include <fmt/format.h>

#include <map>
#include <tuple>

#include "base/Numbers.h"
#include "formats/midi/MIDIFile.h"
#include "formats/reason/read/ReasonReader.h"
#include "platform/FileSystem.h"
#include "support/RealSongs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// A note at 960 steps a beat: start, key, velocity, length.
using Played = std::tuple<int64_t, int, int, int64_t>;
// A controller message: kind, controller, step, value.
using Moved = std::tuple<AutoKind, int, int64_t, int64_t>;

struct TrackPlay {
    std::vector<Played> notes;
    std::vector<Moved> controllers;
};

// As a MIDI file holds them: 960 steps a beat, a half step to the even one.
int64_t steps(double beats) { return static_cast<int64_t>(roundHalfEven(beats * 960)); }

// A MIDI file plays one note of a key at a time: a note ends where the next of its key starts.
void endAtNextOfKey(std::vector<Played>& notes) {
    std::map<int, size_t> lastOfKey;
    for (size_t i = 0; i < notes.size(); ++i) {
        auto& [start, key, velocity, length] = notes[i];
        if (const auto last = lastOfKey.find(key); last != lastOfKey.end()) {
            auto& [lastStart, lastKey, lastVelocity, lastLength] = notes[last->second];
            if (start > lastStart) lastLength = std::min(lastLength, start - lastStart);
        }
        lastOfKey[key] = i;
    }
}

std::map<std::string, TrackPlay> playOf(const Project& song) {
    std::map<std::string, TrackPlay> tracks;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            TrackPlay& play = tracks[track->name];
            for (const Note& note : clip->notes) {
                const int64_t start = steps(clip->start + note.time);
                play.notes.emplace_back(start, note.key, std::lround(note.velocity),
                                        steps(clip->start + note.time + note.duration) - start);
            }
            for (const AutomationPtr& lane : clip->automation) {
                for (const AutoPoint& point : lane->points) {
                    play.controllers.emplace_back(lane->target.kind, lane->target.controller.value_or(-1),
                                                  steps(clip->start + point.time), std::lround(point.value));
                }
            }
        }
    }
    for (auto& [name, play] : tracks) {
        std::ranges::sort(play.notes);
        endAtNextOfKey(play.notes);
        std::ranges::sort(play.notes);
        std::ranges::sort(play.controllers);
    }
    return tracks;
}

// Each controller lane of a song's clips that play, by track, kind and controller: the value in force from each
// tick on (the last at a tick).
using Lanes = std::map<std::tuple<std::string, AutoKind, int>, std::map<int64_t, int64_t>>;
Lanes lanesOf(const Project& song, bool firstAtATick) {
    Lanes lanes;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            if (clip->muted) continue;
            for (const AutomationPtr& lane : clip->automation) {
                auto& points = lanes[{track->name, lane->target.kind, lane->target.controller.value_or(-1)}];
                for (const AutoPoint& point : lane->points) {
                    const auto tick = std::llround((clip->start + point.time) * 15360);
                    if (!firstAtATick || !points.contains(tick)) points[tick] = std::lround(point.value);
                }
            }
        }
    }
    return lanes;
}

TEST(ReasonExport, EachTrackPlaysWhatReasonsOwnExportPlays) {
    const Path real = realSongsFolder() / "reason";
    if (!isFolder(real / "exports")) GTEST_SKIP() << "no real Reason songs here";
    const Scratch scratch;
    for (const char* name : {"Polygons No. 4", "DonutsNo1", "RectanglesNo1"}) {
        Project song = ReasonReader::read(real / fmt::format("{}.reason", name), scratch / name);
        const Path ours = scratch / fmt::format("{}.mid", name);
        MIDIFile::write(song, ours);
        std::map<std::string, TrackPlay> read = playOf(MIDIFile::read(ours));
        const std::map<std::string, TrackPlay> exported =
            playOf(MIDIFile::read(real / "exports" / fmt::format("{}.mid", name)));
        int64_t notes = 0;
        for (const auto& [track, play] : exported) {
            notes += std::ssize(play.notes);
            EXPECT_EQ(read[track].notes, play.notes) << name << ": " << track;
        }
        for (const auto& [track, play] : read) {
            EXPECT_TRUE(exported.contains(track) || play.notes.empty()) << name << ": " << track;
        }
        EXPECT_GT(notes, 500) << name;

        // Where a clip's controller lane changes, the export's lane holds the same value (it exports the lanes
        // of device parameters too, which are not read).
        const Lanes exportedLanes = lanesOf(MIDIFile::read(real / "exports" / fmt::format("{}.mid", name)), false);
        const Lanes readLanes = lanesOf(song, true);
        for (const auto& [lane, points] : exportedLanes) {
            if (std::get<1>(lane) != AutoKind::channelPressure) continue;
            EXPECT_TRUE(readLanes.contains(lane)) << name << ": " << std::get<0>(lane);
        }
        for (const auto& [lane, points] : readLanes) {
            const auto theirs = exportedLanes.find(lane);
            ASSERT_NE(theirs, exportedLanes.end()) << name << ": " << std::get<0>(lane);
            for (const auto& [tick, value] : points) {
                const auto inForce = theirs->second.upper_bound(tick);
                ASSERT_NE(inForce, theirs->second.begin()) << name << ": " << std::get<0>(lane) << " at " << tick;
                EXPECT_EQ(std::prev(inForce)->second, value) << name << ": " << std::get<0>(lane) << " at " << tick;
            }
        }
    }
}

}  // namespace
}  // namespace trell
