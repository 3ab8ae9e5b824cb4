/*
 * Turns the keyed entries of a run's record into the to-dos and warnings of the project.
 * addRecordNotes collects the keys of seven maps into one sorted set and gives each to a
 * short-lived Finding, whose tell() goes by the first part of the key, its kind. A few kinds
 * become warnings; the others pass through four describing methods until one returns a to-do.
 * Kinds whose text needs just a count live in the countedNotes table, while the others read
 * further values from the record under the same key. addTodo and trackName also serve callers
 * outside.
 */
#include "tracker/report/RecordNotes.h"

#include <fmt/core.h>

#include "base/NumberText.h"
#include "base/Text.h"
#include "tracker/building/PanVoices.h"
#include "tracker/model/Notation.h"
#include "tracker/report/Wording.h"
#include "tracker/shaping/Arpeggios.h"
#include "tracker/shaping/BendLanes.h"

namespace trell::Tracker {
namespace {

// A note that says no more than how often something happened.
struct CountedNote {
    // With `index`, part 1 of the key is a track number that trackName() has to resolve. With
    // `name`, part 1 is already the text to show.
    enum class Place { index, name };  // how the key gives the track

    // Compared as text with the first part of a key. Both searches of the table stop at the first
    // match, so a second row of the same kind would never be read.
    const char* kind;
    Place place;
    const char* what;
    const char* word;     // what is counted
    // It is formatted at run time, so the compiler does not check it: a stray brace or a second
    // "{}" would throw when the note is told.
    const char* problem;  // "{}" stands for the counted word
    const char* action = "";
    const char* problemOfOne = nullptr;  // when a count of 1 needs other words than `problem`
};

constexpr auto byIndex = CountedNote::Place::index;
constexpr auto byName = CountedNote::Place::name;

constexpr const char* sendMoved = "{} in the middle of the effect chain; sending after the chain now";

// A new kind that needs no more than a count takes one row here and no code. The row wins over the
// describing methods below, since tell() asks the table first.
constexpr CountedNote countedNotes[] = {
    {Case::deviceCommand, byIndex, "device commands", "pattern command",
     "{} setting parameters of devices that are not converted; not carried", Wording::drawAgain},
    {Case::groupArpeggio, byIndex, Wording::groupArpeggioWhat, "note line",
     "the group's arpeggio commands play on its member tracks: {} written there with the member's Arpeggiator"},
    {Case::phraseEffects, byIndex, "phrase notes", "phrase-playing note",
     "{} with retrigger, arpeggio, volume changes or pitch slides; those are not applied to the phrase's notes"},
    {Case::phraseInstrument, byIndex, "instrument column in phrases", "phrase note",
     "{} name an instrument / sample; they play the phrase's own instrument", "",
     "{} names an instrument / sample; it plays the phrase's own instrument"},
    {Case::phraseMaybe, byIndex, "random notes (maybe) in phrases", "phrase line",
     "{} let Renoise choose notes at random each time; one outcome is written", "Edit the notes if you want another.",
     "{} lets Renoise choose notes at random each time; one outcome is written"},
    {Case::phraseRange, byIndex, "phrase notes", "phrase note", "{} transposed outside the MIDI range; left out"},
    {Case::panSplit, byIndex, "panning column", "track",
     "each note's pan is carried by up to {} per instrument in this group (notes that sound together with different "
     "pans on different tracks; the group keeps the track's mixer pan)"},
    {Case::retrigger, byIndex, "retrigger (0R)", "retriggered line", "{} written as repeated notes"},
    {Case::columnRetrigger, byIndex, "retrigger (column R)", "column retrigger",
     "{} written as repeated notes; Renoise did not restart the sample on these"},
    {Case::tremolo, byIndex, "tremolo (0T)", "line",
     "{} of 0T written as volume changes inside the notes (a sine around half the level, depth y / 30, measured)",
     "Check the tremolo by ear."},
    {Case::chop, byName, "volume chops", "volume change",
     "{} inside notes (volume column, 0M, 0C, 0T) written as volume automation"},
    {Case::levelsLost, byName, "volume changes inside notes", "note",
     "{} with volume changes while other notes sound on the track; not carried"},
    {Case::midSend, byName, "send", "send", sendMoved},
    {Case::midRoute, byName, "send", "send", sendMoved},
};

// The preparation for a target finds these by their phrases.
constexpr bool says(const char* kind, std::string_view phrase) {
    // The kinds are compared through string_view because == on two const char* would compare
    // addresses. It looks at `problem` alone, so a phrase that stands just in `problemOfOne` is
    // not found.
    for (const CountedNote& note : countedNotes) {
        if (std::string_view(note.kind) == kind)
            return std::string_view(note.problem).find(phrase) != std::string_view::npos;
    }
    // A kind without a row counts as not saying the phrase, so the assertion below also fails when
    // its row is removed.
    return false;
}
// Rewording one of these three rows without its phrase stops the build, instead of leaving the
// later search with nothing to find.
static_assert(says(Case::chop, Wording::writtenAsVolume) && says(Case::tremolo, Wording::writtenAsLevels) &&
              says(Case::groupArpeggio, Wording::withMembersArpeggiator));

// The pitch commands are looked up before the other ones, and a code that neither list knows is
// shown as it is.
std::string commandDescription(const std::string& code) {
    if (code == sampleEffectCode) return "sample effect column commands";
    return std::string(pitchCmds(code).value_or(otherCmds(code).value_or(code)));
}

// One key of the record, and the note that it stands for.
class Finding {
public:
    // The key must have at least one part, as front() is taken without a check. The initialisers
    // depend on each other: part() reads key_, and count_ needs rec_. Members are initialised in
    // the order of their declaration, so that order at the end of the class must stay.
    Finding(const Run& run, const RecordKey& key)
        : run_(run), rec_(run.rec), key_(key), kind_(key.front()), place_(part(1)), count_(rec_.count(key)) {}

