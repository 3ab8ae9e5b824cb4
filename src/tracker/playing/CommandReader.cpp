#include "tracker/playing/CommandReader.h"

namespace trell::Tracker {
namespace {

// 0 when there is nothing to repeat.
int recall(int& memory, int value) { return memory = value != 0 ? value : memory; }

// True when the line has the wave.
bool recallWave(std::optional<Wave>& wave, Wave& memory, int value) {
    const Wave given{recall(memory.speed, highDigit(value)), recall(memory.depth, lowDigit(value))};
    if (given.speed == 0 || given.depth == 0) return false;
    wave = given;
    return true;
}

// `letter` is 'I' for in or 'O' for out. True when the line fades.
bool setFade(std::optional<double>& fade, char letter, double amount) {
    if (amount == 0) return false;
    fade = letter == 'O' ? -amount : amount;
    return true;
}

constexpr bool isSlideLetter(char letter) { return letter == 'U' || letter == 'D' || letter == 'G'; }

}  // namespace

bool CommandReader::SlideMemory::add(std::vector<Slide>& slides, char letter, int amount) {
    const auto kind = letter == 'U' ? Slide::Kind::up : letter == 'D' ? Slide::Kind::down : Slide::Kind::glide;
    amount = recall(kind == Slide::Kind::glide ? glide : slide, amount);
    if (amount == 0) return false;
    slides.push_back({kind, amount});
    return true;
}

bool CommandReader::isPlayedSlide(std::string_view command) const {
    return !song_.pitchCompat && command.size() == 2 && command[0] == '0' && isSlideLetter(command[1]);
}

LineCommands CommandReader::readLine(const Line& line, double beat) {
    LineCommands commands;
    for (const EffectColumn& column : line.ecs) {
        const Reading reading = readMovement(column, commands);
        const bool played = reading == Reading::other ? readEffect(column, beat, commands) : reading == Reading::played;
        if (played && !carries(column.command)) rec_.inc(keyOf(Case::command, track_, column.command));
    }
    return commands;
}

// A sequencer track plays its commands on its notes. A group plays them on the notes of its member tracks, where
// only its arpeggios are carried. The master and the send tracks have no notes for them to act on.
bool CommandReader::carries(std::string_view command) const {
    return song_.tracks[track_].kind != SongTrack::Kind::group || command == "0A";
}

// The commands that have a memory.
CommandReader::Reading CommandReader::readMovement(const EffectColumn& column, LineCommands& commands) {
    const std::string& command = column.command;
    const int value = hex(column.value, 0);
    bool played = false;
    if (isPlayedSlide(command)) {
        played = slides_.add(commands.slides, command[1], value);
    } else if (command == "0V" && !song_.pitchCompat) {
        played = recallWave(commands.vibrato, vibrato_, value);
    } else if (command == "0N") {
        recallWave(commands.autopan, autopan_, value);
        rec_.inc(keyOf(Case::command, track_, command));  // until a pan lane has carried it
    } else if (command == "0T") {
        played = recallWave(commands.tremolo, tremolo_, value);
    } else if (command == "0I" || command == "0O") {
        played = setFade(commands.fade, command[1], recall(fade_, value) / 256.0);
    } else {
        return Reading::other;
    }
    return played ? Reading::played : Reading::idle;
}

// True when the command plays on the notes.
bool CommandReader::readEffect(const EffectColumn& column, double beat, LineCommands& commands) {
    const std::string& command = column.command;
    const int value = hex(column.value, 0);
    if (command == "0Q") {
        commands.delayTicks = value;
        return value != 0;
    }
    if (command == "0A" && value != 0) {
        commands.arpeggio = value;
    } else if (command == "0R" && lowDigit(value) != 0) {
        commands.retrigger = value;
    } else if (command == "0C") {
        commands.cut = Cut(value);
    } else if (command == "0M") {
        commands.level = value / 256.0;
    } else {
        if (pitchCmds(command) || otherCmds(command)) {
            if (command == "0P") rec_.prePan[track_].push_back({beat, static_cast<double>(value)});
            rec_.inc(keyOf(Case::command, track_, command));
        }
        // Device commands are counted with the effects, once it is known which of them became automation.
        return false;
    }
    return true;
}

EntryCommands CommandReader::readEntry(int column, const NoteColumn& text, const Entry& entry) {
    EntryCommands commands;
    ColumnMemory& memory = columns_[column];
    if (entry.pan) rec_.inc(keyOf(Case::pan, track_));
    if (entry.volumeCommand) readColumnCommand(*entry.volumeCommand, Side::volume, memory, commands);
    if (entry.panCommand) readColumnCommand(*entry.panCommand, Side::panning, memory, commands);

    if (isPlayedSlide(text.fxn) && song_.tracks[track_].columns.sfxVis) {
        memory.sampleEffect.add(commands.slides, text.fxn[1], hex(text.fxv, 0));
    } else if (!text.fxn.empty()) {
        rec_.inc(keyOf(Case::command, track_, sampleEffectCode));
    }
    return commands;
}

void CommandReader::readColumnCommand(ColumnCommand command, Side side, ColumnMemory& memory, EntryCommands& commands) {
    const auto [letter, value] = command;
    if (letter == 'Q') {
        commands.delayTicks = value;
    } else if (letter == 'C') {
        commands.cutTick = value;
    } else if (letter == 'R' && value != 0) {
        commands.retriggerInterval = value;
    } else if ((letter == 'I' || letter == 'O') && side == Side::volume) {
        setFade(commands.fade, letter, recall(memory.fade, value) / 16.0);
    } else if (isSlideLetter(letter) && !song_.pitchCompat) {
        (side == Side::volume ? memory.volume : memory.panning).add(commands.slides, letter, value * 16);
    } else {
        const std::string code = std::string(isSlideLetter(letter) && side == Side::panning ? "P" : "") + letter;
        if (colCmds(code)) rec_.inc(keyOf(Case::columnCommand, track_, code));
    }
}

}  // namespace trell::Tracker
