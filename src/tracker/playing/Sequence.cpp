/*
 * Walks the sequence entry by entry and gives each pattern line played a start beat and a length,
 * collecting tempo changes along the way. The timing commands of all tracks are merged per line
 * first, because any track may change the pace of the whole song. Position is kept as a base beat
 * plus the lines since then, which makes the order in playLine() matter: pace and tempo change
 * before the line is placed, and only then does the position advance. A break or stop ends the
 * slot after its line has been played.
 */
#include "tracker/playing/Sequence.h"

#include "tracker/model/Notation.h"
#include "tracker/model/Record.h"

namespace trell::Tracker {
namespace {

// Below every valid value, so it fails the range checks on commands and also ends an alias chain.
constexpr int absent = -1;
constexpr int lowestTempo = 32;
constexpr double speedTicksPerBeat = 24;

// Of a command that a line holds twice, the later counts.
struct TimingCommands {
    int linesPerBeat = absent;  // in the old timing, the speed
    int ticksPerLine = absent;
    int tempo = absent;  // 0 stops the song
    int heldLines = absent;
    int breakTo = absent;

    void take(const EffectColumn& column) {
        static constexpr std::pair<std::string_view, int TimingCommands::*> fields[] = {
            {"ZL", &TimingCommands::linesPerBeat}, {"ZK", &TimingCommands::ticksPerLine},
            {"ZT", &TimingCommands::tempo},        {"ZD", &TimingCommands::heldLines},
            {"ZB", &TimingCommands::breakTo},
        };
        // The table maps a command to the member it sets, and commands not listed are ignored.
        if (const auto field = lookUp(fields, column.command)) this->** field = hex(column.value, 0);
    }
};

// Good for one layOut() only, which moves the result out.
class Sequencer {
public:
    Sequencer(const Song& song, Budget& work) : song_(song), work_(work), lpb_(song.lpb), tpl_(song.tpl) {}

    Timeline layOut() {
        result_.tempo = {{0, song_.bpm}};
        for (int seq = 0; seq < std::ssize(song_.sequence) && !stopped_; ++seq) {
            // Entries without a valid pattern take no time. A pending break target stays in place
            // for the next entry that is played.
            const int pattern = song_.sequence[seq].pattern;
            if (pattern >= 0 && pattern < std::ssize(song_.patterns)) playEntry(seq);
        }
        return std::move(result_);
    }

private:
    // In the old timing the pace comes from the speed: speed 6 gives 24 / 6 = 4 lines per beat.
    double linesPerBeat() const { return song_.speed ? speedTicksPerBeat / tpl_ : lpb_; }
    // Counted from the last change of pace, so that rounding errors do not add up.
    double now() const { return baseBeat_ + linesSinceBase_ / linesPerBeat(); }
    // Must be called before the pace changes, because now() divides all lines since the base by
    // the current pace. After 8 lines at 4 per beat the position is 2; switching to 8 per beat
    // without this would move it back to 1.
    void rebase() {
        baseBeat_ = now();
        linesSinceBase_ = 0;
    }

    // Tracks are visited in order, so when two of them hold the same command on a line, the higher
    // track wins.
    std::map<int, TimingCommands> commandsByLine(int pattern) {
        std::map<int, TimingCommands> commands;
        for (int track = 0; track < std::ssize(song_.tracks); ++track) {
            const PatternTrack* part = patternTrack(song_, pattern, track);
            if (!part) continue;
            for (const auto& [index, line] : part->lines) {
                work_.spend(1 + line.ecs.size());
                for (const EffectColumn& column : line.ecs) commands[index].take(column);
            }
        }
        return commands;
    }

    void playEntry(int seq) {
        const SequenceEntry& entry = song_.sequence[seq];
        const int lines = song_.patterns[entry.pattern].lines;
        // Later steps walk every line of every track, so this is where their share is paid.
        work_.spend(lines * (Cost::line + song_.tracks.size()));
        const auto commands = commandsByLine(entry.pattern);

        Slot slot{.seq = seq, .pattern = entry.pattern, .start = now(), .muted = entry.muted, .section = entry.section};
        // The break target is used once and reset to 0. One past the pattern's end is held to the
        // last line: 70 in a pattern of 64 lines starts at 63.
        for (int index = std::min(lines - 1, std::exchange(nextFirstLine_, 0)); index < lines; ++index) {
            const TimingCommands* found = findValue(commands, index);
            const TimingCommands line = found ? *found : TimingCommands{};
            slot.lines.push_back(playLine(index, line));
            if (endsSlot(line)) break;
        }
        rebase();
        result_.end = slot.end = now();
        result_.slots.push_back(std::move(slot));
    }

    TimedLine playLine(int index, const TimingCommands& commands) {
        // In the old timing the same command sets the speed, so it changes the ticks and not the
        // lines per beat.
        int& pace = song_.speed ? tpl_ : lpb_;
        if (commands.linesPerBeat >= 1 && commands.linesPerBeat != pace) {
            rebase();
            pace = commands.linesPerBeat;
        }
        if (!song_.speed && commands.ticksPerLine >= 1) tpl_ = commands.ticksPerLine;
        // Values from 1 to 31 are ignored; 0 is left to endsSlot().
        if (commands.tempo >= lowestTempo) setTempo(commands.tempo);

        // Held lines extend this line's time but not the length of a single line. At 4 lines per
        // beat, 3 held lines give a length of 0.25 and a total of 1 beat.
        const int lines = 1 + std::max(commands.heldLines, 0);
        const TimedLine line{index, now(), 1 / linesPerBeat(), lines / linesPerBeat(), lpb_, tpl_};
        linesSinceBase_ += lines;
        return line;
    }

    void setTempo(double bpm) {
        // The list has at least one point, since layOut() starts it with the song's tempo.
        TempoPoint& last = result_.tempo.back();
        if (last.bpm == bpm) return;
        // A change on the beat of the last point replaces it, so no two points share a beat.
        if (sameBeat(last.beat, now())) {
            last.bpm = bpm;
        } else {
            result_.tempo.push_back({now(), bpm});
        }
    }

    // Tempo 0 stops the song and a break picks its target line only in the new timing. In the old
    // one a break just moves on to the first line of the next entry.
    bool endsSlot(const TimingCommands& commands) {
        stopped_ = !song_.speed && commands.tempo == 0;
        if (!song_.speed && commands.breakTo != absent) nextFirstLine_ = commands.breakTo;
        return stopped_ || commands.breakTo != absent;
    }

    const Song& song_;
    Budget& work_;
    int lpb_;
    int tpl_;
    double baseBeat_ = 0;
    double linesSinceBase_ = 0;
    int nextFirstLine_ = 0;
    bool stopped_ = false;
    Timeline result_;
};

// Every step follows aliases again for each slot, so a long chain of them is paid for as often as it is played.
void payForAliases(const Song& song, Budget& work) {
    for (const SequenceEntry& entry : song.sequence) {
        for (size_t track = 0; track < song.tracks.size(); ++track) {
            int pattern = entry.pattern;
            // The bound on hops ends chains that loop, such as a pattern that is its own alias.
            for (size_t hops = 0; hops < song.patterns.size(); ++hops) {
                work.spend(Cost::point);
                if (pattern < 0 || pattern >= std::ssize(song.patterns)) break;
                const std::vector<PatternTrack>& parts = song.patterns[pattern].tracks;
                pattern = track < parts.size() ? parts[track].alias : absent;
            }
        }
    }
}

}  // namespace

Timeline timeline(const Song& song, Budget& work) {
    payForAliases(song, work);
    return Sequencer(song, work).layOut();
}

}  // namespace trell::Tracker
