// What a run that wrote sampler tracks as audio tells the user.

#include <fmt/core.h>

#include "base/Text.h"
#include "devices/sampler/SamplerRenderer.h"

namespace trell::SamplerAudio {

namespace {

// The unit is picked before rounding: 119.5 gives "119.5 seconds", 120 gives "2.0 minutes" and
// 7200 gives "2.0 hours".
std::string durationText(double seconds) {
    if (seconds < 120) return fmt::format("{:.1f} seconds", seconds);
    if (seconds < 7200) return fmt::format("{:.1f} minutes", seconds / 60);
    return fmt::format("{:.1f} hours", seconds / 3600);
}

}  // namespace

// Turns the counters that rendering left on the voice into messages. The counters are independent:
// each one above zero adds its own line, so a track can give up to three lines, and a track
// without failures gives none.
void Renderer::reportTrackFailures(const Voice& voice) {
    if (voice.failedWrites > 0) {
        result_.failures.push_back(
            fmt::format("sampler track '{}': {} could not be written ({}), so {} missing while the notes stay on the "
                        "muted track",
                        voice.track.name, counted(voice.failedWrites, "rendered audio file"), voice.writeError,
                        agreeing(voice.failedWrites, "its clip is", "their clips are")));
    }
    // The launcher path raises this count by one for each note whose sound has no rendered length,
    // and by all the notes of a clip whose mixed file would be too large.
    if (voice.tooLong > 0) {
        result_.failures.push_back(
            fmt::format("sampler track '{}': {} not written as audio ({} sound would be too long to render)",
                        voice.track.name, counted(voice.tooLong, "note"), agreeing(voice.tooLong, "its", "their")));
    }
    if (voice.overBudget > 0) {
        // The budget counts samples over all channels, so dividing by the channels gives frames,
        // by the rate seconds, and by 60 minutes. A budget of 576,000,000 at 2 channels and 48000
        // Hz is 100.0 minutes. The casts keep the fraction that integer division would drop.
        const double minutes = static_cast<double>(budget_) / static_cast<double>(voice.channels) / voice.rate / 60;
        result_.failures.push_back(fmt::format(
            "sampler track '{}': {} not written as audio: {} {} of rendered sound would pass the limit "
            "on all sampler audio of one conversion ({} samples, about {:.1f} minutes at this track's rate and "
            "channels); the notes stay on the muted track",
            voice.track.name, counted(voice.overBudget, "note"), agreeing(voice.overBudget, "its", "their"),
            durationText(voice.overBudgetSeconds), budget_, minutes));
    }
}

// Reads lists and counters that rendering fills, so it belongs after the last track. It appends to
// the result, so a second call would repeat the lines. What was written goes to the summary and
// what was not goes to the failures.
void Renderer::summarise() {
    auto& summary = result_.summary;
    if (!rendered_.empty()) {
        std::string line = fmt::format(
            "samplers written as audio clips on {} ({}), for DAWs without Audio Units (Bitwig): each note "
            "is a clip of the sample rendered at its pitch, velocity and envelope (overlapping notes mixed into "
            "one clip), the release as clip fade-out",
            counted(std::ssize(rendered_), "track"), join(rendered_, ", "));
        // Part of the line on rendered tracks, so these names appear here only if at least one
        // track was rendered.
        if (!allNotes_.empty()) {
            line += fmt::format(" (not rendered: {})", join({allNotes_.begin(), allNotes_.end()}, ", "));
        }
        line += "; the notes and the AUSampler stay on muted \"\u2026 (MIDI)\" tracks (extensions/sampler_audio.json)";
        summary.push_back(std::move(line));
    }
    if (launcherClips_ > 0) {
        std::string line =
            fmt::format("{} of samplers written as audio launcher {}: each one WAV of the clip's length with "
                        "its notes mixed in, looped as the clip",
                        counted(launcherClips_, "launcher clip"), agreeing(launcherClips_, "clip", "clips"));
        // slotClip counts a clip here or under playOnce_, never under both. Of 5 clips with 2 here
        // and 1 there, the other 2 last exactly as long as their MIDI clips.
        if (loopedTwice_ > 0) {
            line += fmt::format(
                "; {} with sounds running past the clip's end {} once and then {} a second pass that holds "
                "them",
                loopedTwice_, agreeing(loopedTwice_, "plays", "play"), agreeing(loopedTwice_, "loops", "loop"));
        }
        // These are clips that do not loop: their file was lengthened to the end of the last sound
        // instead of getting another pass.
        if (playOnce_ > 0) {
            line +=
                fmt::format("; {} that {} once {} until {} sounds end", playOnce_, agreeing(playOnce_, "plays", "play"),
                            agreeing(playOnce_, "lasts", "last"), agreeing(playOnce_, "its", "their"));
        }
        summary.push_back(std::move(line));
    }
    if (!renderedPads_.empty()) {
        summary.push_back(fmt::format(
            "drum pads written as audio from their drum machine's notes ({}): each pad plays the group's notes of "
            "its pad key at its play key; a choke group cuts a pad's sound at the next note of another pad in it",
            join(renderedPads_, ", ")));
    }
    auto& failures = result_.failures;
    if (!silent_.empty()) {
        failures.push_back("samplers not written as audio (no sounding note, e.g. a one-shot envelope without "
                           "length): " +
                           join(silent_, ", "));
    }
    // A sample that this run cannot map, as one longer than its address space, is not read either.
    constexpr std::string_view unreadable =
        "sample is not a PCM WAV or AIFF, is empty, holds invalid values or is too long to be held in the memory this "
        "run may use";
    // Same reason as for the next list, but here the sampler still sounds through its other zones,
    // while there the whole sampler is missing.
    if (!partlyReadable_.empty()) {
        failures.push_back(fmt::format("sampler zones not written as audio ({}; the other zones are): {}", unreadable,
                                       join(partlyReadable_, ", ")));
    }
    if (!unreadable_.empty()) {
        failures.push_back(fmt::format("samplers not written as audio ({}): {}", unreadable, join(unreadable_, ", ")));
    }
}

}  // namespace trell::SamplerAudio