    // Adds at most one warning or to-do. A kind that nothing here matches adds nothing, as with
    // panVoices, whose count is read by panNote() instead.
    void tell() const {
        if (kind_ == Case::silent) return warn(track(), "note", "in switched-off or hidden note columns not played");
        if (kind_ == Case::inaudible) return warn(place_, "silent note", "(volume 0 throughout) left out");
        if (kind_ == Case::noInstrument) return warn(track(), "note", "without a valid instrument left out");
        if (kind_ == Case::sendRing) return warn(place_, "send", "that would feed the track back into itself left out");
        // The first method that returns a to-do ends the search. Each returns nullopt for kinds
        // that are not its own, so a new method has to do the same or it would hide those after
        // it.
        for (const auto describe :
             {&Finding::countedNote, &Finding::commandNote, &Finding::playingNote, &Finding::instrumentNote}) {
            if (auto entry = (this->*describe)()) return addTodo(run_, std::move(*entry));
        }
    }

private:
    // A position past the end gives "", so keys of different lengths can be read alike.
    std::string part(size_t position) const { return position < key_.size() ? key_[position] : ""; }
    // The fallback serves both a missing part and one that is not a number. The detour through
    // double lets clampToInteger bring a value that is too large into the range of int.
    int number(size_t position, int fallback) const {
        return clampToInteger(static_cast<double>(parseInteger(part(position)).value_or(fallback)));
    }
    // Without a readable number this looks up track -1, which gives "Master" unless the record has
    // a model for -1.
    std::string track() const { return trackName(rec_, number(1, -1)); }

    void warn(const std::string& track, std::string_view word, std::string_view rest) const {
        run_.project.warnings.push_back(fmt::format("'{}': {} {}", track, counted(count_, word), rest));
    }

