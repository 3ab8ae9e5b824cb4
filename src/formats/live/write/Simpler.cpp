/*
 * Writes a sampler or a sliced loop as Live's Simpler, from a copy of the Simpler in Live's
 * presets. `simpler` places the sample, copies the preset below `devices`, fills its sample parts
 * and then applies a list of settings by path. The parts come from the device that the plugin held
 * in a Live set, or else from the sampler's own sample and its zones. `simplerRex` runs a plain
 * sampler through `simpler` and then changes the result for the loop. A step that fails after the
 * copy removes it again, so an empty element returned means that nothing was added to `devices`.
 */
#include <fmt/format.h>

#include <cmath>

#include "audio/AudioIO.h"
#include "audio/Rex2.h"
#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "files/Safety.h"
#include "formats/live/format/Elements.h"
#include "formats/live/write/Clips.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/LiveDevices.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/Parameters.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::AbletonWriter {
namespace {

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int64_t rounded(double value) { return clampToInteger<int64_t>(roundHalfEven(value)); }

// The frames that a region of fractions covers: the whole file when it covers nothing.
std::pair<int64_t, int64_t> region(double start, double end, int64_t frames) {
    // The end is exclusive and is at least one past the start, which later divisions rely on. Of
    // 1000 frames, 0.25 to 0.5 gives 250 to 500, and 0.5 to 0.5 gives 0 to 1000. A file of no
    // frames counts as one frame and gives 0 to 1.
    const int64_t frames1 = std::max<int64_t>(frames, 1);
    int64_t first =
        std::clamp<int64_t>(rounded(start * static_cast<double>(frames1)), 0, std::max<int64_t>(frames - 1, 0));
    int64_t last = std::clamp<int64_t>(rounded(end * static_cast<double>(frames1)), 1, frames1);
    if (first >= last) return {0, frames1};
    return {first, last};
}

// The Simpler elements the sampler's settings go into.
struct SimplerParts {
    XmlElement device, modulators, volumeAndPan, envelope;
};

// The played region of the sample, in frames, and the sample's length.
struct SampleSpan {
    // `end` is exclusive and greater than `first`; `frames` is at least 1.
    int64_t first, end, frames;
};

using SimplerSetting = std::pair<XmlElement, std::pair<std::string_view, Val>>;

// Each setting of a Simpler playing the sampler, by path below its element: loop, pitch, level, envelope, voices.
std::vector<SimplerSetting> simplerSettings(const SimplerParts& at, const Sampler& sampler, bool enabled,
                                            SampleSpan span, int64_t t) {
    // The loop start is a fraction of the whole file, but the loop length is one of the played
    // region, and the loop runs to the region's end. With 1000 frames and a region of 200 to 800,
    // a loop start of 0.5 is frame 500 and gives a length of 300 / 600 = 0.5. A start of 0.1 is
    // frame 100, outside the region, so the loop begins at 200 and its length is 1.
    int64_t b = rounded(sampler.loopStart * static_cast<double>(span.frames));
    if (!(span.first <= b && b < span.end)) b = span.first;
    const double loopLength =
        std::clamp(static_cast<double>(span.end - b) / static_cast<double>(span.end - span.first), 0.0, 1.0);
    // Decibels taken off the volume, more of them the more velocity drives it: a `velVolume` of
    // 0.5 takes off 0.5 * 0.4 * 57 = 11.4. A negative `velVolume` means that none is given, and
    // the fixed amount applies.
    const double d = sampler.velVolume >= 0 ? std::min(sampler.velVolume, 1.0) * 0.4 * 57 : 7.98;
    const bool gated = sampler.gated;
    // A sound that is not gated plays out however long the key is held: its hold becomes part of
    // the decay, its sustain drops to the floor, and its release is as long as its decay. With a
    // hold of 0.5 s and a decay of 0.3 s, both times are written as 800 ms.
    const double decay = gated ? sampler.decay : sampler.hold + sampler.decay;
    const double sustain = gated ? sampler.sustain : 0;
    const double release = gated ? sampler.release : sampler.hold + sampler.decay;
    // The caller passes the whole semitones as `t`, which is 0 when the root key has taken them
    // over. What is left of the tuning goes into `TransposeFine` in cents with two decimals: a
    // tuning of 2.37 leaves 37, and one of 3.5 rounds to 4 and leaves -50.
    std::vector<SimplerSetting> values = {
        {at.device, {"On/Manual", enabled}},
        {at.modulators, {"SampleStart/Manual", 0}},
        {at.modulators, {"SampleLength/Manual", 1}},
        {at.modulators, {"LoopOn/Manual", sampler.loop}},
        {at.modulators, {"LoopLength/Manual", loopLength}},
        {at.device, {"Player/Reverse/Manual", sampler.reverse}},
        {at.device, {"Player/Snap/Manual", false}},
        {at.device, {"Filter/IsOn/Manual", false}},
        {at.device, {"Pitch/TransposeKey/Manual", t}},
        {at.device,
         {"Pitch/TransposeFine/Manual", roundHalfEven((sampler.tune - roundHalfEven(sampler.tune)) * 100 * 100) / 100}},
        {at.volumeAndPan, {"Volume/Manual", std::clamp(sampler.volume - d, -36.0, 36.0)}},
        {at.volumeAndPan, {"Panorama/Manual", std::clamp(sampler.pan, -1.0, 1.0)}},
    };
    // Without a given amount, the preset's own velocity scale stays.
    if (sampler.velVolume >= 0)
        values.push_back({at.volumeAndPan, {"VolumeVelScale/Manual", std::min(sampler.velVolume, 1.0)}});
    // The sampler's times are in seconds and the envelope's in milliseconds; each is held within
    // the limits given here, so an attack of 0 becomes 0.1 ms.
    values.push_back({at.envelope, {"AttackTime/Manual", std::clamp(sampler.attack * 1000, 0.1, 20000.0)}});
    values.push_back({at.envelope, {"DecayTime/Manual", std::clamp(decay * 1000, 1.0, 60000.0)}});
    values.push_back({at.envelope, {"SustainLevel/Manual", std::clamp(sustain, faderFloor, 1.0)}});
    values.push_back({at.envelope, {"ReleaseTime/Manual", std::clamp(release * 1000, 1.0, 60000.0)}});
    // The slope is changed only when a hold was folded into the decay; otherwise the preset's
    // slope stays.
    if (!gated && sampler.hold > 0) values.push_back({at.envelope, {"DecaySlope/Manual", -1}});
    values.push_back({at.device, {"Globals/PlaybackMode", 0}});
    // The voices and the bend range are touched only when the sampler asks for it, and otherwise
    // stay as in the preset.
    if (sampler.mono) values.push_back({at.device, {"Globals/NumVoices", 0}});
    if (sampler.bendRange)
        values.push_back({at.device, {"Globals/PitchBendRange", std::clamp(*sampler.bendRange, 0, 48)}});
    return values;
}

// An unwarped sample's warp settings: two markers, at its start and end, at 120 bpm.
void warpProperties(XmlElement part, int64_t frames, int64_t rate) {
    const XmlElement warp = add(part, "SampleWarpProperties");
    const XmlElement markers = add(warp, "WarpMarkers");
    // A rate of 0 counts as 1, so the division holds. At 120 bpm a second is two beats: 88200
    // frames at 44100 Hz are 2 s, and the second marker stands at beat 4.
    const double seconds = static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(rate, 1));
    add(markers, "WarpMarker", std::nullopt, {{"Id", "0"}, {"SecTime", "0"}, {"BeatTime", "0"}});
    add(markers, "WarpMarker", std::nullopt, {{"Id", "1"}, {"SecTime", num(seconds)}, {"BeatTime", num(2 * seconds)}});
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int>>{{"WarpMode", 0},
                                                                                        {"GranularityTones", 30},
                                                                                        {"GranularityTexture", 65},
                                                                                        {"FluctuationTexture", 25},
                                                                                        {"ComplexProFormants", 100},
                                                                                        {"ComplexProEnvelope", 128},
                                                                                        {"TransientResolution", 6},
                                                                                        {"TransientLoopMode", 2},
                                                                                        {"TransientEnvelope", 100}})
        add(warp, name, value);
    add(warp, "IsWarped", false);
    const XmlElement onsets = add(warp, "Onsets");
    add(onsets, "UserOnsets");
    add(onsets, "HasUserOnsets", false);
    timeSignature(warp);
    grid(warp, "BeatGrid", true);
}

