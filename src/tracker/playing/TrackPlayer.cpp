/*
 * Plays one track line by line, keeping for each column the note it controls, older notes that
 * still ring, and the instrument last named. On each line the commands for the whole track are
 * read first, then each column strikes, glides, adjusts or sustains its note. Slides and waves
 * come last, once all notes and levels of the line are settled. Notes stay open until a later
 * note, a note-off, a cut or silence() ends them, so the lines must come in playing order.
 */
#include "tracker/playing/TrackPlayer.h"

namespace trell::Tracker {

// True when the instrument is not mono and at least one sample that sounds for this key and
// velocity has no new-note action. Such a note is not ended by the next one in its column.
bool ringsOn(const Song& song, const PlayedNote& note) {
    const Instrument& instrument = song.instruments[note.inst];
    return !instrument.mono && std::ranges::any_of(instrument.samples, [&](const SampleInfo& sample) {
        return sample.covers(note.trackerNote(), note.velocity()) && sample.nna == NewNoteAction::none &&
               sample.soundsOnNote();
    });
}

// Ends the ringing notes too, which nothing but a note-off, silence() or a new note on the same
// key would stop.
void TrackPlayer::Column::release(double beat) {
    if (current) current->stopAt(beat);
    for (PlayedNote* note : ringing) note->stopAt(beat);
    current = nullptr;
    ringing.clear();
}

TrackPlayer::TrackPlayer(const Song& song, int track, Record& rec)
    : song_(song), track_(track), rec_(rec), reader_(song, track, rec) {}

void TrackPlayer::silence(double beat) {
    rec_.work.spend(columns_.size());
    for (Column& column : columns_) column.release(beat);
}

void TrackPlayer::play(const Line& line, const TimedLine& time, int number) {
    rec_.work.spend(Cost::point * (line.ncs.size() + line.ecs.size() + columns_.size()));
    time_ = time;
    number_ = number;
    line_ = reader_.readLine(line, time.start);

    // Columns are only ever added, so a note goes on in a column that a shorter line does not
    // have.
    columns_.resize(std::max(columns_.size(), line.ncs.size()));
    for (int index = 0; index < std::ssize(columns_); ++index) {
        // Slides last for one line. Without this, a column that is empty here would repeat those
        // of its previous entry.
        columns_[index].slides.clear();
        if (index < std::ssize(line.ncs) && line.ncs[index]) {
            playEntry(index, *line.ncs[index]);
        } else if (columns_[index].isSounding()) {
            sustain(*columns_[index].current);
        }
    }
    renderTicks();
}

void TrackPlayer::playEntry(int index, const NoteColumn& text) {
    const ColumnView& view = song_.tracks[track_].columns;
    const Entry entry(text, view);
    // Columns that do not play are skipped before anything changes; only their notes are counted.
    if (!view.plays(index)) {
        if (entry.note >= 0) rec_.inc(keyOf(Case::silent, track_));
        return;
    }
    Cell cell{index, entry, reader_.readEntry(index, text, entry)};
    // The entry's own tick delay replaces the line's and is not added to it. The delay within the
    // entry comes on top of either.
    cell.beat =
        time_.start + time_.len * entry.delay + time_.tick() * cell.commands.delayTicks.value_or(line_.delayTicks);

    Column& column = columns_[index];
    column.slides = cell.commands.slides;
    if (entry.note == noteOff) return column.release(cell.beat);
    if (entry.note == noNote) {
        if (column.isSounding()) adjust(*column.current, cell);
        return;
    }
    // The number is remembered, so later notes without one use the same instrument.
    if (entry.instrument >= 0) column.instrument = entry.instrument;
    if (glides(column, cell)) {
        glide(*column.current, cell);
    } else {
        strike(column, cell);
    }
}

// An entry without a note.
void TrackPlayer::adjust(PlayedNote& note, const Cell& cell) {
    if (cell.entry.pan) setPan(note, cell.beat, *cell.entry.pan);
    if (cell.commands.cutTick) {
        // Counts from the line's start, unlike the cut of a new note, and takes the place of any
        // level change in the entry.
        note.stopAt(time_.start + *cell.commands.cutTick * time_.tick());
    } else {
        changeLevel(note, cell);
    }
    if (line_.cut) cutNote(note, time_, *line_.cut);
    addRepeats(note, cell.commands);
}

// A glide needs a sounding note of the same instrument. If the entry names another instrument, or
// nothing sounds, the note is struck as usual.
bool TrackPlayer::glides(const Column& column, const Cell& cell) const {
    const auto isGlide = [](Slide command) { return command.kind == Slide::Kind::glide; };
    return column.isSounding() && column.current->inst == column.instrument &&
           (std::ranges::any_of(line_.slides, isGlide) || std::ranges::any_of(cell.commands.slides, isGlide));
}

void TrackPlayer::glide(PlayedNote& note, const Cell& cell) {
    rec_.work.spend(Cost::note);  // which it may yet become
    const int key = std::min(cell.entry.note + keyOfNoteZero, topKey);
    // The target is relative to the key that was struck, which does not change: from key 60, a
    // glide to 67 has target 7. The movement itself happens in renderTicks().
    note.target = key - note.key;
    note.glides.push_back({cell.beat, key});
    if (cell.entry.pan) setPan(note, cell.beat, *cell.entry.pan);
    changeLevel(note, cell);
    addRepeats(note, cell.commands);
}

void TrackPlayer::strike(Column& column, const Cell& cell) {
    if (column.isSounding()) {
        rec_.work.spend(song_.instruments[column.current->inst].samples.size());
        if (ringsOn(song_, *column.current)) {
            column.ringing.push_back(column.current);
        } else {
            column.current->stopAt(cell.beat);
        }
    }
    // Cleared before the instrument check, so an entry with a missing instrument still takes the
    // old note out of the column's control and leaves it without a current one.
    column.current = nullptr;
    if (column.instrument >= std::ssize(song_.instruments)) return rec_.inc(keyOf(Case::noInstrument, track_));

    const int wantedKey = cell.entry.note + keyOfNoteZero;
    if (wantedKey > topKey) ++rec_.clamped;
    PlayedNote& note = addNote(column, cell, std::min(wantedKey, topKey));
    // A ringing note gives way to a new one on the same key; those on other keys ring on.
    for (PlayedNote* older : column.ringing) {
        if (older->key == note.key) older->stopAt(cell.beat);
    }
    std::erase_if(column.ringing, [](const PlayedNote* older) { return !older->isOpen(); });

    if (cell.commands.cutTick) {
        note.stopAt(cell.beat + *cell.commands.cutTick * time_.tick());
    } else if (line_.cut && line_.cut->fifteenths == 0) {
        // Only a full cut acts on a note struck on this line.
        cutNote(note, time_, *line_.cut);
    }
    // A note already at full level has nothing to gain from an upward fade, so no steps are
    // written.
    if (const auto amount = fadeOf(cell.commands); amount && (*amount < 0 || note.level < 1)) applyFade(note, *amount);
    addRepeats(note, cell.commands, Onset::thisLine);
}

// The level is the entry's, else the line's. With neither, a note that names no instrument takes
// the level its column's source note has at this beat; otherwise it is 1.
PlayedNote& TrackPlayer::addNote(Column& column, const Cell& cell, int key) {
    rec_.work.spend(Cost::note);
    const std::optional<double> given = cell.entry.level ? cell.entry.level : line_.level;
    const bool namesInstrument = cell.entry.instrument >= 0;
    const bool inherits = !given && !namesInstrument && column.levelSource;
    const double level = inherits ? levelAt(*column.levelSource, cell.beat) : given.value_or(1);

    // Columns keep pointers to these notes, so the container must not move its elements as it
    // grows.
    PlayedNote& note = notes_.emplace_back(PlayedNote{.start = cell.beat,
                                                      .key = key,
                                                      .inst = column.instrument,
                                                      .level = level,
                                                      .col = cell.column,
                                                      .track = track_});
    // Written even without a pan command, so each note has a pan step at its start.
    setPan(note, cell.beat, cell.entry.pan.value_or(0));
    column.current = &note;
    // A note with a level of its own but no instrument does not become the source. After a note
    // that names its instrument at 0.5 and then a bare one at 0.8, a third with neither instrument
    // nor level starts at 0.5 again.
    if (namesInstrument || inherits) column.levelSource = &note;
    return note;
}

// A sounding note whose column is empty on this line.
void TrackPlayer::sustain(PlayedNote& note) {
    addRepeats(note, {});
    // A level set for the whole line outranks its fade.
    if (line_.level) {
        note.levels.push_back({time_.start, *line_.level});
    } else if (line_.fade) {
        applyFade(note, *line_.fade);
    }
    if (line_.cut) cutNote(note, time_, *line_.cut);
}

void TrackPlayer::changeLevel(PlayedNote& note, const Cell& cell) {
    if (const auto level = cell.entry.level ? cell.entry.level : line_.level) {
        note.levels.push_back({cell.beat, *level});
    } else if (const auto amount = fadeOf(cell.commands)) {
        applyFade(note, *amount);
    }
}

// The fades of line and entry add up: -0.5 and 0.25 give -0.25. Empty means that neither is
// present, which differs from a sum of 0.
std::optional<double> TrackPlayer::fadeOf(const EntryCommands& commands) const {
    if (!line_.fade && !commands.fade) return std::nullopt;
    return line_.fade.value_or(0) + commands.fade.value_or(0);
}

void TrackPlayer::applyFade(PlayedNote& note, double amount) {
    payForTicks();
    fade(note, time_, amount);
}

// Retriggers and arpeggios.
void TrackPlayer::addRepeats(PlayedNote& note, const EntryCommands& commands, Onset onset) {
    // Skips a note that had ended by the start of the line; one cut later in the line still gets
    // its repeats.
    if (note.end <= time_.start) return;
    // The entry's own retrigger replaces the line's.
    if (const auto value = commands.retriggerInterval ? commands.retriggerInterval : line_.retrigger) {
        note.retrig.push_back({time_.start, time_.end(), time_.tick(), lowDigit(*value), highDigit(*value),
                               onset == Onset::thisLine, commands.retriggerInterval.has_value()});
    }
    if (line_.arpeggio) note.arps.push_back({number_, time_.start, time_.end(), *line_.arpeggio, time_.tick()});
}

void TrackPlayer::renderTicks() {
    bool hasNotes = false;
    for (const Column& column : columns_) {
        // Only the current note is affected; ringing notes keep their pitch, level and pan curves
        // as they are.
        if (!column.current) continue;
        hasNotes = true;
        std::vector<Slide> slides = line_.slides;
        // The line's slides are applied first, and the column's then continue from the pitch they
        // reach.
        append(slides, column.slides);
        if (!slides.empty() || line_.vibrato) {
            payForTicks(slides.size());
            slide(*column.current, time_, slides, line_.vibrato);
        }
        if (line_.tremolo) {
            payForTicks();
            tremolo(*column.current, time_, *line_.tremolo);
        }
        if (line_.autopan) {
            payForTicks();
            autopan(*column.current, time_, *line_.autopan);
            rec_.inc(keyOf(Case::autopan, track_));
        }
    }
    // Counted once per line however many notes it affects, whereas auto-pan is counted for each
    // note.
    if (hasNotes && line_.tremolo) rec_.inc(keyOf(Case::tremolo, track_));
}

// Paid before the steps are written. A line of 12 ticks with 2 slides costs 12 * (Cost::point +
// 2).
void TrackPlayer::payForTicks(size_t commands) { rec_.work.spend(time_.tpl * (Cost::point + commands)); }

}  // namespace trell::Tracker