    std::optional<Todo> countedNote() const {
        // kind_ is a std::string, so the projection to `kind` is compared by its characters and
        // not by its address.
        const auto row = std::ranges::find(countedNotes, kind_, &CountedNote::kind);
        if (row == std::end(countedNotes)) return std::nullopt;
        // With a count of 1, phraseInstrument takes "{} names an instrument / sample; it plays
        // ...". With 2 it takes "{} name ...; they play ...". Rows without words of their own for
        // one use `problem` for both.
        const char* problem = count_ == 1 && row->problemOfOne ? row->problemOfOne : row->problem;
        // fmt::runtime is needed because the format string is picked from the table while the
        // program runs.
        return Todo{row->place == byIndex ? track() : place_, "track", row->what,
                    fmt::format(fmt::runtime(problem), counted(count_, row->word)), row->action};
    }

    // These keys have three parts: the kind, the track number and the code of the command. The
    // count says how often the command was used.
    std::optional<Todo> commandNote() const {
        const std::string code = part(2);
        const std::string used = "used " + counted(count_, "time");
        if (kind_ == Case::command) {
            // The remark on pitch is added just for codes that pitchCmds knows; for other commands
            // it would mislead, since leaving them out does not change the pitch.
            return Todo{track(), "track", commandDescription(code),
                        used + "; not carried" + (pitchCmds(code) ? " (the notes play at their own pitch)" : "")};
        }
        if (kind_ == Case::columnCommand) {
            return Todo{track(), "track", std::string(colCmds(code).value_or(code)), used + "; not carried"};
        }
        if (kind_ == Case::phraseCommand) {
            return Todo{track(), "track", commandDescription(code) + " in phrases",
                        used + " inside phrases; not carried"};
        }
        return std::nullopt;
    }

    // The kinds with details of their own fetch them with at(), which throws when the key is
    // absent. A key of kind bendInfo must therefore be in rec_.bendInfo, not merely among the
    // counts; the same holds for arpInfo, arpSplit, gate and routeGain in their maps.
    std::optional<Todo> playingNote() const {
        if (kind_ == Case::bendInfo) return bendNote(rec_.bendInfo.at(key_));
        if (kind_ == Case::bendLost) return lostBendNote();
        if (kind_ == Case::pan) return panNote();
        if (kind_ == Case::arpInfo) return arpeggiatorNote(rec_.arpInfo.at(key_));
        if (kind_ == Case::arpSplit) return splitNote(rec_.arpSplit.at(key_));
        if (kind_ == Case::gate) return gateNote(rec_.gates.at(key_));
        if (kind_ != Case::routeGain) return std::nullopt;
        // The gain is kept as a factor: 0.5 is told as "50 %".
        return Todo{place_, "track", "routing",
                    fmt::format("the track was routed to its send track at {:.0f} %; it goes there at full level",
                                rec_.dbl.at(key_) * 100)};
    }

    std::optional<Todo> instrumentNote() const {
        // The shared form for an instrument that cannot be played. Its name comes from rec_.str
        // under this key, so each kind that uses the lambda must have stored a string there.
        const auto missing = [&](std::string track, std::string_view prefix, std::string problem) {
            return Todo{std::move(track), "instrument", std::string(prefix) + rec_.str.at(key_), std::move(problem),
                        Todo::actions("instrument")};
        };
        if (kind_ == Case::phraseNotes) return phraseNote(number(2, 0));
        if (kind_ == Case::noAudio)
            return missing(place_, "", fmt::format("{}; the track is silent", Wording::noSampleAudio));
        if (kind_ == Case::pluginInstrument)
            return missing("", "", "a plug-in instrument in a Renoise song is not converted yet");
        if (kind_ == Case::midiInstrument)
            return missing("", "MIDI output to ", "Renoise MIDI instruments are not converted yet");
        if (kind_ == Case::pingPong)
            return Todo{place_, "instrument", "sample loop", "a ping-pong loop plays as a forward loop"};
        if (kind_ == Case::mixedLoops) {
            return Todo{place_, "instrument", "sample loops", "the samples loop differently; all follow the first one"};
        }
        if (kind_ != Case::undecodable) return std::nullopt;
        // The instrument is written as two hexadecimal digits: 10 becomes "0A". It takes part 1 of
        // the key as the instrument's number, where other kinds have a track there.
        return Todo{"", "audio", fmt::format("samples of instrument {:02X}", number(1, 0)),
                    counted(count_, "sample") + " not decodable; silent"};
    }

