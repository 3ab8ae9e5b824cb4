#include "tracker/playing/NoteCollection.h"

#include "tracker/model/NoteOrder.h"
#include "tracker/playing/CommandReader.h"
#include "tracker/playing/TrackPlayer.h"

namespace trell::Tracker {
namespace {

using Kind = SongTrack::Kind;

// Hands a player each line that the track has data for. The slots that mute the track are played too, so that their
// notes are kept in clips of their own, muted as they are in the song: no note rings from muted slots into heard ones,
// or the other way.
template <class Player>
void playTrack(const Song& song, const Timeline& timeline, int track, Player& player) {
    int linesBefore = 0;
    bool wasMuted = false;
    for (const Slot& slot : timeline.slots) {
        int number = std::exchange(linesBefore, linesBefore + static_cast<int>(slot.lines.size()));
        if (slot.mutes(track) != std::exchange(wasMuted, slot.mutes(track))) player.silence(slot.start);
        if (const PatternTrack* part = patternTrack(song, slot.pattern, track)) {
            for (const TimedLine& time : slot.lines) {
                ++number;
                if (const Line* line = findValue(part->lines, time.index)) player.play(*line, time, number);
            }
        }
    }
}

// The master, group and send tracks play no notes. Their track commands act on the mix of the track, and are carried
// or counted as a sequencer track's are. A group's commands on notes act on the notes of its members: its arpeggios
// are played there, and the reader counts the others.
struct CommandPlayer {
    CommandReader reader;
    Budget& work;
    std::vector<ArpeggioLine> arpeggios;

    void silence(double) {}
    void play(const Line& line, const TimedLine& time, int number) {
        work.spend(Cost::line + line.ecs.size());
        const LineCommands commands = reader.readLine(line, time.start);
        if (commands.arpeggio) arpeggios.push_back({number, time.start, time.end(), *commands.arpeggio, time.tick()});
    }
};

std::vector<int> groupMembers(const Song& song, int group) {
    std::vector<int> members;
    for (int index = group - 1; index >= 0; --index) {
        const SongTrack& track = song.tracks[index];
        if ((track.kind != Kind::seq && track.kind != Kind::group) || track.level <= song.tracks[group].level) break;
        if (track.kind == Kind::seq) members.push_back(index);
    }
    return members;
}

// Gives the note the lines that it overlaps and has no arpeggio on yet. Returns how many.
int64_t addArpeggios(PlayedNote& note, const std::vector<ArpeggioLine>& lines, Budget& work) {
    const auto first =
        std::ranges::partition_point(lines, [&](auto& line) { return !isBefore(note.start, line.lineEnd); });
    const auto last =
        std::partition_point(first, lines.end(), [&](auto& line) { return isBefore(line.lineStart, note.end); });
    work.spend(1 + Cost::line * (last - first));

    std::vector<ArpeggioLine> merged;
    std::ranges::set_union(note.arps, std::span(first, last), std::back_inserter(merged), {}, &ArpeggioLine::lineNumber,
                           &ArpeggioLine::lineNumber);
    const int64_t added = std::ssize(merged) - std::ssize(note.arps);
    note.arps = std::move(merged);
    return added;
}

void playGroups(const Song& song, const Timeline& timeline, PlayedNotes& notes, Record& rec) {
    auto notesByTrack = groupNotes(notes, &PlayedNote::track);
    for (int group = 0; group < std::ssize(song.tracks); ++group) {
        if (song.tracks[group].kind != Kind::group) continue;
        CommandPlayer player{CommandReader(song, group, rec), rec.work};
        playTrack(song, timeline, group, player);
        if (player.arpeggios.empty()) continue;

        rec.work.spend(Cost::point * group);
        int64_t added = 0;
        for (const int member : groupMembers(song, group)) {
            for (PlayedNote* note : notesByTrack[member]) added += addArpeggios(*note, player.arpeggios, rec.work);
        }
        if (added > 0) rec.inc(keyOf(Case::groupArpeggio, group), added);
    }
}

}  // namespace

PlayedNotes collectNotes(const Song& song, const Timeline& timeline, Record& rec) {
    PlayedNotes notes;
    for (int track = 0; track < std::ssize(song.tracks); ++track) {
        if (song.tracks[track].kind == Kind::master || song.tracks[track].kind == Kind::send) {
            CommandPlayer player{CommandReader(song, track, rec), rec.work};
            playTrack(song, timeline, track, player);
        }
        if (song.tracks[track].kind != Kind::seq) continue;
        TrackPlayer player(song, track, rec);
        playTrack(song, timeline, track, player);
        std::ranges::move(player.notes(), std::back_inserter(notes));
    }
    for (PlayedNote& note : notes) note.end = std::max(note.start, std::min(note.end, timeline.end));
    playGroups(song, timeline, notes, rec);
    return notes;
}

}  // namespace trell::Tracker
