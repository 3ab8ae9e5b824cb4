/*
 * Turns the losses of one set write into warnings on the song. The stages that write the set raise
 * the public counters and pass tempi through `heldTempo`, which both clamps and remembers; nothing
 * reaches the song until `say` is called. It therefore has to run after the last stage that
 * counts, and a second call would add the warnings again, since it clears nothing. Tempi come
 * first, then devices, then automation lanes, and a count of zero adds no warning.
 */
#include "formats/live/write/SetLosses.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/LiveCatalogue.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

// The tempo is remembered under the value the song asked for, so one that occurs at many points of
// the song counts once.
double SetLosses::heldTempo(double bpm) {
    const double held = std::clamp(bpm, slowestTempo, fastestTempo);
    // An exact comparison is enough here, because clamp returns a value within the range
    // unchanged.
    if (held != bpm) heldTempi_.emplace(bpm, held);
    return held;
}

void SetLosses::sayTempi(Project& song) const {
    if (heldTempi_.empty()) return;
    std::vector<std::string> changes;
    // The map runs from the slowest tempo to the fastest, whatever order they were met in. The
    // format keeps six significant digits, so 1000.0 reads as "1000".
    for (const auto& [bpm, held] : heldTempi_) changes.push_back(fmt::format("{:g} to {:g}", bpm, held));
    song.warnings.push_back(fmt::format("{} outside Live's {:g} to {:g} bpm held at the nearest: {}",
                                        counted(std::ssize(heldTempi_), "tempo"), slowestTempo, fastestTempo,
                                        join(changes, ", ")));
}

// Each kind of loss gets its own sentence, because the remedy differs: an absent preset is named
// by its path, while a plug-in is explained by what Live can hold.
void SetLosses::sayDevices(Project& song) const {
    auto say = [&song](int count, const std::string& what, const std::string& text) {
        if (count > 0) song.warnings.push_back(fmt::format("{} {}", counted(count, what), text));
    };
    if (unwrittenDevices > 0) {
        song.warnings.push_back(fmt::format(
            "{} {} not written (Live gets Audio Unit and VST3 instruments and effects only; native devices of other "
            "apps, VST2 / CLAP, VST3s not installed and MIDI effects are left out)",
            unwrittenDevices, agreeing(unwrittenDevices, "plug-in/device", "plug-ins/devices")));
    }
    // One warning for each device class, in alphabetical order of the class. A class without an
    // entry in the preset table is still reported, only with no path after the folder.
    for (const auto& [deviceClass, count] : unwrittenStocks) {
        const auto preset = lookUp(StockFX::livePresets, deviceClass);
        say(count, deviceClass + " device",
            fmt::format("not written: Live's preset (App-Resources/{}) was not found", preset.value_or("")));
    }
    say(unwrittenEqs, "equalizer",
        fmt::format("not written: Live's default EQ Eight preset (App-Resources/{}) was not found", eq8Preset));
    say(unwrittenSamplers, "sampler",
        fmt::format("not written: Live's default Simpler preset (App-Resources/{}) was not found", simplerPreset));
    if (!tracksWithoutInstrument.empty()) {
        const size_t n = tracksWithoutInstrument.size();
        std::string names;
        // At most eight tracks are named, so a large set keeps a readable warning: with 10 such
        // tracks, eight names are followed by "(2 more)". With exactly 8, all are named and
        // nothing is added.
        for (size_t i = 0; i < std::min<size_t>(n, 8); ++i) names += (i ? ", " : "") + tracksWithoutInstrument[i];
        if (n > 8) names += fmt::format(", … ({} more)", n - 8);
        song.warnings.push_back(fmt::format("{} {} no instrument in Live ({} not an Audio Unit or installed VST3): {}",
                                            counted(n, "MIDI track"), agreeing(n, "has", "have"),
                                            agreeing(n, "its own is", "theirs is"), names));
    }
}

void SetLosses::sayLanes(Project& song) const {
    auto say = [&song](int count, std::string_view what, std::string_view text) {
        if (count > 0) song.warnings.push_back(fmt::format("{} {}", counted(count, what), text));
    };
    say(lanesOfUnwrittenDevices, "automation lane",
        fmt::format("on plug-in/device parameters not written ({} device is not in the Live set)",
                    agreeing(lanesOfUnwrittenDevices, "its", "their")));
    say(trackMidiLanes, "track-level MIDI controller lane",
        fmt::format("not written (Live has MIDI controller envelopes only inside MIDI clips, and {} track has none)",
                    agreeing(trackMidiLanes, "its", "their")));
    // Built by hand rather than through `say`, as its second half appears only when some of these
    // lanes also change outside every clip. That count is a part of the split lanes, so it is
    // looked at only inside this branch.
    if (trackMidiLanesSplit > 0) {
        std::string line =
            fmt::format("{} written as clip envelopes, one per MIDI clip (Live has them only inside clips)",
                        counted(trackMidiLanesSplit, "track-level MIDI controller lane"));
        if (trackMidiChangesOutside > 0)
            line += fmt::format(
                "; {} of them {} outside every clip, which is not written (each clip starts at the lane's value "
                "at its start)",
                trackMidiChangesOutside, agreeing(trackMidiChangesOutside, "changes", "change"));
        song.warnings.push_back(line);
    }
    say(shadowedClipParts, "clip part",
        "of track-level MIDI lanes not written (the clip has its own lane for that controller)");
    // Two sources make one total. The stages have counted the MIDI clip lanes that have no target,
    // and the lanes of audio clips are counted here from the song itself, so a stage that also
    // counted those would have them reported twice. For example, 2 counted MIDI lanes and one
    // audio clip with 3 lanes give 5.
    int audioLanes = clipLanesWithoutTarget;
    for (const TrackPtr& track : song.allTracks()) {
        for (const AudioClipPtr& clip : track->audioClips) audioLanes += static_cast<int>(clip->automation.size());
        for (const auto& [scene, clip] : track->slots) {
            // Launcher slots hold either kind of clip; a slot without an audio clip is passed
            // over.
            if (clip.audio()) audioLanes += static_cast<int>(clip.audio()->automation.size());
        }
    }
    say(audioLanes, "clip automation lane", "not written (no Live clip envelope target)");
    say(clipLanesOtherChannel, "MIDI clip controller lane",
        "not written (Live clip envelopes have no MIDI channel; the lowest channel's lane of each controller is "
        "written)");
}

void SetLosses::say(Project& song, bool standInTemplate, bool standInPresets) const {
    sayTempi(song);
    sayDevices(song);
    sayLanes(song);
    // First, so that no list of warnings cut short leaves it out.
    if (standInTemplate || standInPresets)
        song.warnings.insert(
            song.warnings.begin(),
            standInTemplate
                ? "written on the converter's stand-in for Live's own files, because Ableton Live 12 is not installed: "
                  "the set has not been opened in Live, so open it there and check it; installing Live 12 and "
                  "converting again gives a set built on Live's own default set and presets"
                : "devices written from the converter's stand-in for Live's presets, which the installed Live 12 "
                  "lacks: the set has not been opened in Live, so open it there and check it; a complete Live 12 "
                  "installation gives devices built from Live's own presets");
}

}  // namespace trell::AbletonWriter
