/*
 * Lane events become automation on the MIDI clips of their track, and the tallies from reading
 * become to-do entries and warnings worded for the user. midiLanes adds the events it cannot place
 * to the same counts, so it has to run before addTodos for them to be reported. Owners in the
 * counts are numbers, negative for MIDI instruments, and are turned into track names at the end.
 * Separately, buildExt records the song's own settings and structure as a plain value tree.
 */
#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "formats/med/MEDReader.h"
#include "formats/med/MedShaping.h"
#include "formats/med/MedTimeline.h"
#include "tracker/report/Rewording.h"
#include "tracker/report/Wording.h"

namespace trell::MEDReader {
namespace {

// Uses the negative owner code that note collection uses for MIDI instruments: instrument 2
// becomes "-3", which countedTodos turns back with -(-3) - 1 = 2. The added 1 keeps instrument 0
// apart from track 0.
std::string lost(int instrument) { return std::to_string(-(instrument + 1)); }

AutoKind autoKind(const std::string& kind) {
    if (kind == "pitch_bend") return AutoKind::pitchBend;
    if (kind == "channel_pressure") return AutoKind::channelPressure;
    return AutoKind::midiCC;
}

// Returns null for kinds without an entry, such as "midi" and "sample". The caller then leaves the
// existing wording as it is.
const char* kindWord(const std::string& kind) {
    static const std::pair<const char*, const char*> words[] = {
        {"synth", "an OctaMED synthsound (its waveform and volume programs are not converted)"},
        {"hybrid", "an OctaMED hybrid sound (a sample run by a synth program; not converted)"},
        {"vsti", "a VST instrument slot of MED SoundStudio (not converted)"},
        {"highlife", "a HighLife sample slot (not converted)"},
        {"packed", "a packed (ADPCM) sample (not decoded)"},
        {"none", "its sample is not in the file (OctaMED loaded it from disk when the song was opened)"},
        {"other", "an unknown instrument type (not converted)"}};
    for (const auto& [key, text] : words) {
        if (kind == key) return text;
    }
    return nullptr;
}

// The code is the third text of a "cmd" key and must match its spelling exactly, including the "
// midi" ending that marks a MIDI instrument. Codes not listed get a general wording: "2F midi"
// loses its last five characters and becomes "command 2F on a MIDI instrument".
std::string commandWhat(const std::string& code) {
    static const std::pair<const char*, const char*> words[] = {
        {"0A midi", "polyphonic aftertouch (command 0A)"},
        {"10", "MIDI messages (command 10)"},
        {"1C", "MIDI preset changes (command 1C)"},
        {"07", "tremolo (command 07)"},
        {"0E", "synth jumps (command 0E)"},
        {"15", "finetune changes (command 15)"},
        {"19", "sample start offsets (command 19)"},
        {"11", "fine slides up (command 11)"},
        {"12", "fine slides down (command 12)"},
        {"2E", "pan commands (command 2E)"},
        {"20", "reverse / skip commands (command 20)"},
        {"29", "relative sample offsets (command 29)"},
        {"0FFD", "pitch changes without a new note (0FFD) on a MIDI instrument"},
        {"06 midi", "command 06 on a MIDI instrument (it has no MIDI meaning)"},
        {"07 midi", "command 07 on a MIDI instrument (it has no MIDI meaning)"}};
    for (const auto& [key, text] : words) {
        if (code == key) return text;
    }
    const bool midi = code.ends_with(" midi");
    return "command " + (midi ? code.substr(0, code.size() - 5) : code) + (midi ? " on a MIDI instrument" : "");
}

}  // namespace

// Relies on the events of a track being in time order, as note collection emits them, because the
// last earlier value is found by plain iteration.
void midiLanes(const Med& med, const Tracker::NoteTracks& tracks, const std::vector<LaneEvent>& events,
               Counts& counts) {
    std::map<std::pair<int, int>, std::vector<const LaneEvent*>> groups;
    for (const LaneEvent& event : events) groups[{event.ti, event.ii}].push_back(&event);
    for (const auto& [key, group] : groups) {
        const auto [ti, ii] = key;
        // Without a track or a clip there is nowhere to put automation, so the whole group is
        // counted as lost in one step.
        const TrackPtr* track = findValue(tracks, Tracker::Voice{ti, ii, 0});
        if (!track || (*track)->midiClips.empty()) {
            counts.add({"lane_lost", lost(ii)}, std::ssize(group));
            continue;
        }
        // The song counts channels from 1 and the target from 0; an unset channel of 0 falls to
        // the first one.
        const int channel = std::max(med.instruments[ii].midiCh - 1, 0);
        // Each controller number gets a lane of its own, so that values of different controllers
        // are not mixed in one curve.
        std::map<std::pair<std::string, int>, std::vector<const LaneEvent*>> lanes;
        for (const LaneEvent* event : group) lanes[{event->kind, event->ctl}].push_back(event);
        double end = 0;
        for (const MidiClipPtr& clip : (*track)->midiClips) end = std::max(end, clip->start + clip->length);
        for (auto& [lane, laneEvents] : lanes) {
            // Events at or after the end of the last clip are removed before the clips are
            // visited, so each is counted once and not again for every clip. Events in a gap
            // between clips stay, since they can set the starting value of the next clip.
            std::erase_if(laneEvents, [&](const LaneEvent* event) {
                const bool after = event->t >= end - Tracker::beatTolerance;
                if (after) counts.add({"lane_lost", lost(ii)});
                return after;
            });
        }
        for (const MidiClipPtr& clip : (*track)->midiClips) {
            const double clipEnd = clip->start + clip->length;
            for (const auto& [lane, laneEvents] : lanes) {
                std::vector<AutoPoint> points;
                std::optional<int> before;
                for (const LaneEvent* event : laneEvents) {
                    if (event->t < clip->start - Tracker::beatTolerance) {
                        // Overwritten by each further event ahead of the clip, so it ends as the
                        // value in force when the clip begins.
                        before = event->val;
                    } else if (event->t < clipEnd - Tracker::beatTolerance) {
                        // Times are relative to the clip. An event that lies before the start by
                        // less than the tolerance is moved to 0 rather than given a negative time.
                        Tracker::putPoint(points, std::max(event->t - clip->start, 0.0), event->val);
                    }
                }
                // Restores the state at the clip's start unless an event already sits there. For a
                // clip at beat 8 with value 100 at beat 6 and 50 at beat 9, the points are 100 at
                // 0 and 50 at 1.
                if (before && (points.empty() || points.front().time > Tracker::beatTolerance))
                    points.insert(points.begin(), AutoPoint{0, static_cast<double>(*before), true});
                if (points.empty()) continue;
                AutoTarget target{autoKind(lane.first)};
                target.midiChannel = channel;
                // Pitch bend and channel pressure have no controller number, so the field keeps
                // its default for them.
                if (target.kind == AutoKind::midiCC) target.controller = lane.second;
                clip->automation.push_back(
                    std::make_shared<Automation>(target, std::move(points), std::nullopt, "med"));
            }
        }
    }
}

namespace {

// One note for each track that plays a MIDI instrument: the song names the channel but no port.
void midiInstrumentTodos(Project& project, const Med& med, const Tracker::Song& song, const Tracker::Record& rec,
                         const std::vector<std::string>& kinds) {
    std::set<Serial> told;
    for (const auto& [voice, track] : rec.byKey) {
        if (voice.inst < 0 || voice.inst >= std::ssize(kinds) || kinds[voice.inst] != "midi") continue;
        // Several voices can share one track, so the serial number keeps the entry from being
        // repeated. The first MIDI voice met supplies the channel and program for the text.
        if (!told.insert(track->serial()).second) continue;
        const Inst& inst = med.instruments[voice.inst];
        // MIDI has 128 programs, counted from 1 here. Zero means no program is named in the text,
        // and a larger number is reported as an extended preset that is not sent.
        const bool program = inst.preset >= 1 && inst.preset <= 128;
        std::string problem = fmt::format("a MIDI instrument (OctaMED played it on MIDI channel {}{}): written as an "
                                          "External Instrument on that channel{}; the song names no MIDI port",
                                          inst.midiCh, program ? fmt::format(", program {}", inst.preset) : "",
                                          program ? " that sends the program change" : "");
        if (inst.preset > 128 || inst.longPreset > 128) problem += "; its extended preset number is not sent";
        Todo::add(project, {track->name, "instrument", song.instruments[voice.inst].name, problem,
                            "Pick the MIDI port of the synth that played it (and its sound), or load a software "
                            "instrument on the track."});
    }
}

// An instrument without sample audio says what kind of OctaMED sound it was instead.
void nameSilentInstruments(Project& project, const Tracker::Song& song, const std::vector<std::string>& kinds) {
    project.todo.rewrite([&](const TodoPtr& todo) {
        if (todo->kind != "instrument" || !todo->problem.starts_with(Tracker::Wording::noSampleAudio)) return;
        // The entry carries just a name, so the instrument is found by comparing names. The search
        // ends at the first match, even when its kind has no wording; with duplicate names the
        // first instrument decides.
        for (int i = 0; i < std::ssize(song.instruments); ++i) {
            if (song.instruments[i].name != todo->what) continue;
            if (const char* word = kindWord(kinds[i])) todo->problem = std::string(word) + "; the track is silent";
            break;
        }
    });
}

// The notes on what the reading counted and left out, each under the track (or MIDI instrument) it came from.
void countedTodos(Project& project, const Med& med, const Tracker::Song& song, const Tracker::Record& rec,
                  const Counts& counts, const TrackMaps& maps) {
    // Prefers the name of the finished track, then the name in the song. An owner without an
    // output track is named by its number, so owner 0 becomes "Track 01", or by its instrument
    // when it is negative.
    const auto ownerName = [&](int owner) -> std::string {
        const std::map<int, int>& map = owner >= 0 ? maps.sampleTracks : maps.midiInstruments;
        const int key = owner >= 0 ? owner : -owner - 1;
        if (const int* output = findValue(map, key)) {
            const TrackPtr* track = findValue(rec.modelOf, *output);
            if (track) return (*track)->name;
            return song.tracks[*output].name;
        }
        return owner >= 0 ? fmt::format("Track {:02}", owner + 1) : instrumentName(med, key);
    };
    for (const auto& [key, count] : counts.q) {
        const std::string& what = key[0];
        // The parts of a key are the subject, the owner and, for "cmd", the command code. The
        // filter count has no owner; the 0 used for it is not read.
        const int owner = key.size() > 1 ? std::stoi(key[1]) : 0;
        if (what == "cmd") {
            Todo::add(project, {ownerName(owner), "track", commandWhat(key[2]),
                                "used " + counted(count, "time") + "; not carried"});
        } else if (what == "cc_nonum") {
            Todo::add(project,
                      {ownerName(owner), "track", "MIDI controller values (command 00)",
                       counted(count, "value") + " without a controller number (command 05) before them; not carried"});
        } else if (what == "lane_lost") {
            Todo::add(project, {ownerName(owner), "track", "MIDI commands",
                                counted(count, "pitchbender / controller command") +
                                    " where the track has no clip (after its last note); not carried"});
        } else if (what == "noinst") {
            // Goes to the warnings rather than the to-do list, unlike the other counts.
            project.warnings.push_back(
                fmt::format("'{}': {} without a valid instrument left out", ownerName(owner), counted(count, "note")));
        } else if (what == "filter") {
            Todo::add(project, {"", "project", "Amiga filter",
                                counted(count, "low-pass filter switch") + " (0FF8 / 0FF9) not carried",
                                "Add a low-pass filter where the song turns it on if it matters."});
        }
    }
}

}  // namespace

void addTodos(Project& project, const Med& med, const Tracker::Song& song, const Tracker::Record& rec,
              const std::vector<std::string>& kinds, const Counts& counts, const TrackMaps& maps) {
    // The order matters: the two rewriting steps work on entries that are already in the project,
    // so the counted entries, which have their own OctaMED wording, are added after them. The
    // entries for silent instruments must exist before this function is called, or their wording
    // is not replaced.
    midiInstrumentTodos(project, med, song, rec, kinds);
    Tracker::rewordForSource(project,
                             {{"retrigger (0R)", "retrigger (1F, 0FF1, 0FF3)"},
                              {"(volume column, 0M, 0C, 0T)", "(0C, volume slides, decay)"}},
                             "OctaMED");
    nameSilentInstruments(project, song, kinds);
    countedTodos(project, med, song, rec, counts, maps);
    if (med.extraSongs > 0) {
        Todo::add(project,
                  {"", "project", "further songs",
                   "the module holds " + counted(med.extraSongs, "more song") + "; only the first is converted"});
    }
    // Where the annotation is kept depends on the target, which says so itself when it keeps the record.
    if (!med.annotation.empty()) project.loseKept("the song annotation", "med");
}

// Expects one kind for each instrument, as kinds is indexed alongside them. Blocks are listed
// whether or not their ok flag is set, so the block numbers in the sequence still match positions
// in the list.
ExtValue buildExt(const Med& med, const Tracker::Timeline& timeline, const std::vector<std::string>& kinds) {
    ExtValue::Array sequence;
    for (const SeqE& entry : med.sequence)
        sequence.push_back(ExtValue::Object{{"block", entry.block}, {"section", ExtValue::opt(entry.section)}});
    ExtValue::Array blocks;
    for (const Block& block : med.blocks)
        blocks.push_back(ExtValue::Object{{"name", block.name}, {"lines", block.rows}, {"tracks", block.tracks}});
    ExtValue::Array instruments;
    for (int i = 0; i < std::ssize(med.instruments); ++i) {
        const Inst& inst = med.instruments[i];
        instruments.push_back(ExtValue::Object{{"name", inst.name},
                                               {"midi_channel", inst.midiCh},
                                               {"preset", inst.preset},
                                               {"volume", inst.volume},
                                               {"transpose", inst.transpose},
                                               {"hold", inst.hold},
                                               {"decay", inst.decay},
                                               {"kind", kinds[i]}});
    }
    // Flag 0x40 is tested first, so a song with both flags is reported as "8ch"; the BPM flag
    // counts just when it is clear.
    const char* mode = med.flags & 0x40 ? "8ch" : med.flags2 & 0x20 ? "BPM" : "SPD";
    // The arrays are moved into the result, so the sizes in the summary are taken from the song
    // and the timeline, not from the local arrays that may already be emptied.
    return ExtValue::Object{{"schema", "tavrin.med/1"},
                            {"version", med.version},
                            {"tempo_mode", mode},
                            {"tempo", med.deftempo},
                            {"ticks_per_line", med.tempo2},
                            {"lines_per_beat", linesPerBeat(med)},
                            {"play_transpose", med.playTranspose},
                            {"annotation", med.annotation},
                            {"sequence", std::move(sequence)},
                            {"blocks", std::move(blocks)},
                            {"instruments", std::move(instruments)},
                            {"summary", ExtValue::Object{{"slots", timeline.slots.size()},
                                                         {"blocks", med.blocks.size()},
                                                         {"instruments", med.instruments.size()}}}};
}

}  // namespace trell::MEDReader