    Todo bendNote(const BendInfo& info) const {
        // The sentence grows by clauses: the glides are named only when there were some, and the
        // limit only when isHeld says that offsets went past it.
        std::string problem = counted(info.notes, "note") + " bent by slides, glides or vibrato" +
                              Wording::bendAsAutomation + counted(info.range, "semitone") + " on the track's sampler";
        if (info.glides > 0) {
            problem += "; " + counted(info.glides, Wording::glideNote) +
                       " played by bending the note before, not struck again";
        }
        if (info.isHeld) problem += fmt::format("; offsets past {} semitones are held there", widestBendRange);
        return {place_, "track", Wording::bendWhat, problem, "Check the slides by ear."};
    }

    Todo lostBendNote() const {
        return {track(), "track", Wording::bendWhat,
                fmt::format("{} with slides, glides or vibrato {} together with other notes (or arpeggios) on the "
                            "track: pitch bend would move them all, so they play at their own pitch (glide notes "
                            "struck again)",
                            counted(count_, "note"), count_ == 1 ? "sounds" : "sound"),
                Wording::bendByHand};
    }

    Todo panNote() const {
        // The number of different pans lies under a second key with the same place. Zero means
        // that none was recorded, and the reason is then the overlap or the mixer's pan, not the
        // limit of mostPanVoices.
        const int64_t voices = rec_.count(keyOf(Case::panVoices, place_));
        const std::string reason =
            voices == 0
                ? "notes overlap or the mixer pan is not centre, so one pan lane cannot hold them"
                : fmt::format("notes overlap with {} different pans at once (more than {} tracks would be needed)",
                              voices, mostPanVoices);
        return {track(), "track", "panning column",
                fmt::format("{} set per note; not carried ({}; the track keeps its mixer pan)",
                            counted(count_, "panning value"), reason),
                "Draw pan automation if the movement matters."};
    }

    Todo arpeggiatorNote(const ArpeggioInfo& info) const {
        // Writes a value as the user would type it in the tracker: the song's arpeggio command and
        // two hexadecimal digits, so 55 (0x37) ends in "37".
        const auto command = [&](int value) { return fmt::format("{}{:02X}", run_.song.arpCmd, value); };
        std::vector<std::string> commands;
        std::ranges::transform(info.values, std::back_inserter(commands), command);
        std::string problem =
            fmt::format("{} ({}) written as {} (base, +x, +y semitones){}{}, one step every {}{}{} the way the tracker "
                        "stepped through it",
                        counted(info.spans, "arpeggio span"), join(commands, ", "),
                        agreeing(info.spans, "a held chord", "held chords"), Wording::withArpeggiator,
                        playsInOrder(info.intervals) ? "as played (base, +x, +y)" : "up", fmtBeats(info.tick),
                        Wording::fullGate, Wording::playsEachChord);
        // With an offset of 0 one step of the cycle equals the base note, which the written chord
        // cannot hold twice; the user is told about that difference.
        if (info.hasZeroInterval) {
            problem += fmt::format("; where an offset is 0 {} played the base note twice per cycle", run_.song.app);
        }
        // One device has a single setting for all the spans. When they used several values, the
        // text names the one that it was set for; with one value there is nothing to choose.
        if (commands.size() > 1) {
            problem += fmt::format("; the Arpeggiator is set for the longest span ({})", command(info.intervals));
        }
        // The device is on the track that the arpeggiated notes moved to, if they did.
        const ArpeggioSplit* split = findValue(rec_.arpSplit, keyOf(Case::arpSplit, place_));
        return {split ? split->track : place_, Wording::arpeggiatorKind, Wording::arpeggiatorWhat, problem,
                "Check the arpeggio by ear; the rate is one tracker tick of the longest span."};
    }