// Adds one sample part that plays `first` up to but not including `end`. `ranges` holds the lowest
// and highest key, then the lowest and highest velocity. `detune` is in cents and `vol` is a
// linear gain, so 0 and 1 leave the sample as it is.
XmlElement samplePart(XmlElement parent, const Sample& sample, int root, int64_t first, int64_t end,
                      std::array<int, 4> ranges, int id, const Val& detune, const Val& vol, const Val& pan) {
    const int64_t frames1 = std::max<int64_t>(sample.frames, 1);
    const XmlElement part = add(parent, "MultiSamplePart", std::nullopt,
                                {{"Id", std::to_string(id)},
                                 {"InitUpdateAreSlicesFromOnsetsEditableAfterRead", "false"},
                                 {"HasImportedSlicePoints", "false"},
                                 {"NeedsAnalysisData", "true"}});
    add(part, "LomId", 0);
    add(part, "Name", Path(sample.rel).stem().string());
    add(part, "Selection", true);
    add(part, "IsActive", true);
    add(part, "Solo", false);
    // The crossfade limits equal the range's own, so nothing fades at its edges.
    auto range = [&](const char* name, int low, int high) {
        const XmlElement element = add(part, name);
        add(element, "Min", low);
        add(element, "Max", high);
        add(element, "CrossfadeMin", low);
        add(element, "CrossfadeMax", high);
    };
    range("KeyRange", ranges[0], ranges[1]);
    range("VelocityRange", ranges[2], ranges[3]);
    range("SelectorRange", 0, 127);
    add(part, "RootKey", root);
    add(part, "Detune", detune);
    add(part, "TuneScale", 100);
    add(part, "Panorama", pan);
    add(part, "Volume", vol);
    add(part, "Link", false);
    add(part, "SampleStart", first);
    // Live's end is the last frame played, so a region of 0 to 1000 is written as 0 and 999.
    add(part, "SampleEnd", end - 1);
    // Both loops span the whole region; the sampler's own loop is set on the device by
    // `simplerSettings`.
    for (const auto& [name, mode] : {std::pair("SustainLoop", 0), std::pair("ReleaseLoop", 3)}) {
        const XmlElement loop = add(part, name);
        add(loop, "Start", first);
        add(loop, "End", end - 1);
        add(loop, "Mode", mode);
        add(loop, "Crossfade", 0);
        add(loop, "Detune", 0);
    }
    const XmlElement ref = sampleRef(part, sample, frames1);
    add(ref, "SamplesToAutoWarp", 1);
    add(part, "SlicingThreshold", 100);
    add(part, "SlicingBeatGrid", 4);
    add(part, "SlicingRegions", 8);
    add(part, "SlicingStyle", 0);
    warpProperties(part, frames1, sample.rate);
    for (const char* name :
         {"InitialSlicePointsFromOnsets", "SlicePoints", "ManualSlicePoints", "BeatSlicePoints", "RegionSlicePoints"})
        add(part, name);
    add(part, "UseDynamicBeatSlices", true);
    add(part, "UseDynamicRegionSlices", true);
    add(part, "AreSlicesFromOnsetsEditable", false);
    return part;
}

}  // namespace

