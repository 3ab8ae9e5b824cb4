/*
 * Finishes a song whose tracks exist already, and turns what the reader noted along the way into
 * to-do entries and warnings. post runs the steps in a fixed order: the engine's entries are
 * reworded first, so that entries added later keep their text, and finishInstruments comes before
 * factTodos because it adds envelope facts that factTodos reports. Facts travel in facts.keyed,
 * where a key is a pair of strings and the value a count or an amount. buildExt stands apart and
 * changes nothing in the song: it packs project values into the extension record.
 */
#include "formats/polyend/read/Post.h"

#include <fmt/core.h>

#include <cmath>
#include <set>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "formats/polyend/format/Tables.h"
#include "formats/polyend/read/Instruments.h"
#include "formats/polyend/read/Walk.h"

namespace trell::PolyendReader {
namespace {

std::string plural(int64_t n, std::string_view word) { return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s"); }

// The name of the first track of the project that plays the instrument.
std::string whereName(const Tracker::NoteTracks& tracks, int instrument) {
    for (const auto& [voice, track] : tracks) {
        if (voice.inst == instrument) return track->name;
    }
    return "";
}

// Falls back to a number counted from 1 when no model track was made: track 0 gives "Track 1".
std::string trackName(const Tracker::Record& rec, int track) {
    const TrackPtr* model = findValue(rec.modelOf, track);
    return model ? (*model)->name : fmt::format("Track {}", track + 1);
}

// Drops the entries about MIDI outputs and plug-in instruments, since finishInstruments writes its
// own for MIDI and synth instruments, then swaps words in the rest. Must run before this reader
// adds entries of its own.
void rewordTodos(Project& song) {
    song.todo.eraseIf([](const TodoPtr& todo) {
        return todo->what.starts_with("MIDI output to ") ||
               containsText(todo->problem, "a plug-in instrument in a Renoise song");
    });
    song.todo.rewrite([](TodoPtr& todo) {
        std::string what = todo->what;
        std::string problem = todo->problem;
        // The replacements run in sequence, so a later pair also sees the text that an earlier one
        // put in.
        for (const auto& [from, to] : words()) {
            problem = replaceAll(problem, from, to);
            what = replaceAll(what, from, to);
        }
        // A changed title goes into a copy, so whoever else holds the old entry still sees it
        // unchanged. If only the problem text changes, the shared entry itself is edited.
        if (what != todo->what) {
            todo = std::make_shared<Todo>(*todo);
            todo->what = std::move(what);
        }
        todo->problem = std::move(problem);
    });
}

// Puts an External Instrument device at the head of the track's plug-ins and moves the track's
// notes and MIDI lanes to its channel. The instrument must lie in the MIDI range, from firstMIDI
// up to but not including firstSynth, because the difference indexes project.midi.
void externalInstrument(Project& song, const Proj& project, Track& track, int instrument) {
    const int m = instrument - firstMIDI;
    // The device and the text count channels from 1, the notes and lanes from 0: a stored 2 is
    // shown as channel 3, and the notes carry 2.
    const int channel = project.midi[m].channel + 1;
    auto device = std::make_shared<Plugin>("External Instrument");
    device->role = PluginRole::instrument;
    device->pluginID = "polyend.midi";
    device->sourceApp = "Polyend Tracker";
    device->external = ExternalInstrument{.midiChannel = channel};
    track.channel->plugins.insert(track.channel->plugins.begin(), std::move(device));
    // The notes and controllers play on the instrument's channel, as the tracker sends them.
    for (const MidiClipPtr& clip : track.midiClips) {
        for (Note& note : clip->notes) note.channel = channel - 1;
        for (const AutomationPtr& lane : clip->automation) {
            // Lanes for other targets, such as mixer or plug-in parameters, have no MIDI channel
            // to set.
            if (isMIDI(lane->target.kind)) lane->target.midiChannel = channel - 1;
        }
    }
    Todo::add(song, {.track = track.name,
                     .kind = "instrument",
                     .what = fmt::format("MIDI instrument {}", m + 1),
                     .problem = fmt::format("the notes go to an External Instrument on MIDI channel {}; the tracker's "
                                            "MIDI output port is not known",
                                            channel),
                     .action = "Choose the MIDI port of the instrument it played."});
}

// Leaves the notes as they are and tells the user what sound to supply. facts.synth is looked up
// by the part's number from 0, and gives the engine's name and the preset.
void synthTodo(Project& song, const Facts& facts, const Track& track, int instrument) {
    const int s = instrument - firstSynth;
    const auto* found = findValue(facts.synth, s);
    const std::string engine = found ? found->first : "";
    Todo::add(song, {.track = track.name,
                     .kind = "instrument",
                     .what = fmt::format("Synth {}", s + 1) + (engine.empty() ? "" : " (" + engine + " engine)"),
                     .problem = std::string("Polyend's synth engines are not converted: the notes are here, the sound "
                                            "is not") +
                                (engine.empty() ? " (the engine is not known: no patch file)" : ""),
                     .action = "Play the track with a synth of your own, set like the tracker's preset.",
                     .preset = found ? found->second : ""});
}

// Adds the instrument's fine tune and volume envelope to a sampler that the engine has built. The
// tuning is added to what is there, so a second call on the same sampler would detune it twice;
// finishInstruments guards against that.
void finishSampler(Sampler& sampler, const Inst& inst, const std::string& trackName, Facts& facts) {
    // Hundredths become whole tuning units: 25 gives 0.25.
    const double fine = inst.finetune / 100.0;
    if (fine != 0) {
        sampler.tune += fine;
        for (const SampleZonePtr& zone : sampler.zones) zone->tune += fine;
    }
    // Entry 0 is the volume envelope; instrumentTexts reports the others when they are switched
    // on.
    const Env& envelope = inst.env[0];
    if (envelope.enable != 0) {
        // A looping envelope acts as an LFO, which the sampler settings used here cannot express,
        // so it is only noted and the sampler's envelope stays as built.
        if (envelope.loop != 0) {
            facts.keyed[{"env_lfo", trackName}] = 1;
        } else {
            sampler.gated = true;
            // Milliseconds become seconds: an attack of 250 gives 0.25.
            sampler.attack = envelope.attack / 1000.0;
            sampler.hold = envelope.hold / 1000.0;
            sampler.decay = envelope.decay / 1000.0;
            sampler.release = envelope.release / 1000.0;
            // The NaN test has to come first, because clamp would pass NaN through. An unreadable
            // sustain therefore means full level.
            sampler.sustain = std::isnan(envelope.sustain) ? 1 : std::clamp(envelope.sustain, 0.0, 1.0);
            // The delay is kept in milliseconds, as factTodos prints it.
            if (envelope.delay != 0) facts.keyed[{"env_delay", trackName}] = envelope.delay;
        }
    }
    // Set for every sampler that gets here, with or without an envelope.
    sampler.mono = true;
}

// Visits each pairing of track and instrument once, then each sampler once. Several voices can
// lead to the same track, and without the two sets a track could get its External Instrument twice
// and a sampler its fine tune twice.
void finishInstruments(Project& song, const PostInputs& in) {
    std::set<std::pair<Serial, int>> seen;
    std::set<Serial> handledSamplers;
    for (const auto& [voice, track] : in.rec.byKey) {
        // Keyed by the track's serial, so two tracks of the same name stay apart.
        if (!seen.insert({track->serial(), voice.inst}).second) continue;
        if (voice.inst >= firstMIDI && voice.inst < firstSynth)
            externalInstrument(song, in.project, *track, voice.inst);
        if (voice.inst >= firstSynth) synthTodo(song, in.facts, *track, voice.inst);
        // This loop starts only after externalInstrument has inserted its device, since an
        // insertion during the loop would invalidate the iterators.
        for (const PluginPtr& plugin : track->channel->plugins) {
            if (!plugin->sampler || !handledSamplers.insert(plugin->sampler->serial()).second) continue;
            plugin->sourceApp = "Polyend Tracker";
            // An instrument with an empty slot has no settings to apply; its sampler only gets the
            // source name.
            if (voice.inst < sampleInstruments && in.slots[voice.inst]) {
                finishSampler(*plugin->sampler, in.slots[voice.inst]->inst, track->name, in.facts);
            }
        }
    }
}

// Collects one phrase for each setting that is lost or changed. The caller joins them with
// semicolons, and an empty list means that no entry is written.
std::vector<std::string> instrumentTexts(const Inst& inst) {
    std::vector<std::string> texts;
    if (inst.mode == 6 || inst.mode == 7)
        texts.push_back(modeName(inst.mode) + " mode: the sample plays from its start");
    if (inst.mode == 2 || inst.mode == 3) texts.push_back("its " + modeName(inst.mode) + " plays as a forward loop");
    if (inst.filterOn != 0) texts.push_back("its filter is not carried");
    if (inst.overdrive != 0) texts.push_back("overdrive not carried");
    // A depth of 0 or 16 changes nothing worth telling, so only other values are listed.
    if (inst.bitDepth != 0 && inst.bitDepth != 16)
        texts.push_back(fmt::format("bit depth {} not carried", inst.bitDepth));
    std::vector<std::string> sends;
    if (inst.reverbSend != 0) sends.push_back(fmt::format("reverb send {} %", inst.reverbSend));
    if (inst.delaySend != 0) sends.push_back(fmt::format("delay send {} %", inst.delaySend));
    // Both sends share one phrase, as in "reverb send 20 % and delay send 10 % not carried".
    if (!sends.empty())
        texts.push_back(join(sends, " and ") + " not carried (the tracker's reverb and delay are not converted)");
    if (inst.glide != 0) texts.push_back("glide not carried");
    // Starts at the second envelope, because finishSampler deals with the first.
    if (std::any_of(inst.env.begin() + 1, inst.env.end(), [](const Env& env) { return env.enable != 0; })) {
        texts.push_back("envelopes other than volume not carried");
    }
    return texts;
}

void instrumentTodos(Project& song, const PostInputs& in) {
    // An instrument that no track plays gets no entry, even when its file is present.
    std::set<int> played;
    for (const auto& [voice, track] : in.rec.byKey) played.insert(voice.inst);
    for (int i = 0; i < sampleInstruments; ++i) {
        if (!in.slots[i] || !played.contains(i)) continue;
        const Inst& inst = in.slots[i]->inst;
        const std::string where = whereName(in.rec.byKey, i);
        // Slots and song instruments share their numbering, so i serves both.
        const std::string& name = in.song.instruments[i].name;
        const std::vector<std::string> texts = instrumentTexts(inst);
        if (!texts.empty()) {
            Todo::add(song, {.track = where,
                             .kind = "instrument",
                             .what = name,
                             .problem = join(texts, "; "),
                             .action = "Check the instrument by ear."});
        }
        // This is an entry of its own, apart from the lost settings. It matches sliceBounds, which
        // gives the full range when there are no slices.
        if ((inst.mode == 4 || inst.mode == 5) && inst.sliceCount == 0) {
            Todo::add(song, {.track = where,
                             .kind = "instrument",
                             .what = name,
                             .problem = "a sliced instrument without slices: the whole sample plays"});
        }
    }
}

// Words one count that belongs to a track. The key holds the track number as text, then the
// effect's name: track "2" with "chance" and a count of 3 reads "3 steps with a chance effect". An
// effect without a branch of its own ends in the plain "not carried" text.
void trackTodo(Project& song, const Tracker::Record& rec, const FactKey& key, int64_t n) {
    const int t = static_cast<int>(parseInteger(key[0]).value_or(0));
    const std::string& kind = key[1];
    const std::string name = trackName(rec, t);
    // This one becomes a warning and returns early, as it leaves the user nothing to do on the
    // track.
    if (kind == "sample on MIDI track") {
        song.warnings.push_back(fmt::format("'{}': {} on a MIDI track left out (the tracker does not play them)", name,
                                            plural(n, "sample note")));
        return;
    }
    Todo entry{.track = name, .kind = "track", .what = kind};
    static const std::set<std::string, std::less<>> random{"random value", "random note", "random instrument",
                                                           "random volume", "roll random"};
    if (kind == "chance") {
        entry.problem = plural(n, "step") + " with a chance effect: every one is written as if it played";
        entry.action = "Delete notes if the variation matters.";
    } else if (random.contains(kind)) {
        entry.problem = "used " + plural(n, "time") + ": written without the random change";
    } else if (kind == "arpeggio" || kind == "MIDI chord") {
        entry.problem = "used " + plural(n, "time") + "; only the step's note is written";
    } else if (kind == "MIDI CC" || kind == "MIDI pitch bend") {
        entry.problem = plural(n, "step") + " sending " + kind + "; not carried";
    } else {
        entry.problem = "used " + plural(n, "time") + "; not carried";
    }
    Todo::add(song, std::move(entry));
}

void factTodos(Project& song, const PostInputs& in) {
    for (const auto& [key, n] : in.facts.keyed) {
        // Must be tested first: in these keys the first string is a track number, while in the
        // rest it is the kind of fact. A kind matched by no branch below is passed over silently.
        if (in.facts.intKind.contains(key)) {
            trackTodo(song, in.rec, key, n);
            continue;
        }
        const std::string& kind = key[0];
        // The envelope facts carry the track's name as their second string; the slice facts carry
        // the instrument's number instead.
        if (kind == "env_delay") {
            Todo::add(song, {.track = key[1],
                             .kind = "instrument",
                             .what = "volume envelope",
                             .problem = fmt::format("its delay ({} ms) is not carried", n)});
        } else if (kind == "env_lfo") {
            Todo::add(song, {.track = key[1],
                             .kind = "instrument",
                             .what = "volume envelope",
                             .problem = "an LFO-driven volume envelope is not carried"});
        } else if (kind == "slice_keys") {
            // Here n is the number of distinct pitches that sliceByStep found, so 1 means that the
            // keys differ by slice alone.
            const int i = static_cast<int>(parseInteger(key[1]).value_or(0));
            const std::string tail =
                n == 1 ? ", at the pitch the notes played"
                       : fmt::format("; played at {} pitches, each slice and pitch has its own key (the keys do not "
                                     "show the pitch)",
                                     n);
            Todo::add(song, {.track = whereName(in.rec.byKey, i),
                             .kind = "instrument",
                             .what = in.song.instruments.at(i).name,
                             .problem = "slice mode with the sample slice effect: each slice is on its own key from "
                                        "C1 (key 24) up" +
                                        tail,
                             .action = "Edit the notes on the slice keys."});
        } else if (kind == "slice_clamped") {
            // Here n is the number of slice and pitch pairs, which is above 128 whenever this fact
            // exists.
            const int i = static_cast<int>(parseInteger(key[1]).value_or(0));
            song.warnings.push_back(
                fmt::format("'{}': {} slice and pitch pairs; the ones past key 127 play the top key",
                            in.song.instruments.at(i).name, n));
        }
    }
}

// Reports trouble with files and the limits that were reached. These are warnings and not to-do
// entries, as they concern the whole import more than one track.
void fileWarnings(Project& song, const PostInputs& in) {
    const Facts& facts = in.facts;
    for (const auto& name : facts.badInst)
        song.warnings.push_back("instrument file " + name + " is not one the tracker opens; left out");
    for (const auto& name : facts.badWav)
        song.warnings.push_back("sample " + name + " is not a 16-bit PCM WAVE file; its instrument is silent");
    for (const auto& name : facts.cutWav)
        song.warnings.push_back("sample " + name + " ends before its stated length; only the frames it holds play");
    for (const auto& [name, left] : facts.longSamples) {
        song.warnings.push_back(fmt::format(
            "sample {} is longer than the {} frames that are read of one sample; its last {} frames are left out", name,
            mostSampleFrames, left));
    }
    // The 32 steps are the length of the placeholder that loadPatterns puts in; the two must
    // change together.
    for (const int p : facts.missingPattern)
        song.warnings.push_back(fmt::format("pattern {} has no file: it plays empty (32 steps)", p));
    for (const int p : facts.badPattern)
        song.warnings.push_back(
            fmt::format("pattern {} is not a file the tracker opens: it plays empty (32 steps)", p));
    if (facts.badInstIndex != 0) {
        song.warnings.push_back(
            fmt::format("{} notes name an instrument the tracker does not have; left out", facts.badInstIndex));
    }
    if (facts.rollCapped) song.warnings.push_back(fmt::format("rolls stopped after {} notes", mostRollRepeats));
    if (in.time.stopped) song.warnings.push_back("the song stops at a tempo effect (or after the step limit)");
    if (in.project.playlist.empty()) song.warnings.push_back("the song has no patterns in its order list");
}

}  // namespace

void post(Project& song, const PostInputs& in) {
    rewordTodos(song);
    finishInstruments(song, in);
    instrumentTodos(song, in);
    factTodos(song, in);
    fileWarnings(song, in);
    // Zero means not muted. When both effects are muted they were not heard, so nothing is
    // missing.
    if (in.project.reverbMute == 0 || in.project.delayMute == 0) {
        Todo::add(song, {.kind = "project",
                         .what = "reverb and delay",
                         .problem = "the tracker's master reverb and delay are not converted (the instruments' sends "
                                    "are listed with them)",
                         .action = "Add a reverb and a delay on sends if they matter."});
    }
}

// Builds the record with one array entry for each slot and each synth part, filled or not.
ExtValue buildExt(const Proj& project, const Slots& slots) {
    ExtValue::Array instruments;
    for (const std::optional<Slot>& slot : slots) {
        if (!slot) {
            // An empty value holds the place, so that an entry's position remains the instrument's
            // number.
            instruments.emplace_back();
            continue;
        }
        instruments.push_back(ExtValue::Object{
            {"name", slot->name}, {"mode", slot->inst.mode}, {"volume", slot->inst.volume}, {"file", slot->file}});
    }
    ExtValue::Array patches;
    for (const auto& part : project.synth) patches.push_back(part ? ExtValue(part->patch) : ExtValue());
    return ExtValue::Object{{"schema", "tavrin.polyend/1"},
                            {"version", project.version},
                            {"playlist", ExtValue::arrayOf(project.playlist)},
                            {"track_volume", ExtValue::arrayOf(project.trackVolume)},
                            {"reverb_volume", project.reverbVolume},
                            {"delay_volume", project.delayVolume},
                            {"instruments", std::move(instruments)},
                            {"synth_patches", std::move(patches)}};
}

}  // namespace trell::PolyendReader
