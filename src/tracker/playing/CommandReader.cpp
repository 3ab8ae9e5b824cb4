#include "tracker/playing/CommandReader.h"

namespace trell::Tracker {
namespace {

// 0 when there is nothing to repeat.
int recall(int& memory, int value) { return memory = value != 0 ? value : memory; }

void recallWave(std::optional<Wave>& wave, Wave& memory, int value) {
    const Wave given{recall(memory.speed, highDigit(value)), recall(memory.depth, lowDigit(value))};
    if (given.speed != 0 && given.depth != 0) wave = given;
}

// `letter` is 'I' for in or 'O' for out.
void setFade(std::optional<double>& fade, char letter, double amount) {
    if (amount != 0) fade = letter == 'O' ? -amount : amount;
}

constexpr bool isSlideLetter(char letter) { return letter == 'U' || letter == 'D' || letter == 'G'; }

}  // namespace

void CommandReader::SlideMemory::add(std::vector<Slide>& slides, char letter, int amount) {
    const auto kind = letter == 'U' ? Slide::Kind::up : letter == 'D' ? Slide::Kind::down : Slide::Kind::glide;
    amount = recall(kind == Slide::Kind::glide ? glide : slide, amount);
    if (amount != 0) slides.push_back({kind, amount});
}

bool CommandReader::isPlayedSlide(std::string_view command) const {
    return !song_.pitchCompat && command.size() == 2 && command[0] == '0' && isSlideLetter(command[1]);
}

LineCommands CommandReader::readLine(const Line& line, double beat) {
    LineCommands commands;
    for (const EffectColumn& column : line.ecs) {
        if (!readMovement(column, commands)) readEffect(column, beat, commands);
    }
    return commands;
}

// The commands that have a memory. False for any other.
bool CommandReader::readMovement(const EffectColumn& column, LineCommands& commands) {
    const std::string& command = column.command;
    const int value = hex(column.value, 0);
    if (isPlayedSlide(command)) {
        slides_.add(commands.slides, command[1], value);
    } else if (command == "0V" && !song_.pitchCompat) {
        recallWave(commands.vibrato, vibrato_, value);
    } else if (command == "0N") {
        recallWave(commands.autopan, autopan_, value);
        rec_.inc(keyOf(Case::command, track_, command));  // until a pan lane has carried it
    } else if (command == "0T") {
        recallWave(commands.tremolo, tremolo_, value);
    } else if (command == "0I" || command == "0O") {
        setFade(commands.fade, command[1], recall(fade_, value) / 256.0);
    } else {
        return false;
    }
    return true;
}

void CommandReader::readEffect(const EffectColumn& column, double beat, LineCommands& commands) {
    const std::string& command = column.command;
    const int value = hex(column.value, 0);
    if (command == "0Q") {
        commands.delayTicks = value;
    } else if (command == "0A" && value != 0) {
        commands.arpeggio = value;
    } else if (command == "0R" && lowDigit(value) != 0) {
        commands.retrigger = value;
    } else if (command == "0C") {
        commands.cut = Cut(value);
    } else if (command == "0M") {
        commands.level = value / 256.0;
    } else if (pitchCmds(command) || otherCmds(command)) {
        if (command == "0P") rec_.prePan[track_].push_back({beat, static_cast<double>(value)});
        rec_.inc(keyOf(Case::command, track_, command));
    }
    // Device commands are counted with the effects, once it is known which of them became automation.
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
