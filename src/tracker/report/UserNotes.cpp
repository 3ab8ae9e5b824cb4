/*
 * Tells the user what a converted song lost or changed, by comparing the song with what the record
 * says was carried. addTodos goes through the tracks with their devices, the envelopes, the keyed
 * entries of the record, the instruments and the song as a whole. It reads the record's lists of
 * converted effects, parameters and sampled instruments, so it has to run after these are filled;
 * otherwise carried things would be reported as lost.
 */
#include "tracker/report/UserNotes.h"

#include <fmt/core.h>

#include "base/Text.h"
#include "tracker/effects/DeviceNames.h"
#include "tracker/effects/RenoiseFX.h"
#include "tracker/report/RecordNotes.h"
#include "tracker/report/Wording.h"

namespace trell::Tracker {
namespace {

std::string labelOf(const Device& device) {
    // The name given by the user is added in quotes only where it differs from the name of the
    // type, so that no label says the same thing twice.
    const std::string name = deviceName(device.type);
    return device.name.empty() || device.name == name ? name : fmt::format("{} \"{}\"", name, device.name);
}

// The order matters: a meta device gets its own reason even if it would also pass as a plug-in,
// and the last reason is for what remains.
std::string whyNotConverted(const Device& device) {
    if (isMetaDevice(device.type)) return "a Renoise meta device that moves other parameters; not converted";
    if (device.isPlugin()) return fmt::format("the plug-in {} is not converted from Renoise songs yet", device.plugin);
    return "Renoise's own effect is not converted (its parameter laws are not measured yet)";
}

// The key is the track and the device's position in it. There are three outcomes: converted
// without problems says nothing, converted with problems lists them, and a device absent from
// fxDone is reported as not converted.
void noteDevice(const Run& run, const Device& device, Record::DeviceKey key) {
    Todo entry{.track = trackName(run.rec, key[0]),
               .kind = "effect",
               .what = labelOf(device),
               .preset = device.chosenPreset()};
    if (const auto* problems = findValue(run.rec.fxDone, key)) {
        if (problems->empty()) return;
        entry.problem = fmt::format("{}{} device; {}", Wording::convertedTo,
                                    RenoiseFX::words(RenoiseFX::kindOf(device)), join(*problems, "; "));
        entry.action = "Check the effect by ear.";
    } else {
        // A reason stored by the conversion is more exact than the general one, so it goes first.
        // That the device was bypassed is added either way, as its absence then changes nothing in
        // the sound.
        const std::string* refusal = findValue(run.rec.fxWhy, key);
        entry.problem = (refusal ? *refusal : whyNotConverted(device)) + (device.active ? "" : "; it was bypassed");
        entry.action = Todo::actions("effect");
    }
    addTodo(run, std::move(entry));
}

void noteTrack(const Run& run, int index) {
    const SongTrack& track = run.song.tracks[index];
    for (int position = 0; position < std::ssize(track.devices); ++position) {
        const Device& device = track.devices[position];
        // Sends are left out here, and so is the mixer at position 0. A mixer at a later position
        // is still reported.
        if (!device.isSend() && !(position == 0 && device.isMixer())) noteDevice(run, device, {index, position});
    }
    const std::string name = trackName(run.rec, index);
    if (track.delayMs != 0) {
        addTodo(run, {name, "track", "delay",
                      fmt::format("Renoise delayed this track by {:g} ms; not carried", track.delayMs),
                      "Shift the track's regions by that much if the timing matters."});
    }
    // The small threshold keeps a rounding remainder near 0 from being told as a setting.
    if (const Device* mixer = track.mixer(); mixer && std::abs(mixer->surround) > 1e-9) {
        addTodo(run, {name, "track", "surround (width)", "the mixer's surround setting is not carried"});
    }
    if (track.routing >= 1) {
        addTodo(run, {name, "track", "output", "Renoise sent this track to a hardware output; it goes to the master"});
    }
}

// By track.
std::map<int, int> uncarriedEnvelopes(const Song& song, const Record& rec) {
    // Counts envelopes, not parameters: one parameter automated in three patterns counts 3. Tracks
    // with nothing lost get no entry, so the caller never tells of zero envelopes.
    std::map<int, int> counts;
    for (const Pattern& pattern : song.patterns) {
        // A pattern may have more or fewer tracks than the song; the smaller number keeps both
        // indexes valid.
        for (int track = 0; track < std::min(std::ssize(pattern.tracks), std::ssize(song.tracks)); ++track) {
            for (const Envelope& envelope : pattern.tracks[track].envs) {
                // Envelopes of the mixer volume are not counted here, because noteEnvelopes tells
                // of the lost ones from mixerEnvLost, with a reason of their own.
                const bool isVolume = envelope.dev == Envelope::mixerDevice && envelope.param == Envelope::mixerVolume;
                if (!isVolume && !rec.parDone.contains({track, envelope.dev, envelope.param})) ++counts[track];
            }
        }
    }
    return counts;
}

void noteEnvelopes(const Run& run) {
    for (const auto& [track, count] : uncarriedEnvelopes(run.song, run.rec)) {
        addTodo(run, {trackName(run.rec, track), "track", Wording::automationWhat,
                      fmt::format("{} not carried (on devices or parameters that are not converted; {})",
                                  counted(count, "pattern automation envelope"), Wording::carriedEnvelopes),
                      Wording::drawAgain});
    }
    for (const auto& [track, count] : run.rec.mixerEnvLost) {
        addTodo(run,
                {trackName(run.rec, track), "track", "volume automation",
                 counted(count, "pattern envelope") +
                     " on the mixer volume not carried: the track's volume lane holds its volume-column chops / gate",
                 Wording::drawVolumeAgain});
    }
}

// When the instrument's looped samples have faded out. Empty when none does.
std::string fadeEnds(const Instrument& instrument) {
    // The set sorts the times and merges equal ones. One time of 0.5 s gives "500 ms"; 0.5 s and
    // 1.2 s give "500 ... 1200 ms". One-shot samples do not count.
    std::set<double> seconds;
    for (const SampleInfo& sample : instrument.samples) {
        if (const auto end = instrument.volEndOf(sample); end && !sample.isOneShot()) seconds.insert(*end);
    }
    if (seconds.empty()) return "";
    const std::string last = fmt::format("{:.0f} ms", *seconds.rbegin() * 1000);
    return seconds.size() == 1 ? last : fmt::format("{:.0f} ... {}", *seconds.begin() * 1000, last);
}

void noteInstrument(const Run& run, int index, const std::string& track) {
    const Song& song = run.song;
    const Instrument& instrument = song.instruments[index];
    const auto note = [&](std::string problem, std::string action = "") {
        addTodo(run, {track, "instrument", instrumentName(song, index), std::move(problem), std::move(action)});
    };
    constexpr const char* checkDecay = "Check the instrument's decay by ear.";

    if (!instrument.mods.empty()) {
        // A sampler that plays the samples is not at its default sound: it lacks the modulation alone.
        note(fmt::format("modulation not carried ({})", join(instrument.mods, ", ")),
             run.rec.sampled.contains(index) ? "Set up the modulation again by hand if it matters."
                                             : Todo::actions("instrument_default"));
    }
    if (const std::string ends = fadeEnds(instrument); !ends.empty()) {
        note(fmt::format("its looped samples' notes end where their volume Fader reaches silence ({} after the note "
                         "starts); the fade's curve is not carried",
                         ends),
             checkDecay);
    }
    if (const auto& env = instrument.env) {
        // The envelope's times are in beats and are told in milliseconds at the song's tempo: a
        // hold of 2 beats at 0.5 s per beat reads 1000 ms.
        note(fmt::format("volume envelope approximated: full level {:.0f} ms, then a fade over {:.0f} ms at {:g} BPM "
                         "(the curve's shape, later tempo changes and its release are not carried)",
                         env->hold * song.secondsPerBeat() * 1000, env->fall * song.secondsPerBeat() * 1000, song.bpm),
             checkDecay);
    }
    if (instrument.chains > 0) {
        note(fmt::format("its {} {} not carried", counted(instrument.chains, "sample effect chain"),
                         agreeing(instrument.chains, "is", "are")),
             Todo::actions("effect"));
    }
    if (std::ranges::any_of(instrument.samples, &SampleInfo::beatsync))
        note("beat-synced samples play at their own speed");
    if (!instrument.overlap.empty() && instrument.overlap != playAllZones) {
        note(fmt::format("the key zone mode {} plays all zones", instrument.overlap));
    }
}

void noteInstruments(const Run& run) {
    std::map<int, std::string> firstTracks;
    // emplace keeps the first track found for an instrument, so one that plays on several tracks
    // is reported once, under that track. Instruments without an entry in byKey are not reported.
    for (const auto& [voice, track] : run.rec.byKey) firstTracks.emplace(voice.inst, track->name);
    for (const auto& [instrument, track] : firstTracks) noteInstrument(run, instrument, track);
}

void noteSong(const Run& run) {
    const Song& song = run.song;
    Project& project = run.project;
    if (song.shuffle)
        addTodo(run, {"", "project", "groove", "Renoise's shuffle was on: the swing is not in the notes"});
    if (song.pitchCompat)
        project.warnings.push_back("the song uses Renoise's old pitch-effect mode (not converted either way)");
    if (song.speed) {
        addTodo(run, {"", "project", "timing",
                      "the song uses Renoise's old Speed timing (a Renoise 1.x song or Renoise's own module import): "
                      "line times follow Renoise's measured Speed laws; the delay column and line-synced device times "
                      "are read as in the newer LPB timing (not measured)",
                      "Listen for timing next to the original."});
    }
    if (run.rec.clamped > 0) {
        project.warnings.push_back(
            fmt::format("{} above G-9, the top MIDI key, played at G-9", counted(run.rec.clamped, "note")));
    }
    // Comments of nothing but blank lines count as none. Otherwise the number told includes the
    // blank lines too.
    if (!trimmed(join(song.comments, "")).empty()) {
        // The target says where they are kept, when it keeps the record.
        project.loseKept(fmt::format("the song comments ({})", counted(std::ssize(song.comments), "line")), "renoise");
    }
}

}  // namespace

void addTodos(const Run& run) {
    for (int track = 0; track < std::ssize(run.song.tracks); ++track) noteTrack(run, track);
    noteEnvelopes(run);
    addRecordNotes(run);
    noteInstruments(run);
    noteSong(run);
}

}  // namespace trell::Tracker
