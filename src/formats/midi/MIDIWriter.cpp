#include <fmt/core.h>

#include <algorithm>
#include <set>

#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "formats/midi/LaneEvents.h"
#include "formats/midi/MIDIFile.h"
#include "formats/midi/MIDILayout.h"
#include "model/Flatten.h"
#include "model/SongKey.h"
#include "platform/Output.h"

namespace trell::MIDIFile {
namespace {

uint8_t dataByte(int value, int least = 0) {
    // One unsigned comparison for the values in range, as nearly all are.
    if (static_cast<unsigned>(value - least) <= static_cast<unsigned>(127 - least)) return static_cast<uint8_t>(value);
    return static_cast<uint8_t>(std::clamp(value, least, 127));
}
uint8_t statusByte(uint8_t type, int channel) { return static_cast<uint8_t>(type | (channel & 0x0F)); }

void addTempo(TrackChunk& conductor, Project& song) {
    constexpr int slowest = 0xFF'FFFF;  // microseconds to a beat
    int clamped = 0, tooFast = 0;
    for (const auto& [beat, bpm] : song.tempo) {
        const double exact = bpm > 0 ? roundHalfEven(microsecondsPerMinute / bpm) : slowest + 1;
        clamped += exact > slowest;
        tooFast += exact < 1;
        const auto bytes = encodeScalar<uint32_t>(clampToInteger(exact, 1, slowest), std::endian::big);
        conductor.addMeta(tickOf(beat), Rank::control, Meta::tempo, ByteView(bytes).last(3));
    }
    if (clamped > 0) {
        const double least = microsecondsPerMinute / slowest;
        song.warnings.push_back(fmt::format("{} below {:.2f} bpm written as {:.2f} bpm (the slowest a MIDI file holds)",
                                            counted(clamped, "tempo point"), least, least));
    }
    if (tooFast > 0) {
        const auto most = static_cast<int64_t>(microsecondsPerMinute);  // a microsecond to a beat
        song.warnings.push_back(fmt::format("{} above {} bpm written as {} bpm (the fastest a MIDI file holds)",
                                            counted(tooFast, "tempo point"), most, most));
    }
}

void addMeter(TrackChunk& conductor, const Project& song) {
    constexpr uint8_t clocksPerClick = 24;
    constexpr uint8_t thirtySecondsPerBeat = 8;
    for (const auto& [beat, num, den] : song.meter) {
        const auto exponent = static_cast<uint8_t>(std::bit_width<unsigned>(std::max(den, 1)) - 1);
        const uint8_t body[] = {narrow<uint8_t>(num, "the number of beats to a bar"), exponent, clocksPerClick,
                                thirtySecondsPerBeat};
        conductor.addMeta(tickOf(beat), Rank::control, Meta::timeSignature, body);
    }
}

void addKey(TrackChunk& conductor, Project& song) {
    if (song.key.empty()) return;
    const std::optional<KeySignature> signature = keySignature(song.key);
    if (!signature) {
        song.warnings.push_back(
            fmt::format("the song's key, {}, is not written (a MIDI file holds a major or minor key "
                        "of up to seven sharps or flats)",
                        song.key));
        return;
    }
    const uint8_t body[] = {static_cast<uint8_t>(static_cast<int8_t>(signature->fifths)), signature->minor};
    conductor.addMeta(0, Rank::control, Meta::keySignature, body);
}

void addConductor(FileBytes& file, Project& song) {
    TrackChunk conductor(file, TrackChunk::Order::sorted);
    conductor.addText(0, Rank::setup, Meta::trackName, song.name);
    addTempo(conductor, song);
    addMeter(conductor, song);
    addKey(conductor, song);
    for (const auto& [beat, name] : song.markers) conductor.addText(tickOf(beat), Rank::ending, Meta::marker, name);
    conductor.finish();
}

std::set<int> channelsInUse(const Track& track) {
    std::set<int> channels;
    for (const MidiClipPtr& clip : track.midiClips) {
        for (const Note& note : clip->notes) channels.insert(note.channel & 0x0F);
        for (const AutomationPtr& lane : clip->automation) {
            if (lane->target.kind == AutoKind::pitchBend) channels.insert(lane->target.midiChannel & 0x0F);
        }
    }
    if (channels.empty()) channels.insert(0);
    return channels;
}

// The range of the sampler that plays the track, if any.
std::optional<int> samplerBendRange(const Track& track) {
    const auto& plugins = track.channel->plugins;
    const auto player = std::ranges::find_if(
        plugins, [](const PluginPtr& plugin) { return plugin->role == PluginRole::instrument && plugin->sampler; });
    if (player == plugins.end()) return std::nullopt;
    return (*player)->sampler->bendRange;
}

// Selects registered parameter 0, sets its semitones and cents, then selects the null parameter.
void addBendRange(TrackChunk& chunk, int64_t tick, int channel, int semitones, int cents = 0) {
    const std::pair<uint8_t, uint8_t> changes[] = {
        {101, 0}, {100, 0}, {6, dataByte(semitones)}, {38, dataByte(cents)}, {101, 127}, {100, 127}};
    for (const auto& [controller, value] : changes) {
        chunk.add(tick, Rank::setup, statusByte(Status::controlChange, channel), controller, value);
    }
}

// The ranges that the track's own MIDI set, each on its channel from its time; else the range of the sampler playing
// it, on every channel it plays.
void addBendRanges(TrackChunk& chunk, const Track& track) {
    if (!track.bendRanges.empty()) {
        for (const BendRangeSetting& setting : track.bendRanges) {
            addBendRange(chunk, tickOf(setting.beat), setting.channel, setting.semitones, setting.cents);
        }
        return;
    }
    const std::optional<int> range = samplerBendRange(track);
    if (!range) return;
    for (const int channel : channelsInUse(track)) addBendRange(chunk, 0, channel, *range);
}

// Where the note stops sounding in the song, its clip's end cutting it.
double noteEnd(const Note& note, const MidiClip& clip) {
    return clip.start + std::min(clip.length, note.time + note.duration);
}

bool addNote(TrackChunk& chunk, const Note& note, double start, double end) {
    const int64_t on = tickOf(start + note.time);
    const int64_t off = std::max(on + 1, tickOf(end));
    return chunk.addNote(on, off, static_cast<uint8_t>(note.channel & 0x0F), static_cast<uint8_t>(note.key & 0x7F),
                         dataByte(note.velocity, 1), dataByte(note.release));
}

size_t notesOf(const Track& track) {
    size_t notes = 0;
    for (const MidiClipPtr& clip : track.midiClips) notes += clip->notes.size();
    return notes;
}

// One message for each, where the lane steps rather than ramps.
size_t lanePointsOf(const Track& track) {
    size_t points = 0;
    for (const MidiClipPtr& clip : track.midiClips) {
        for (const AutomationPtr& lane : clip->automation) {
            if (isControllerLane(*lane)) points += lane->points.size();
        }
    }
    return points;
}

struct TrackCounts {
    int64_t notes = 0;
    int64_t beforeStart = 0;  // notes that end before the song's start
    int64_t lanes = 0;