    Todo splitNote(const ArpeggioSplit& split) const {
        // The track of the split is where the notes went, while place_ is the track that they
        // left. The to-do is filed under the latter, where the user would miss them.
        std::string problem = fmt::format(
            "moved to the track \"{}\" so its arpeggiator does not play the other chords of this track", split.track);
        if (split.cutNotes != 0)
            problem += fmt::format("; {} struck again after {} arpeggio", counted(split.cutNotes, "note"),
                                   agreeing(split.cutNotes, "its", "their"));
        if (playsThroughCopies(split.track))
            problem += "; it plays through copies of this track's effects and mixer automation";
        return {place_, "track", "arpeggios", problem};
    }

    // Goes by the name, and the first track that bears it decides. An audio effect on that track
    // is taken as the sign of copied effects; without one, or without such a track, the remark is
    // left out.
    bool playsThroughCopies(const std::string& track) const {
        for (const TrackPtr& each : run_.project.allTracks()) {
            if (each->name != track) continue;
            return std::ranges::any_of(each->channel->plugins,
                                       [](const PluginPtr& plugin) { return plugin->role == PluginRole::audioFX; });
        }
        return false;
    }

    Todo gateNote(const std::vector<GatedNote>& notes) const {
        // The first note's gate speaks for all notes of the list, which must not be empty. An `on`
        // of 0.125 in a period of 0.25 is told as 50 %.
        const Gate& gate = notes.front().gate;
        return {place_, "effect", Wording::gateWhat,
                fmt::format("{} chopped evenly by the volume column (on {:.0f} % of every {}, depth {:.0f} %){} "
                            "switched on only there (its depth automation)",
                            counted(std::ssize(notes), "note"), gate.on / gate.period * 100, fmtBeats(gate.period),
                            gate.depth * 100, Wording::playedByTremolo),
                "Check the chop by ear."};
    }

    Todo phraseNote(int instrument) const {
        // The phrase notes may have a track of their own, found by tracker track and instrument
        // with 0 as the last part of the voice. Without one the to-do names the plain track. The
        // instrument must exist in the song, since its phrase mode is read with at().
        const TrackPtr* played = findValue(rec_.byKey, Voice{number(1, -1), instrument, 0});
        return {played ? (*played)->name : track(), "instrument", instrumentName(run_.song, instrument),
                fmt::format("{} played its phrases ({} mode): written out as the phrases' notes (their own lines per "
                            "beat, looped while the note is held, transposed)",
                            counted(count_, "note"), lowerASCII(run_.song.instruments.at(instrument).phraseMode))};
    }

    const Run& run_;
    const Record& rec_;
    // A reference, not a copy: a Finding must not outlive the set that holds its key.
    const RecordKey& key_;
    std::string kind_;
    // Part 1 of the key as text, a track number or a name depending on the kind. Methods that show
    // it directly rely on the name.
    std::string place_;
    int64_t count_;
};

// Takes maps of different value types, as it reads just their keys. A key that several maps share
// appears once, so it is not told twice, and the set fixes the order of the notes.
template <class... Maps>
std::set<RecordKey> keysOf(const Maps&... maps) {
    std::set<RecordKey> keys;
    const auto take = [&](const auto& map) {
        for (const auto& entry : map) keys.insert(entry.first);
    };
    (take(maps), ...);
    return keys;
}

}  // namespace

void addRecordNotes(const Run& run) {
    const Record& rec = run.rec;
    // The keys are copies in a set that lives until the loop ends, so each Finding can refer to
    // its key throughout tell().
    for (const RecordKey& key :
         keysOf(rec.counts, rec.dbl, rec.str, rec.gates, rec.arpInfo, rec.arpSplit, rec.bendInfo)) {
        Finding(run, key).tell();
    }
}

std::string trackName(const Record& rec, int track) {
    const TrackPtr* model = findValue(rec.modelOf, track);
    return model ? (*model)->name : "Master";
}

void addTodo(const Run& run, Todo entry) {
    // The cost is charged before the entry goes in. With 100 to-dos present the next one costs
    // 100, so the total grows with the square of their number.
    run.rec.work.spend(run.project.todo.size());  // it is compared with them all
    Todo::add(run.project, std::move(entry));
}

}  // namespace trell::Tracker