// Each zone is relative to its main zone; a zone whose sample cannot be placed is left out with a note.
void DeviceWriter::zoneParts(XmlElement parts, const Sampler& sampler, int root, const Plugin& plugin,
                             const std::string& where, SetShared& set) {
    // `k` also counts the zones left out, so the notes and the part ids give a zone's place in the
    // sampler. The main part has id 0 and the zones start at 1.
    int k = 0;
    for (const SampleZonePtr& zone : sampler.zones) {
        ++k;
        Sample zoneSample;
        try {
            zoneSample = set.samples.place(zone->file);
        } catch (const WriteFailure&) {
            // A `WriteFailure` ends the whole write, while other failures cost only this zone.
            throw;
        } catch (const std::exception& error) {
            deviceNote(set.song, plugin, where,
                       fmt::format("sample zone {} ({}) left out: its sample could not be placed in the set ({})", k,
                                   zone->file.filename().string(), error.what()));
            continue;
        }
        const auto [zoneFirst, zoneEnd] = region(zone->start, zone->end, zoneSample.frames);
        // A part keeps its tuning within half a semitone of its root key: the whole semitones move the root key.
        const double tune = zone->tune - sampler.tune;
        const int64_t semitones = std::clamp<int64_t>(rounded(tune), -256, 256);
        // A lower root key plays the sample higher, so semitones of tuning are subtracted. With
        // both the main root and the sampler's root key at 60, a zone with root key 72 and a
        // relative tuning of 2.3 gets root key 70 and a detune of 30 cents. A wanted key of 130 is
        // held at 127, and the note says 3 semitones off.
        const int wanted = root + zone->rootKey - sampler.rootKey - static_cast<int>(semitones);
        const int zoneRoot = std::clamp(wanted, 0, 127);
        if (zoneRoot != wanted)
            deviceNote(set.song, plugin, where,
                       fmt::format("sample zone {} ({}) plays {} semitones off: its tuning takes its root key past "
                                   "Live's keys",
                                   k, zone->file.filename().string(), std::abs(wanted - zoneRoot)));
        const double detune = roundHalfEven((tune - static_cast<double>(semitones)) * 100 * 10000) / 10000;
        // The sampler's volume and pan are already on the device, so the part takes only the
        // difference: a zone at -6 dB in a sampler at 0 dB gets a gain of about 0.5.
        const double vol = gainFromDB(zone->volume - sampler.volume);
        const double pan = std::clamp(zone->pan - sampler.pan, -1.0, 1.0);
        samplePart(parts, zoneSample, zoneRoot, zoneFirst, zoneEnd,
                   {zone->keyLo, zone->keyHi, zone->velLo, zone->velHi}, k, detune, vol, pan);
    }
}

