/*
 * Turns the user's options into short labels for the view and into the settings of the converter.
 * Both depend on the current values alone.
 */
#include "app/core/Options.h"

namespace trellan {

std::vector<std::string> Options::changed(DAWFormat target) const {
    using enum DAWFormat;
    const bool logicOrLive = target == logic || target == ableton;
    // Labels appear in the order of this table. For Logic with sampleChords and logicDrumTracks on
    // and the rest at their defaults, the result is "Chords to MIDI", "A track per pad".
    const std::pair<bool, const char*> labels[] = {
        {sampleChords, chordsBySound ? "Chords to MIDI (also by sound)" : "Chords to MIDI"},
        {logicOrLive && !replaceMissing, "Missing plug-ins left out"},
        {target == ableton && liveSuiteDevices, "Live Suite devices"},
        {writeTodoFile, "To Do file"},
        {target == logic && logicExsSampler, "Sampler with .exs"},
        {target == logic && logicDrumTracks, "A track per pad"},
        {target == ableton && liveDrumTracks, "A track per pad"},
        {target == dawproject && !preferVST3, "No VST3"},
        {target == dawproject && !samplerAudio, "No sampler audio"},
        {target == dawproject && !clipLanesOnTrack, "Clip CC in clips"},
    };
    std::vector<std::string> shown;
    for (const auto& [differs, text] : labels) {
        if (differs) shown.emplace_back(text);
    }
    return shown;
}

trell::ConversionOptions Options::forConverter() const {
    // Fields that are not set below keep the converter's own defaults.
    trell::ConversionOptions options;
    options.preferVST3 = preferVST3;
    options.samplerAudio = samplerAudio;
    options.clipLanesOnTrack = clipLanesOnTrack;
    options.logicSampler = logicExsSampler ? "exs" : "quick";
    options.logicDrumTracks = logicDrumTracks;
    options.liveDrumTracks = liveDrumTracks;
    options.sampleChords = sampleChords;
    // Finding chords by sound counts only while chords are sampled at all; the user's setting
    // itself stays as it was.
    options.chordsBySound = sampleChords && chordsBySound;
    options.replaceMissing = replaceMissing;
    return options;
}

}  // namespace trellan
