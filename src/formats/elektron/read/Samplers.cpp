/*
 * Turns the sounds of a decoded Digitakt project into sampler plugins on the song's tracks.
 * extractSamples comes first and maps archive paths to files; addSamplers then looks up each
 * track's sample there, and samplerForSound converts the device's knob values into sampler
 * settings. A track whose sample has no file gets no sampler and the import goes on. Tracks that
 * were mapped, simplified or left out are gathered in lists, which end up as warnings on the song.
 */
#include "formats/elektron/read/Samplers.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/MediaBudget.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "files/ZipReader.h"
#include "platform/Output.h"

namespace trell::ElektronReader {
namespace {

constexpr std::string_view sampleFolder = "elektron_samples";
constexpr size_t longestStem = 60;
constexpr double longestDecay = 60;  // seconds, of a knob at its top
constexpr double maxParam = 127;

// A parameter as coarse value and fine fraction; past the end it reads 0.
double param(const Sound& sound, int index) {
    // The word counts in 256ths: 0x4080 is 64.5. Sounds with fewer parameters than the table
    // expects thus yield 0, not a bad read.
    return index >= 0 && index < std::ssize(sound.params) ? sound.params[index] / 256.0 : 0;
}

// The coarse value alone: the high byte.
int coarse(const Sound& sound, int index) {
    // For parameters that select a mode, where a fraction has no meaning: 0x0180 gives 1.
    return index >= 0 && index < std::ssize(sound.params) ? sound.params[index] >> 8 : 0;
}

// An envelope time from a knob, in seconds.
double curve(double knob) { return 10 * std::pow(std::clamp(knob, 0.0, maxParam) / maxParam, 3); }

struct PlayMode {
    bool reverse;
    bool loop;
};

// 0 is reverse, 1 reverse loop, 2 forward loop and 3 forward once. An unknown value plays forward
// once.
PlayMode playMode(int value) {
    static constexpr PlayMode modes[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    return value >= 0 && value < std::ssize(modes) ? modes[value] : PlayMode{false, false};
}

// Converts positions to fractions of the sample, with 120 as its full length: start 30 and length
// 60 give a range from 0.25 to 0.75. An end beyond the sample is cut to 1.
void applySampleSettings(const SamplerParams& row, const Sound& sound, Sampler& sampler) {
    const PlayMode mode = playMode(coarse(sound, row.play));
    sampler.reverse = mode.reverse;
    sampler.loop = mode.loop;
    const double s = param(sound, row.start) / 120;
    const double length = param(sound, row.length) / 120;
    const double loop = param(sound, row.loop) / 120;
    double start = std::clamp(s, 0.0, 1.0);
    double end = std::max(start, std::min(s + length, 1.0));
    // Keeps the range at least a thousandth of the sample long. A start of 1.0 has no room behind
    // it, so the end stays at 1 and the start moves back to 0.999.
    if (end - start < 0.001) {
        end = std::min(start + 0.001, 1.0);
        start = end - 0.001;
    }
    sampler.start = start;
    sampler.end = end;
    // A loop point outside the played range falls back to its start.
    sampler.loopStart = start <= loop && loop < end ? loop : start;
}

// Knob times go through curve, which is cubic: 63.5, half way, gives 1.25 seconds, not 5. There
// are three outcomes: a full ADSR, a fixed hold and decay, or a gated note with a release.
void applyEnvelope(std::string_view device, const SamplerParams& row, const Sound& sound, Sampler& sampler) {
    sampler.attack = curve(param(sound, row.atk));
    // The DT1 row has no mode parameter, so that device goes on to the hold and decay handling
    // below.
    const bool adsr = device == "DT2" && row.mode && coarse(sound, *row.mode) == 1;
    if (adsr) {
        sampler.decay = curve(param(sound, row.dec));
        sampler.sustain = row.sus ? std::clamp(param(sound, *row.sus) / maxParam, 0.0, 1.0) : 0;
        if (row.rel) {
            const double release = param(sound, *row.rel);
            // The top of the knob jumps to the longest time: 126 gives about 9.8 seconds, 127
            // gives 60.
            sampler.release = release >= maxParam ? longestDecay : curve(release);
        }
        return;
    }
    const double decayKnob = param(sound, row.dec);
    const double decay = decayKnob >= maxParam ? longestDecay : curve(decayKnob);
    const double hold = param(sound, row.hold);
    // Below its top the hold knob is a time: the sound runs through hold and decay to silence
    // however long the note is, hence not gated and no sustain.
    if (hold < maxParam) {
        sampler.gated = false;
        sampler.hold = curve(hold);
        sampler.decay = decay;
        sampler.sustain = 0;
    } else {
        // At the top, hold lasts as long as the note, so the decay knob acts after the note ends
        // and becomes the release.
        sampler.release = decay;
    }
}

// Track names for the warnings, such as "T3", sorted by what happened to the track. A track can be
// in samplers, plain and kitChanges at once.
struct SamplerLists {
    std::vector<std::string> samplers, plain, kitChanges, library;
};

// True if any section of the track would need another sampler than the one made. Kits are indexed
// by the section's pattern, and a missing sample or sound counts as a change.
bool kitChanged(const Decoded& project, const std::vector<Section>& sections, const TrackSound& entry, size_t track,
                const Sampler& sampler) {
    for (const size_t h : entry.sections) {
        const Kit& kit = project.kits.at(sections.at(h).pat);
        const KitTrack& later = kit.tracks.at(track);
        if (!later.sample || later.sample != entry.kitTrack.sample) return true;
        if (track >= kit.sounds.size() || !kit.sounds[track]) return true;
        // Built with the same file on purpose: the samples were compared by name above, so only
        // the settings can differ now.
        const SoundSampler other = samplerForSound(project.device, *kit.sounds[track], sampler.file);
        if (!sameSampler(*other.sampler, sampler)) return true;
    }
    return false;
}

PluginPtr samplerPlugin(const Decoded& project, SamplerPtr sampler) {
    auto plugin = std::make_shared<Plugin>("Sampler");
    plugin->role = PluginRole::instrument;
    plugin->pluginID = "tavrin:sampler";
    plugin->sourceApp = project.deviceName;
    plugin->sampler = std::move(sampler);
    return plugin;
}

void warnAboutSamplers(Project& song, const Decoded& project, const SamplerLists& lists, bool extracted,
                       int sampleTracks) {
    const std::string& device = project.deviceName;
    if (!lists.samplers.empty()) {
        song.warnings.push_back(fmt::format(
            "{} samplers on {} tracks ({}): the bundled sample with tune, play mode (reverse / loop), start, length, "
            "loop position, amp envelope and pan (docs/ELEKTRON_FORMAT.md \"Sampler\"; envelope times are "
            "approximate, the note numbers play the sample at its own pitch on C4 = 60). Not mapped: filters, LFOs, "
            "effects and sends, sample level and amp volume",
            device, lists.samplers.size(), join(lists.samplers, ", ")));
    }
    if (!lists.plain.empty()) {
        song.warnings.push_back(fmt::format("{} tracks use a machine whose own settings are not mapped and play their "
                                            "sample plainly (tune and envelope only): {}",
                                            lists.plain.size(), join(lists.plain, ", ")));
    }
    if (!lists.kitChanges.empty()) {
        song.warnings.push_back(fmt::format("{} tracks play another sample or other sound settings in later sections "
                                            "(kit change); their sampler has the sound of the first section: {}",
                                            lists.kitChanges.size(), join(lists.kitChanges, ", ")));
    }
    // Tracks that should have a sampler but got none, for any reason. The lists above are reported
    // even when this is zero.
    const int64_t missing = sampleTracks - std::ssize(lists.samplers);
    if (missing < 1) return;
    std::vector<std::string> reasons;
    if (!lists.library.empty()) {
        reasons.push_back(fmt::format("{} use +Drive library samples that are not in the file ({})",
                                      lists.library.size(), firstOf(lists.library, 8)));
    }
    if (!extracted && !project.bundled.empty()) reasons.push_back("the samples were not extracted (no work folder)");
    song.warnings.push_back(fmt::format("{} samples: {} sample tracks have no sampler{}. {} WAVs are bundled in the "
                                        "file; the track comments name each track's sample",
                                        device, missing, reasons.empty() ? "" : ": " + join(reasons, "; "),
                                        project.bundled.size()));
}

}  // namespace

// Shortens long lists for messages: ten names with a limit of 8 show eight and an ellipsis.
std::string firstOf(const std::vector<std::string>& names, size_t most) {
    std::vector<std::string> shown(names.begin(), names.begin() + std::min(names.size(), most));
    return join(shown, ", ") + (names.size() > most ? ", …" : "");
}

// Positions of the needed parameters in Sound::params, in the field order of SamplerParams. A null
// result means that the device gets no samplers. The rows are static, so the pointer stays valid.
const SamplerParams* samplerParams(std::string_view device) {
    static const SamplerParams dt2{33, 34, 39, 40, 41, 57, 58, 59, 65, 60, 61, 67};
    static const SamplerParams dt1{17, 18, 21, 22, 23, 37, 38, 39, 43, std::nullopt, std::nullopt, std::nullopt};
    if (device == "DT2") return &dt2;
    if (device == "DT1") return &dt1;
    return nullptr;
}

// Drops folders and the last extension: "a/loop.v2.wav" gives "loop.v2". Names with the dot first
// or last, such as ".wav", stay whole so that the result is not emptied.
std::string stem(std::string_view path) {
    const std::vector<std::string> pieces = split(path, '/', EmptyParts::keep);
    const std::string last = pieces.empty() ? std::string() : pieces.back();
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot == last.size() - 1) return last;
    return last.substr(0, dot);
}

SampleFiles extractSamples(const Path& file, const std::vector<std::string>& paths, const Path& workDir,
                           std::vector<std::string>& warnings) {
    const Path folder = workDir / sampleFolder;
    if (MediaBudget::used()) createFolders(folder);
    const ZipReader archive(file);
    UniqueNames names;
    SampleFiles files;
    for (const std::string& path : paths) {
        // Backslashes are turned into slashes first, as stem splits on slashes alone.
        const std::string base = safeFileName(stem(replaceAll(path, "\\", "/")), longestStem);
        // Samples from different folders can share a stem, so names are claimed one by one; the
        // result is keyed by the full archive path.
        const Path written = folder / names.claim(base, ".wav");
        // Streamed, and paid from the media budget. A target that plays no media only names the file.
        try {
            if (MediaBudget::used()) archive.extract(path, written, Limits::decodedSampleBytes);
        } catch (const WriteFailure&) {
            // A failed write ends the import instead of costing one sample, so this handler must
            // stand before the general one.
            throw;
        } catch (const std::exception& error) {
            // It costs the tracks that play it their sampler, and no more.
            warnings.push_back(
                fmt::format("a sample not unpacked, so the tracks that play it have no sampler: {}", error.what()));
            // Leaves the path out of the map, which is how addSamplers knows to skip its tracks.
            continue;
        }
        files.emplace(path, written);
    }
    return files;
}

// The device must be one that samplerParams knows, since its result is dereferenced untested;
// addSamplers checks this before calling.
SoundSampler samplerForSound(std::string_view device, const Sound& sound, const Path& file) {
    const SamplerParams& row = *samplerParams(device);
    auto sampler = std::make_shared<Sampler>(file);
    sampler->mono = true;
    // The knob's centre is 64: 76 tunes up by 12, and the ends are limited to 60 either way.
    sampler->tune = std::clamp(param(sound, row.tune) - 64, -60.0, 60.0);
    // On a Digitakt II only machine 0 has its play mode, start, length and loop read. Others keep
    // the sampler's defaults for these, and the flag lets addSamplers report them.
    const bool mapped = device == "DT1" || sound.machineID == 0;
    if (mapped) applySampleSettings(row, sound, *sampler);
    applyEnvelope(device, row, sound, *sampler);
    // 64 is the middle, 0 is fully left at -1, and 127 gives about 0.98.
    sampler->pan = std::clamp((param(sound, row.pan) - 64) / 64, -1.0, 1.0);
    return {std::move(sampler), mapped};
}

// Exact comparison of the doubles works because both sides come from the same arithmetic on stored
// words. A setting that samplerForSound starts to fill must be added here, or kitChanged will miss
// changes to it.
bool sameSampler(const Sampler& a, const Sampler& b) {
    return a.file == b.file && a.rootKey == b.rootKey && a.tune == b.tune && a.start == b.start && a.end == b.end &&
           a.loop == b.loop && a.loopStart == b.loopStart && a.reverse == b.reverse && a.gated == b.gated &&
           a.attack == b.attack && a.hold == b.hold && a.decay == b.decay && a.sustain == b.sustain &&
           a.release == b.release && a.pan == b.pan && a.mono == b.mono;
}

// Entry i of the sounds belongs to track i of the song and of each kit, so the lists must share
// one order. It runs after extractSamples, whose map decides which tracks can have a sampler.
void addSamplers(Project& song, const Decoded& project, const std::vector<Section>& sections,
                 const std::vector<TrackSound>& sounds, const SampleFiles& files, int sampleTracks, bool extracted) {
    SamplerLists lists;
    for (size_t i = 0; i < sounds.size(); ++i) {
        const TrackSound& entry = sounds[i];
        const std::string name = fmt::format("T{}", i + 1);
        if (entry.kitTrack.midi || !entry.sound || !samplerParams(project.device)) continue;
        // No file name for the sample; only library samples are noted, so that the warning can
        // give them as the reason.
        if (!entry.kitTrack.sample) {
            if (entry.kitTrack.library) lists.library.push_back(name);
            continue;
        }
        const Path* file = findValue(files, *entry.kitTrack.sample);
        // The sample was named but not extracted. The track is not listed, yet the warning's count
        // of missing samplers includes it.
        if (!file) continue;
        const SoundSampler made = samplerForSound(project.device, *entry.sound, *file);
        song.tracks.at(i)->channel->plugins.push_back(samplerPlugin(project, made.sampler));
        lists.samplers.push_back(name);
        if (!made.mapped) lists.plain.push_back(name + " " + entry.kitTrack.machine);
        if (kitChanged(project, sections, entry, i, *made.sampler)) lists.kitChanges.push_back(name);
    }
    warnAboutSamplers(song, project, lists, extracted, sampleTracks);
}

}  // namespace trell::ElektronReader