// Writes the parts of the Simpler that the plugin was read from. True when at least one part was
// written; on false no part has been added, and the caller writes the sampler's own.
bool DeviceWriter::heldParts(XmlElement parts, const Plugin& plugin, const std::string& where, SetShared& set) {
    const XmlElement held = plugin.live ? plugin.live->device() : XmlElement();
    // This also turns away a plugin without a Live device, so `plugin.live` can be followed below.
    if (held.name() != LiveFormat::simpler) return false;
    const std::vector<XmlElement> source = held.all(LiveFormat::simplerPartsPath);
    const std::vector<Path>& samples = plugin.live->partSamples;
    // Parts and samples are paired by position, so lists of different lengths cannot be used.
    if (source.empty() || source.size() != samples.size()) return false;
    int id = 0;
    std::vector<std::string> unplaced;
    for (size_t i = 0; i < source.size(); ++i) {
        // An empty path is a sample that was not found; its part is named in the note below.
        if (samples[i].empty()) {
            unplaced.emplace_back(source[i].value("Name").value_or("?"));
            continue;
        }
        Sample sample;
        try {
            sample = set.samples.place(samples[i]);
        } catch (const WriteFailure&) {
            throw;
        } catch (const std::exception&) {
            unplaced.emplace_back(source[i].value("Name").value_or("?"));
            continue;
        }
        const int64_t frames = std::max<int64_t>(sample.frames, 1);
        // The part begins with neutral values, the whole sample on all keys, before
        // `carryLivePart` gets the held part. `id` advances only for parts that are written, so
        // the ids have no gaps.
        const XmlElement part = samplePart(parts, sample, 60, 0, frames, {0, 127, 1, 127}, id++, 0, 1, 0);
        carryLivePart(part, source[i], plugin.live->currentSchema, set.ids);
    }
    // When no part could be placed there is no note, since the caller then falls back on the
    // sampler's sample.
    if (!unplaced.empty() && id > 0)
        deviceNote(set.song, plugin, where,
                   fmt::format("{} left out, {} sample not found or not placed in the set: {}",
                               counted(std::ssize(unplaced), "sample part"),
                               agreeing(std::ssize(unplaced), "its", "their"), join(unplaced, ", ")));
    return id > 0;
}

