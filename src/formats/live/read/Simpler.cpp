/*
 * Turns the XML of a Simpler into a REX loop, when it slices such a file at the file's own slices,
 * or into a sampler with a zone for each sample part it plays. Both ways start from the playback
 * mode: simplerRex goes on only for slicing and simplerSampler refuses it, so no Simpler gives
 * both. For a sampler, the parts at the Sample Selector become zones through simplerPart, the
 * first zone becomes the sampler's own, and the velocity and envelope settings are laid over the
 * result. What the sampler has no place for is named in one warning. No state is kept between
 * calls; files are found through the caller's Resolve.
 */
#include "formats/live/read/Simpler.h"

#include <fmt/core.h>

#include <cmath>

#include "audio/AudioIO.h"
#include "audio/Rex2.h"
#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/live/read/Values.h"
#include "model/LiveTaper.h"

namespace trell::AbletonReader {
namespace {

// The numbers are those that `Globals/PlaybackMode` stores, so they must not be renumbered.
enum class Mode { classic = 0, oneShot = 1, slicing = 2 };

// A missing or unreadable mode reads as 0, classic. Numbers above 2 become 3, which equals none of
// the enumerators; the code below compares only with oneShot and slicing, so 3 is read the way
// classic is.
Mode modeOf(XmlElement simpler) {
    return static_cast<Mode>(std::clamp(wholeOr(numberOf(simpler.value("Globals/PlaybackMode")), 0), 0, 3));
}

// A plain setting: the element's own `Value`.
double plainNumber(XmlElement element, std::string_view path, double fallback) {
    return numberOf(element.value(path)).value_or(fallback);
}

// An automatable setting, whose value lies in a child of the element and not in its own `Value`;
// use plainNumber for the other kind. A missing element or a value that is no number gives the
// fallback.
double parameter(XmlElement element, std::string_view path, double fallback) {
    return numberOf(paramValue(element.child(path))).value_or(fallback);
}

bool switchedOn(XmlElement element, std::string_view path) { return isTrue(paramValue(element.child(path))); }

// A missing setting counts as zero, so an absent amount never reports a feature.
bool nonZero(XmlElement element, std::string_view path) {
    const auto value = numberOf(paramValue(element.child(path)));
    return value && *value != 0;
}

// An envelope time in seconds; at or below the threshold in milliseconds it is none.
double seconds(XmlElement envelope, std::string_view name, double thresholdMs) {
    const double ms = parameter(envelope, name, 0);
    return ms > thresholdMs ? ms / 1000 : 0;
}

// The level that full velocity adds to a note, at full velocity scaling.
constexpr double velocityRangeDB = 0.4 * 57;

// Names what the Simpler does to the sound that the sampler will not do, for a single warning. A
// feature is named only when it is switched on and also has an effect, so that untouched defaults
// raise no warning. `parts` are the selected ones: warping or loops in parts that were left out
// are not reported.
std::vector<std::string> unheardFeatures(XmlElement simpler, const std::vector<XmlElement>& parts) {
    std::vector<std::string> features;
    const XmlElement filter = simpler.child("Filter/Slot/Value/SimplerFilter");
    if (switchedOn(simpler, "Filter/IsOn") && filter) {
        const int type = wholeOr(numberOf(paramValue(filter.child("Type"))), 0);
        const auto frequency = numberOf(paramValue(filter.child("Freq")));
        // A filter of type 0 that is open to 21999 or above is taken to change nothing; a missing
        // frequency counts as open. Type 0 at 5000 is named, and so is any other type at whatever
        // frequency.
        if (type != 0 || (frequency && *frequency < 21999)) features.emplace_back("filter");
    }
    if (switchedOn(simpler, "Lfo/IsOn") &&
        (nonZero(simpler, "VolumeAndPan/VolumeLfoAmount") || nonZero(simpler, "VolumeAndPan/PanoramaLfoAmount") ||
         nonZero(simpler, "Pitch/PitchLfoAmount") || nonZero(filter, "ModByLfo")))
        features.emplace_back("LFO");
    if (switchedOn(simpler, "Pitch/Envelope/IsOn") &&
        nonZero(simpler, "Pitch/Envelope/Slot/Value/SimplerPitchEnvelope/Amount"))
        features.emplace_back("pitch envelope");
    if (std::ranges::any_of(parts,
                            [](XmlElement part) { return part.value("SampleWarpProperties/IsWarped") == "true"; }))
        features.emplace_back("warping");
    // A part loops by itself, between points of its own, where its sustain loop has a mode other than 0 (off).
    const auto looping = std::ranges::count_if(
        parts, [](XmlElement part) { return wholeOr(numberOf(part.value("SustainLoop/Mode")), 0) != 0; });
    if (looping > 0) features.push_back(fmt::format("the loops of {}", counted(looping, "sample part")));
    return features;
}

// The one-shot mode has an envelope element of its own with fades, and the other modes one with
// attack, decay, sustain and release. The thresholds differ: fades and attack vanish at 0.1 ms,
// decay and release already at 1 ms.
void readEnvelope(Sampler& sampler, XmlElement simpler, Mode mode) {
    const XmlElement volume = simpler.child("VolumeAndPan");
    if (mode == Mode::oneShot) {
        const XmlElement envelope = volume.child("OneShotEnvelope");
        sampler.attack = seconds(envelope, "FadeInTime", 0.1);
        sampler.release = seconds(envelope, "FadeOutTime", 0.1);
        // With SustainMode 1 the level holds at full after the fade-in. Any other value, or none,
        // gives an ungated sampler whose level falls towards 0 over 60 seconds.
        if (wholeNumber(numberOf(paramValue(envelope.child("SustainMode")))) == 1) {
            sampler.decay = 0;
            sampler.sustain = 1;
        } else {
            sampler.gated = false;
            sampler.decay = 60;
            sampler.sustain = 0;
        }
        return;
    }
    const XmlElement envelope = volume.child("Envelope");
    sampler.attack = seconds(envelope, "AttackTime", 0.1);
    sampler.decay = seconds(envelope, "DecayTime", 1.0);
    // Levels above 1 are cut to 1, and a level at or below the fader's floor becomes true silence
    // instead of a very quiet sustain.
    const double sustain = std::min(parameter(envelope, "SustainLevel", 1), 1.0);
    sampler.sustain = sustain <= LiveTaper::faderFloor ? 0 : sustain;  // its lowest, -70 dB
    sampler.release = seconds(envelope, "ReleaseTime", 1.0);
}

}  // namespace

std::optional<RexLoop> simplerRex(XmlElement simpler, const Resolve& resolve) {
    const std::vector<XmlElement> parts = simpler.all("Player/MultiSampleMap/SampleParts/MultiSamplePart");
    // A Simpler with several parts, or one whose slice points were not imported with the file, is
    // no plain REX loop. The exact text "true" is needed, so a missing attribute also ends here.
    if (modeOf(simpler) != Mode::slicing || parts.size() != 1 || parts[0].attr("HasImportedSlicePoints") != "true")
        return std::nullopt;
    const XmlElement fileRef = parts[0].child("SampleRef/FileRef");
    const std::optional<Path> resolved = fileRef ? resolve(fileRef) : std::nullopt;
    const Path stored(std::string(fileRef.value("Path").value_or("")));
    // The stored path stands in when the file is not found, so a missing loop is still known by
    // its extension and keeps its name; `file` in the result then stays empty and `whereText`
    // tells where it was.
    const Path file = resolved.value_or(stored);
    if (!contains(rexExts, lowerExtension(file))) return std::nullopt;

    RexLoop loop{.name = fileName(file), .file = resolved};
    loop.transpose = wholeOr(numberOf(paramValue(simpler.child("Pitch/TransposeKey"))), 0);
    if (resolved) {
        const auto info = Rex2::readFile(*resolved);
        // A REX file that cannot be read still gives a loop, with 0 slices.
        loop.slices = info ? static_cast<int>(Rex2::playSlices(*info).size()) : 0;
        loop.foundBy = "live";
    } else {
        loop.whereText = "folder " + stored.parent_path().string();
    }
    return loop;
}

// Works in frames of the file and stores fractions of its length in the zone. The part's own start
// and end set the region, and the modulators then choose a stretch within it. Gives null, after a
// warning, when the file is not found or has no length.
SampleZonePtr simplerPart(XmlElement part, XmlElement simpler, XmlElement modulators, const Resolve& resolve,
                          const Warn& warn) {
    const std::optional<Path> file = resolve(part.child("SampleRef/FileRef"));
    if (!file) {
        warn("Simpler sample not found: not converted");
        return nullptr;
    }
    // The length stored in the set is used as it is; the file is opened only when that is missing
    // or not positive.
    int64_t frames = wholeOr(numberOf(part.value("SampleRef/DefaultDuration")), 0);
    if (frames <= 0) {
        const auto info = AudioIO::probe(*file);
        frames = info ? info->frames : 0;
        if (frames < 1) {
            warn("Simpler sample has no length: not converted");
            return nullptr;
        }
    }
    const auto whole = static_cast<double>(frames);
    double start = std::max(std::min(plainNumber(part, "SampleStart", 0), whole), 0.0);
    // `SampleEnd` is the last frame played, while `end` is one past it: in a file of 1000 frames a
    // stored 999 gives 1000. Both ends are kept within the file, and `end` never falls before
    // `start`.
    double end = std::max(std::min(plainNumber(part, "SampleEnd", whole - 1) + 1, whole), start);
    // An empty region would give a silent zone, so the whole file is played instead.
    if (end <= start) {
        start = 0;
        end = whole;
    }
    // Without modulators the fallbacks stand, 0 for the start and 1 for the lengths, which leaves
    // the region whole and the loop as long as the zone.
    const auto fraction = [&](std::string_view name, double fallback) {
        return modulators ? std::clamp(parameter(modulators, name, fallback), 0.0, 1.0) : fallback;
    };
    // All three are fractions, but not of the same thing: start and length are measured on the
    // region, the loop length on the zone that results. For a region of 0 to 1000, a start of
    // 0.25, a length of 0.5 and a loop length of 0.5 give a zone of 250 to 750 that loops from
    // 500. A zone that would run past the region is cut at its end.
    const double zoneStart = start + (end - start) * fraction("SampleStart", 0);
    double zoneEnd = std::min(zoneStart + (end - start) * fraction("SampleLength", 1), end);
    // A length of 0 plays on to the end of the region.
    if (zoneEnd <= zoneStart) zoneEnd = end;
    const double loopStart = zoneEnd - (zoneEnd - zoneStart) * fraction("LoopLength", 1);

    auto zone = std::make_shared<SampleZone>(*file);
    zone->start = zoneStart / whole;
    zone->end = zoneEnd / whole;
    zone->loopStart = loopStart / whole;
    zone->rootKey = std::clamp(wholeOr(numberOf(part.value("RootKey")), 60), 0, 127);
    // In semitones: the fine transpose and the part's detune are cents. A key of 2, a fine of -30
    // and a detune of 5 give 1.75.
    zone->tune = parameter(simpler, "Pitch/TransposeKey", 0) +
                 (parameter(simpler, "Pitch/TransposeFine", 0) + plainNumber(part, "Detune", 0)) / 100;
    const double gain = plainNumber(part, "Volume", 1);
    // The part's volume is a linear gain and is turned into decibels before the Simpler's own,
    // already in decibels, is added.
    zone->volume = dbFromGain(gain, -70) + parameter(simpler, "VolumeAndPan/Volume", 0);
    zone->pan =
        std::clamp(parameter(simpler, "VolumeAndPan/Panorama", 0) + plainNumber(part, "Panorama", 0), -1.0, 1.0);
    // A missing lower bound takes `low`, which is 0 for keys and 1 for velocities; a missing upper
    // bound takes 127.
    const auto range = [&](std::string_view name, int low) {
        const XmlElement element = part.child(name);
        return std::pair{std::clamp(wholeOr(numberOf(element.value("Min")), low), 0, 127),
                         std::clamp(wholeOr(numberOf(element.value("Max")), 127), 0, 127)};
    };
    std::tie(zone->keyLo, zone->keyHi) = range("KeyRange", 0);
    std::tie(zone->velLo, zone->velHi) = range("VelocityRange", 1);
    return zone;
}

namespace {

// The sample parts that the Sample Selector plays; none after a warning.
std::optional<std::vector<XmlElement>> selectedParts(XmlElement simpler, const Warn& warn) {
    std::vector<XmlElement> parts = simpler.all("Player/MultiSampleMap/SampleParts/MultiSamplePart");
    if (parts.empty()) {
        warn("Simpler without a sample not converted");
        return std::nullopt;
    }
    // A single part is kept whatever its selector range, so the selector matters only among
    // several.
    if (parts.size() == 1) return parts;
    const double selector = parameter(simpler, "Player/SampleSelector", 0);
    // Both bounds belong to the range. At a selector of 64, a part of 0 to 63 goes and one of 64
    // to 127 stays; parts that overlap there all stay.
    std::erase_if(parts, [&](XmlElement part) {
        return !(plainNumber(part, "SelectorRange/Min", 0) <= selector &&
                 plainNumber(part, "SelectorRange/Max", 127) >= selector);
    });
    if (parts.empty()) {
        warn(fmt::format("Simpler with no sample at its Sample Selector ({:g}) not converted", selector));
        return std::nullopt;
    }
    return parts;
}

// A zone for each part that has one. A single part says itself why it has none; of several, those without are
// named together.
std::vector<SampleZonePtr> partZones(const std::vector<XmlElement>& parts, XmlElement simpler, XmlElement modulators,
                                     const Resolve& resolve, const Warn& warn) {
    std::vector<SampleZonePtr> zones;
    if (parts.size() == 1) {
        if (SampleZonePtr zone = simplerPart(parts[0], simpler, modulators, resolve, warn)) zones.push_back(zone);
        return zones;
    }
    std::vector<std::string> missing;
    for (const XmlElement part : parts) {
        if (SampleZonePtr zone = simplerPart(part, simpler, modulators, resolve, {})) {
            zones.push_back(zone);
        } else {
            const auto name = part.value("Name");
            missing.emplace_back(name ? *name : "?");
        }
    }
    if (!missing.empty()) warn("Simpler samples not found or empty, left out: " + join(missing, ", "));
    return zones;
}

// With velocity scaling, the sampler and its further zones are raised by the scale times `velocityRangeDB`.
void readVelocity(Sampler& sampler, XmlElement volume) {
    // A Simpler without this element keeps the sampler's own velocity setting and volume.
    if (!volume.child("VolumeVelScale")) return;
    sampler.velVolume = std::clamp(parameter(volume, "VolumeVelScale", 0.35), 0.0, 1.0);
    if (sampler.velVolume <= 0) return;
    // A scale of 0.35 lifts by 7.98 dB. The lift is added to what is there, so this must run just
    // once for a sampler.
    const double lift = sampler.velVolume * velocityRangeDB;
    sampler.volume += lift;
    for (const SampleZonePtr& zone : sampler.zones) zone->volume += lift;
}

}  // namespace

SamplerPtr simplerSampler(XmlElement simpler, const Resolve& resolve, const Warn& warn) {
    const Mode mode = modeOf(simpler);
    if (mode == Mode::slicing) {
        warn("Simpler in Slice mode not converted (the sampler plays one sample over the keyboard)");
        return nullptr;
    }
    const std::optional<std::vector<XmlElement>> parts = selectedParts(simpler, warn);
    if (!parts) return nullptr;
    // Only a Simpler with several parts can get here with some left out; the count compares all
    // its parts with the selected ones.
    if (const auto others =
            std::ssize(simpler.all("Player/MultiSampleMap/SampleParts/MultiSamplePart")) - std::ssize(*parts);
        others > 0)
        warn(fmt::format("Simpler: {} at other positions of its Sample Selector left out (the sampler plays the "
                         "parts at its position)",
                         counted(others, "sample part")));
    const XmlElement modulators = simpler.child("Player/LoopModulators");
    const std::vector<SampleZonePtr> zones = partZones(*parts, simpler, modulators, resolve, warn);
    // The reason has already been given as a warning by partZones.
    if (zones.empty()) return nullptr;

    auto sampler = std::make_shared<Sampler>(zones.front()->file);
    // The first zone's settings go into the sampler itself and only the others into `zones`, so a
    // Simpler with one part leaves that list empty.
    sampler->takeZone(*zones.front());
    sampler->zones.assign(zones.begin() + 1, zones.end());
    // The one-shot mode never loops, even when the stored switch is on.
    sampler->loop = modulators && mode != Mode::oneShot && switchedOn(modulators, "LoopOn");
    sampler->reverse = switchedOn(simpler, "Player/Reverse");
    // A stored voice count of 0 means mono; a missing one reads as 5 and so is not mono.
    sampler->mono = wholeOr(numberOf(simpler.value("Globals/NumVoices")), 5) == 0;
    if (const auto bend = wholeNumber(numberOf(simpler.value("Globals/PitchBendRange"))))
        sampler->bendRange = std::clamp(*bend, 0, 48);
    // Has to follow the filling of `zones`, since it raises the volume of each zone that it finds
    // there.
    readVelocity(*sampler, simpler.child("VolumeAndPan"));
    readEnvelope(*sampler, simpler, mode);
    if (const auto features = unheardFeatures(simpler, *parts); !features.empty())
        warn("Simpler " + join(features, ", ") + " not carried over");
    return sampler;
}

}  // namespace trell::AbletonReader