    TrackCounts& operator+=(const TrackCounts& other) {
        notes += other.notes;
        beforeStart += other.beforeStart;
        lanes += other.lanes;
        return *this;
    }
};

// The notes that start within the clip, each cut at its end.
void addNotes(TrackChunk& chunk, const MidiClip& clip, TrackCounts& counts) {
    int64_t written = 0, beforeStart = 0;
    for (const Note& note : clip.notes) {
        if (!(note.time < clip.length)) continue;
        const double end = noteEnd(note, clip);
        // The file has no time before its start, and a note that ends before it never sounds.
        if (end <= 0) {
            ++beforeStart;
            continue;
        }
        // A chunk withdrawn takes no more.
        if (!addNote(chunk, note, clip.start, end)) return;
        ++written;
    }
    counts.notes += written;
    counts.beforeStart += beforeStart;
}

void addEvents(TrackChunk& chunk, const Track& track, TrackCounts& counts, Budget& laneSamples) {
    chunk.reserve(2 * notesOf(track) + 16);
    chunk.addText(0, Rank::setup, Meta::trackName, track.name);
    addBendRanges(chunk, track);
    for (const MidiClipPtr& clip : track.midiClips) {
        if (chunk.withdrawn()) return;
        if (clip->muted) continue;
        for (const AutomationPtr& lane : clip->automation) {
            if (!isControllerLane(*lane)) continue;
            addLaneEvents(chunk, *lane, *clip, laneSamples);
            ++counts.lanes;
        }
        addNotes(chunk, *clip, counts);
    }
}

// A clip's controller lanes run beside its notes, and so does a range set after the start.
bool runsBesideNotes(const Track& track) {
    const bool laterRange =
        std::ranges::any_of(track.bendRanges, [](const BendRangeSetting& setting) { return tickOf(setting.beat) > 0; });
    return laterRange || std::ranges::any_of(track.midiClips, [](const MidiClipPtr& clip) {
               return !clip->muted && std::ranges::any_of(clip->automation, [](const AutomationPtr& lane) {
                   return isControllerLane(*lane);
               });
           });
}

// Most tracks add their events in order, and are laid out as they come; any other is added again, and sorted. A track
// with events that run beside its notes is sorted at once.
void addTrack(FileBytes& file, const Track& track, TrackCounts& counts, Budget& laneSamples) {
    if (!runsBesideNotes(track)) {
        const Budget unspent = laneSamples;
        TrackCounts added;
        TrackChunk asAdded(file, TrackChunk::Order::asAdded);
        addEvents(asAdded, track, added, laneSamples);
        if (asAdded.finish()) {
            counts += added;
            return;
        }
        laneSamples = unspent;
    }
    TrackChunk sorted(file, TrackChunk::Order::sorted);
    addEvents(sorted, track, counts, laneSamples);
    sorted.finish();
}

void reportTrackAutomation(Project& song) {
    const size_t count = channelLanes(song).size();
    if (count == 0) return;
    song.warnings.push_back(fmt::format("{} not written (MIDI file automation is not supported yet; tempo changes "
                                        "and MIDI controller lanes in clips are)",
                                        counted(static_cast<int64_t>(count), "track automation lane")));
}

// A MIDI file cannot mute a clip, so a muted one is left out, as it is silent in the song.
void reportMutedClips(Project& song) {
    int64_t count = 0;
    for (const TrackPtr& track : song.allTracks()) {
        count += std::ranges::count_if(track->midiClips, [](const MidiClipPtr& clip) { return clip->muted; });
    }
    if (count == 0) return;
    song.warnings.push_back(
        fmt::format("{} not written (a MIDI file cannot mute a clip)", counted(count, "muted MIDI clip")));
}

// A MIDI file cannot mute a track either, but its notes are kept, as the applications' own exports keep them: the
// tracks that the song holds silent, muted themselves or in a muted group, are named.
void reportMutedTracks(Project& song) {
    std::vector<std::string> names;
    const auto visit = [&](const auto& self, const TrackPtr& track, bool groupMuted) -> void {
        const bool muted = groupMuted || track->channel->mute;
        if (muted && !track->midiClips.empty()) names.push_back(track->name);
        for (const TrackPtr& child : track->children) self(self, child, muted);
    };
    for (const TrackPtr& track : song.tracks) visit(visit, track, false);
    if (names.empty()) return;
    song.warnings.push_back(fmt::format("{} muted in the source written to be heard (a MIDI file cannot mute a "
                                        "track): {}",
                                        counted(std::ssize(names), "track"), join(names, ", ")));
}

void reportInstruments(Project& song, const Track& track) {
    for (const PluginPtr& plugin : track.channel->plugins) {
        if (plugin->role != PluginRole::instrument) continue;
        Todo::plugin(song, track.name, *plugin, "a MIDI file holds the notes only, not the instrument playing them");
    }
}

// The header, with room for the chunks: most of a track's events are notes and lane messages, of three bytes each
// after a gap of one or two.
FileBytes startFile(const Project& song) {
    constexpr size_t messageBytes = 3 + 2;
    size_t room = Header::size;
    for (const TrackPtr& track : song.allTracks()) {
        room += 64 + messageBytes * (2 * notesOf(*track) + lanePointsOf(*track));
    }
    FileBytes file;
    file.reserve(room);
    ByteWriter header(std::endian::big);
    header.putPadded(Chunk::header, Header::size)
        .set(Chunk::length, Header::size - Chunk::headSize)
        .set(Header::format, 1)
        .set(Header::division, ticksPerBeat);
    file.assign(header.bytes().begin(), header.bytes().end());
    return file;
}

void setChunkCount(FileBytes& file, size_t chunks) {
    store(std::span(file).first(Header::size), Header::trackCount,
          narrow<uint16_t>(chunks, "the number of tracks for a MIDI file"), std::endian::big);
}

}  // namespace

Counts write(Project& song, const Path& output) {
    const Path path = Safety::newOutput(output);
    flattenCurves(song, "MIDI file");
    reportTrackAutomation(song);
    reportMutedClips(song);
    reportMutedTracks(song);

    Counts counts{{"tracks", 0}, {"notes", 0}, {"audio_tracks_not_in_midi", 0}};
    Budget laneSamples(Limits::laneSamples, "controller messages");
    FileBytes file = startFile(song);
    addConductor(file, song);
    size_t chunks = 1;
    TrackCounts written;
    for (const TrackPtr& track : song.allTracks()) {
        if (!track->audioClips.empty()) ++counts["audio_tracks_not_in_midi"];
        if (track->midiClips.empty()) continue;
        reportInstruments(song, *track);
        addTrack(file, *track, written, laneSamples);
        ++chunks;
        ++counts["tracks"];
    }
    setChunkCount(file, chunks);
    counts["notes"] = written.notes;
    if (written.lanes > 0) counts["controller_lanes"] = written.lanes;
    if (written.beforeStart > 0) {
        song.warnings.push_back(
            fmt::format("{} before the song's start not written ({} never {})", counted(written.beforeStart, "note"),
                        agreeing(written.beforeStart, "it", "they"), agreeing(written.beforeStart, "sounds", "sound")));
    }
    writeNewFile(path, file);
    return counts;
}

}  // namespace trell::MIDIFile