XmlElement DeviceWriter::simpler(XmlElement devices, int id, const Sampler& sampler, const Plugin& plugin,
                                 const std::string& where, std::string& cause, SetShared& set) {
    // An empty element returned with `cause` still empty means that the presets hold no Simpler.
    cause.clear();
    const XmlElement prototype = presets_.simpler();
    if (!prototype) return {};
    Sample placed;
    try {
        // The sample is placed before the preset is copied, so a failure here has nothing to
        // remove.
        placed = set.samples.place(sampler.file);
    } catch (const WriteFailure&) {
        throw;
    } catch (const std::exception& error) {
        cause = fmt::format("its sample could not be placed in the set ({})", error.what());
        return {};
    }
    const XmlElement device = devices.appendCopy(prototype);
    // From here on the copy stands in the set, so each way out without a device goes through this.
    auto giveUp = [&](std::string why) {
        cause = std::move(why);
        device.remove();
        return XmlElement();
    };
    device.removeAttributes();
    device.setAttr("Id", std::to_string(id));
    const XmlElement lastPreset = device.child("LastPresetRef");
    const XmlElement parts = device.child("Player/MultiSampleMap/SampleParts");
    const XmlElement modulators = device.child("Player/LoopModulators");
    const XmlElement volumeAndPan = device.child("VolumeAndPan");
    const XmlElement envelope = volumeAndPan.child("Envelope");
    if (!lastPreset || !parts || !modulators || !volumeAndPan || !envelope)
        return giveUp("Live's Simpler preset lacks an element that the sampler needs");
    // Emptied down to a bare `Value`, so the copy refers to no preset.
    lastPreset.removeChildren();
    lastPreset.append("Value");

    const auto [first, end] = region(sampler.start, sampler.end, placed.frames);
    int64_t t = rounded(sampler.tune);
    int root = std::clamp(sampler.rootKey, 0, 127);
    // Transposition reaches 48 semitones either way. Beyond that the root key takes all the whole
    // semitones: a tuning of 50 with root key 60 gives root key 10 and no transposition. The zones
    // are then placed from this moved root.
    if (t > 48 || t < -48) {
        root = static_cast<int>(std::clamp<int64_t>(root - t, 0, 127));
        t = 0;
    }
    // A Simpler read from a set plays its parts as the set held them; the device's own settings follow them.
    if (!heldParts(parts, plugin, where, set)) {
        // The main part is neutral, with no detune, a gain of 1 and the pan in the middle, because
        // the sampler's own values go onto the device and the zones are relative to them.
        samplePart(parts, placed, root, first, end, {sampler.keyLo, sampler.keyHi, sampler.velLo, sampler.velHi}, 0, 0,
                   1, 0);
        zoneParts(parts, sampler, root, plugin, where, set);
    }

    const auto values = simplerSettings({device, modulators, volumeAndPan, envelope}, sampler, plugin.enabled,
                                        {first, end, std::max<int64_t>(placed.frames, 1)}, t);
    // A path that the preset lacks gives up the whole device, so none is left half set.
    for (const auto& [element, setting] : values) {
        if (!trySet(element, setting.first, setting.second))
            return giveUp(fmt::format("Live's Simpler preset has no {}", setting.first));
    }
    // Done once all parts are in, so that their ids are renewed together with those copied from
    // the preset.
    set.ids.renew(device);
    return device;
}

XmlElement DeviceWriter::simplerRex(XmlElement devices, int id, const RexLoop& loop, const Plugin& plugin,
                                    const std::string& where, std::string& cause, SetShared& set) {
    cause.clear();
    if (!loop.file) {
        cause = "the loop's file was not found";
        return {};
    }
    Sampler sampler(*loop.file);
    // Together with a tuning of its own set below, this root key gives the device its pitch; the
    // loop's transposition does not pass through the sampler.
    sampler.rootKey = 60;
    const XmlElement device = simpler(devices, id, sampler, plugin, where, cause, set);
    // `cause` already holds the reason given by `simpler`.
    if (!device) return {};
    auto giveUp = [&](std::string why) {
        cause = std::move(why);
        device.remove();
        return XmlElement();
    };
    const XmlElement part = device.child("Player/MultiSampleMap/SampleParts/MultiSamplePart");
    if (!part) return giveUp("Live's Simpler preset holds no sample part");
    part.setAttr("HasImportedSlicePoints", "true");
    if (const std::optional<Rex2::Info> info = Rex2::readFile(*loop.file)) {
        const double beats = info->lengthBeats();
        const auto markers = part.child("SampleWarpProperties/WarpMarkers").kids();
        // Replaces the 120 bpm assumed by `warpProperties` with the loop's real length: a loop of
        // 2 s had its second marker at beat 4, and one of 3 beats now has it at 3, which is 90
        // bpm. When the file gives no length, the assumed one stays.
        if (beats > 0 && markers.size() >= 2) markers[1].setAttr("BeatTime", num(beats));
    }
    // Overrides what `simplerSettings` wrote, so it has to come after `simpler`. The transposition
    // is held at 48 semitones either way and does not move the root key.
    if (!trySet(device, "Globals/PlaybackMode", 2) ||
        !trySet(device, "Pitch/TransposeKey/Manual", std::clamp(loop.transpose, -48, 48)))
        return giveUp("Live's Simpler preset lacks its playback mode or transposition");
    // A loop that was found by "live" keeps the level computed by `simplerSettings`.
    if (loop.foundBy != "live" && device.child("VolumeAndPan")) {
        if (!trySet(device, "VolumeAndPan/Volume/Manual", -0.95)) return giveUp("Live's Simpler preset has no volume");
    }
    return device;
}

}  // namespace trell::AbletonWriter
