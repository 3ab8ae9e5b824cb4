/*
 * Walks the lines of a phrase at the phrase's own lines per beat, from the held note's start to
 * its end, and collects the notes struck on the way. For each line the commands are read first,
 * then the cells; chance then rules out some cells and the rest are played. The map of current
 * notes links the lines: a later line ends, cuts or changes the level of what an earlier one
 * struck in that column. Ends are capped once the walk is over, and only then is the held note's
 * pitch curve handed on, because that step needs final ends.
 */
#include "tracker/playing/PhrasePlayer.h"

#include "tracker/model/NoteOrder.h"
#include "tracker/playing/TickEffects.h"

namespace trell::Tracker {
namespace {

constexpr int fullWeight = 15;
constexpr int64_t columnsPerPhrase = 1000;  // keeps the columns of all phrases apart

// Empty both when there is no command and when its letter is a different one.
std::optional<int> commandValue(const std::optional<ColumnCommand>& command, char letter) {
    return command && command->letter == letter ? std::optional(command->value) : std::nullopt;
}

// A weight in the volume column outranks one in the pan column.
std::optional<int> maybeWeight(const Entry& entry) {
    const auto weight = commandValue(entry.volumeCommand, 'Y');
    return weight ? weight : commandValue(entry.panCommand, 'Y');
}

// The value in force at one beat, and the steps from there to another.
Curve excerpt(const Curve& curve, double from, double to) {
    // The curve starts with a step at the very beginning, so that a note struck in the middle of a
    // pan or bend takes on the value already reached.
    Curve part{{from, lastValueAt(curve, from, 0)}};
    append(part, stepsBetween(curve, from, to));
    return part;
}

}  // namespace

// A loop end outside 1 to the line count means the phrase's last line, and the loop start is held
// below the end, so a loop spans at least one line. Without looping, the loop end has no effect
// and the walk runs to the last line.
std::deque<PlayedNote>& PhrasePlayer::play(int ticksPerLine) {
    const Phrase& phrase = *triggered_.phrase;
    const Trigger& trigger = triggered_.trigger;
    const int loopEnd = trigger.loopEnd >= 1 && trigger.loopEnd <= phrase.lines ? trigger.loopEnd : phrase.lines;
    const int loopStart = std::clamp(trigger.loopStart, 0, loopEnd - 1);
    const double length = 1.0 / phrase.lpb;
    const double heldLines = (held_.end - held_.start) * phrase.lpb;
    // A looping phrase costs as many lines as the note is held, say 4 beats at 8 lines per beat =
    // 32. One that does not loop costs no more than its own length.
    rec_.work.spend(Cost::point * (trigger.loop ? heldLines : std::min<double>(heldLines, phrase.lines)));

    for (int index = firstLine(), played = 0; index < phrase.lines; ++played) {
        // Computed from the count of lines played, not summed line by line, so rounding errors do
        // not pile up in long loops.
        const double beat = held_.start + static_cast<double>(played) / phrase.lpb;
        if (!isBefore(beat, held_.end)) break;
        if (const Line* line = findValue(phrase.data, index)) {
            phraseLine(*line, {index, beat, length, length, phrase.lpb, ticksPerLine});
        }
        if (++index >= loopEnd && trigger.loop) index = loopStart;
    }
    // Must come before phraseBends(), which compares the notes' ends and cuts the bend curve to
    // them.
    for (PlayedNote& note : notes_) note.end = std::min(note.end, held_.end);
    if (!held_.bends.empty()) phraseBends();
    return notes_;
}

int PhrasePlayer::firstLine() const {
    if (triggered_.trigger.tracking != KeyTracking::offset) return 0;
    const int lines = triggered_.phrase->lines;
    const double lowest = triggered_.lo;
    return clampToInteger(std::floor(lines * (held_.trackerNote() - lowest) / (triggered_.hi - lowest + 1)), 0,
                          lines - 1);
}

void PhrasePlayer::phraseLine(const Line& line, const TimedLine& time) {
    rec_.work.spend(Cost::point * (line.ncs.size() + line.ecs.size() + current_.size()));
    const Commands commands = readCommands(line);
    std::vector<Cell> cells = readCells(line);
    rollDice(cells, commands.probability);
    for (const Cell& cell : cells) {
        if (cell.plays) playCell(cell, time, commands);
    }
    if (!commands.cut) return;
    // Runs after the cells, so current_ already reflects this line. Columns whose text holds a
    // note are passed over here; playCell() applies a full cut to a newly struck note itself.
    for (const auto& [column, note] : current_) {
        const bool holdsNote =
            column < std::ssize(line.ncs) && line.ncs[column] && noteNumber(line.ncs[column]->note) >= 0;
        if (note && !holdsNote) cutNote(*note, time, *commands.cut);
    }
}

// A repeated command overwrites the earlier one. Commands other than the three handled here are
// only counted in the record, and "00" is ignored.
PhrasePlayer::Commands PhrasePlayer::readCommands(const Line& line) {
    Commands commands;
    for (const auto& [command, value] : line.ecs) {
        if (command == "0Q") {
            commands.delayTicks = hex(value, 0);
        } else if (command == "0Y") {
            commands.probability = hex(value, 0);
        } else if (command == "0C") {
            commands.cut = Cut(hex(value, 0));
        } else if (command != "00") {
            rec_.inc(keyOf(Case::phraseCommand, held_.track, command));
        }
    }
    return commands;
}

std::vector<PhrasePlayer::Cell> PhrasePlayer::readCells(const Line& line) {
    const ColumnView& view = triggered_.phrase->columns;
    std::vector<Cell> cells;
    for (int column = 0; column < std::ssize(line.ncs); ++column) {
        const std::optional<NoteColumn>& text = line.ncs[column];
        if (!text || !view.plays(column)) continue;
        cells.push_back({column, Entry(*text, view)});
        // Instruments and sample effects inside a phrase are counted but have no effect: addNote()
        // takes the held note's instrument.
        if (cells.back().entry.instrument >= 0) rec_.inc(keyOf(Case::phraseInstrument, held_.track));
        if (!text->fxn.empty()) rec_.inc(keyOf(Case::phraseCommand, held_.track, sampleEffectCode));
    }
    return cells;
}

// Only cells with a note take part, so note-offs and bare level changes happen regardless. The
// line's probability outranks a cell's own weight. Since a draw stays below 1, 255 of 255 or 15 of
// 15 surely plays, and a weight of 0 never does.
void PhrasePlayer::rollDice(std::vector<Cell>& cells, std::optional<int> probability) {
    std::vector<Cell*> candidates;
    for (Cell& cell : cells) {
        if (cell.entry.note >= 0) candidates.push_back(&cell);
    }
    if (probability == 0) return pickOne(candidates);
    for (Cell* cell : candidates) {
        const auto weight = maybeWeight(cell->entry);
        // No draw is used up here. Draws are shared by all phrases, so an extra one would change
        // every later outcome.
        if (!probability && !weight) continue;
        cell->plays = maybe_.draw() < (probability ? *probability / 255.0 : *weight / double{fullWeight});
        rec_.inc(keyOf(Case::phraseMaybe, held_.track));
    }
}

// Lays the weights end to end and picks the cell whose span contains the mark. With weights 15 and
// 5, a draw of 0.8 gives mark 16, which falls in the second span, 15 up to 20. If all weights are
// 0, each span is empty and no cell plays.
void PhrasePlayer::pickOne(const std::vector<Cell*>& candidates) {
    if (candidates.empty()) return;
    rec_.inc(keyOf(Case::phraseMaybe, held_.track));
    const auto weightOf = [](const Cell* cell) { return maybeWeight(cell->entry).value_or(fullWeight); };
    double total = 0;
    for (const Cell* cell : candidates) total += weightOf(cell);

    const double mark = total < 1 ? 0 : maybe_.draw() * total;
    double before = 0;
    for (Cell* cell : candidates) {
        cell->plays = before <= mark && mark < before + weightOf(cell);
        before += weightOf(cell);
    }
}

void PhrasePlayer::playCell(const Cell& cell, const TimedLine& time, const Commands& commands) {
    const Entry& entry = cell.entry;
    const double beat = time.start + time.len * entry.delay + time.tick() * commands.delayTicks;
    const auto cutTick = commandValue(entry.volumeCommand, 'C');
    // A reference into the map, so the assignments below update the column. A column seen for the
    // first time starts as null.
    PlayedNote*& note = current_[cell.column];

    if (entry.note == noNote) {
        if (!note || !note->isOpen()) return;
        if (cutTick) {
            // Without a new note the cut tick counts from the start of the line; for a struck
            // note, further down, it counts from the note's own beat.
            note->stopAt(time.start + time.tick() * *cutTick);
        } else if (entry.level) {
            note->levels.push_back({beat, *entry.level * held_.level});
        }
        return;
    }
    // The old note ends even if addNote() then returns null, which leaves the column empty.
    if (note) note->stopAt(beat);
    note = entry.note == noteOff ? nullptr : addNote(cell, beat);
    if (!note) return;
    if (cutTick) {
        note->stopAt(beat + time.tick() * *cutTick);
    } else if (commands.cut && commands.cut->fifteenths == 0) {
        cutNote(*note, time, *commands.cut);
    }
}

// Null when the note is out of range or comes too late.
PlayedNote* PhrasePlayer::addNote(const Cell& cell, double beat) {
    const Trigger& trigger = triggered_.trigger;
    // Done in 64 bits so that extreme values cannot overflow before the range check. A held note
    // 60 with base 48 raises the phrase by 12; other tracking modes leave its notes as written.
    const int64_t transpose =
        trigger.tracking == KeyTracking::transpose ? int64_t{held_.trackerNote()} - trigger.base : 0;
    const int64_t key = cell.entry.note + transpose + keyOfNoteZero;
    if (key < 0 || key > topKey) {
        rec_.inc(keyOf(Case::phraseRange, held_.track));
        return nullptr;
    }
    if (!isBefore(beat, held_.end)) return nullptr;

    rec_.work.spend(Cost::note + Cost::point * held_.pans.size() + held_.bends.size());
    // Growing a deque at its end leaves earlier elements in place, which keeps the pointers in
    // current_ valid. The note's level is scaled by the held note's, and held column 2 with phrase
    // column 0 becomes column 2001.
    return &notes_.emplace_back(PlayedNote{.start = beat,
                                           .key = static_cast<int>(key),
                                           .inst = held_.inst,
                                           .level = cell.entry.level.value_or(1) * held_.level,
                                           .col = held_.col * columnsPerPhrase + cell.column + 1,
                                           .track = held_.track,
                                           .pans = excerpt(held_.pans, beat, PlayedNote::stillSounding)});
}

// The held note's pitch curve can go to the phrase only if that plays one note at a time.
void PhrasePlayer::phraseBends() {
    NoteRefs all;
    for (PlayedNote& note : notes_) all.push_back(&note);
    if (neighboursOverlap(byStartColumn(all))) return rec_.inc(keyOf(Case::phraseEffects, held_.track));

    for (PlayedNote& note : notes_) {
        Curve bends = excerpt(held_.bends, note.start, note.end);
        // A curve that stays at 0 is dropped, so the note is not marked as having phrase bends.
        if (std::ranges::all_of(bends, [](Step step) { return sameValue(step.value, 0); })) continue;
        note.bends = std::move(bends);
        note.hasPhraseBends = true;
    }
}

}  // namespace trell::Tracker
