#include "formats/logic/write/ClipPreparation.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "audio/AudioIO.h"
#include "audio/PcmFile.h"
#include "audio/TimeStretch.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/write/ClipAudio.h"
#include "formats/logic/write/PreFlight.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/Ticks.h"
#include "formats/logic/write/TrackSynth.h"
#include "model/Colours.h"
#include "model/TempoMap.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Unicode.h"

namespace trell::LogicWriter {
namespace {

using Logic::LogicProjectData;

constexpr size_t maxStemLength = 60;

struct PlayingClips {
    std::vector<std::pair<int64_t, AudioClipPtr>> clips;  // track number, clip
    int64_t muted = 0;                                    // left out: Logic regions have no mute here
};

// The clips of the audio tracks in track order, each track's by start.
PlayingClips playingClips(const Logic::TrackPlan& plan) {
    PlayingClips playing;
    for (size_t k = 0; k < plan.audio.size(); ++k) {
        std::vector<AudioClipPtr> clips = plan.audio[k].first->audioClips;
        std::ranges::stable_sort(clips, {}, &AudioClip::start);
        for (const AudioClipPtr& clip : clips) {
            if (clip->muted) {
                ++playing.muted;
            } else {
                playing.clips.emplace_back(int64_t(k) + 1, clip);
            }
        }
    }
    return playing;
}

// What a clip plays of its source: its length on the timeline, where it ends in the source, and whether the two differ
// by more than 1 %, so that it plays in time only stretched.
struct SourceSpan {
    double seconds;  // on the timeline
    double end;      // seconds in the source
    bool needsStretch;
};

SourceSpan sourceSpan(const TempoMap& tempo, const AudioClip& clip) {
    const double startSeconds = tempo.b2s(clip.start), endSeconds = tempo.b2s(clip.start + clip.length);
    const double seconds = endSeconds - startSeconds;
    const double end = clip.srcEnd.value_or(clip.srcStart + seconds);
    return {seconds, end, seconds > 0 && std::abs((end - clip.srcStart) / seconds - 1) > 0.01};
}

// What a clip that starts before the song start plays from beat 0 on: the rest of its source, in the same measure of
// source to timeline; none when it ends before the song start.
AudioClipPtr fromSongStart(const TempoMap& tempo, const AudioClip& clip) {
    const double end = clip.start + clip.length;
    if (tickOf(end) <= 0) return nullptr;
    const SourceSpan span = sourceSpan(tempo, clip);
    const double ratio = span.seconds > 0 ? (span.end - clip.srcStart) / span.seconds : 1;
    AudioClipPtr cut = clip.copy();
    cut->srcStart += (tempo.b2s(0) - tempo.b2s(clip.start)) * ratio;
    cut->start = 0;
    cut->length = end;
    return cut;
}

// The clip's name, else its file's, as a file name that no other clip of the package has.
std::string clipStem(UniqueNames& stems, const AudioClip& clip) {
    return stems.claim(
        safeFileName(clip.name.empty() ? Unicode::composed(fileStem(clip.file)) : clip.name, maxStemLength));
}

// What became of the audio clips' sound on its way into their files.
struct SoundCounts {
    int64_t muted = 0, stretched = 0, unstretched = 0;
    int64_t faded = 0;
    int64_t pitched = 0, unpitched = 0;  // clips whose cents of transposition were or could not be rendered
};

void warnAudioClips(Project& song, const SoundCounts& counts) {
    const auto [muted, stretched, unstretched, faded, pitched, unpitched] = counts;
    if (muted > 0) {
        song.warnings.push_back(
            fmt::format("{} left out (the Logic writer has no audio region mute)", counted(muted, "muted audio clip")));
    }
    if (stretched > 0) {
        song.warnings.push_back(fmt::format("{} time-stretched to fit the project tempo",
                                            counted(stretched, "tempo-following audio clip")));
    }
    if (unstretched > 0) {
        song.warnings.push_back(fmt::format("{} {} time-stretch, not applied yet: {} at original speed",
                                            counted(unstretched, "audio clip"), agreeing(unstretched, "needs", "need"),
                                            agreeing(unstretched, "it plays", "they play")));
    }
    if (faded > 0) {
        song.warnings.push_back(fmt::format("the fades of {} rendered into {} (Logic's region fades are not written)",
                                            counted(faded, "audio clip"), agreeing(faded, "its file", "their files")));
    }
    if (pitched > 0) {
        song.warnings.push_back(fmt::format(
            "the cents of the transposition of {} rendered into {} (Logic's region transposition holds whole "
            "semitones)",
            counted(pitched, "audio clip"), agreeing(pitched, "its file", "their files")));
    }
    if (unpitched > 0) {
        song.lost.push_back(fmt::format("the cents of the transposition of {} (they could not be rendered, so {} up "
                                        "to 50 cents off)",
                                        counted(unpitched, "audio clip"),
                                        agreeing(unpitched, "it plays", "they play")));
    }
}

// What Logic's fields cannot hold, cut to what they can: a region starts at the song start at the earliest, a note
// at most 40 beats before its region's start, and nothing reaches past the end of Logic's range.
struct FitCounts {
    int64_t clipsCut = 0;      // started before the song start
    int64_t clipsLeftOut = 0;  // ended before it
    int64_t notesBefore = 0;   // of the clips cut, left out or shortened at the song start
    int64_t notesBeyond = 0;   // left out or shortened at the end of the range
    int64_t notesEarly = 0;    // too far before their region's start
};

constexpr auto rangeEnd = int64_t(mostBeats) * int64_t(Logic::Events::ticksPerBeat);  // ticks

// Far past anything Logic holds either way, so that a note's sums cannot overflow.
int64_t nearTick(int64_t tick) {
    constexpr int64_t far = int64_t{1} << 40;
    return std::clamp(tick, -far, far);
}

// A note at `tick` from the start of a region at `regionTick`, as Logic can hold it; none when it holds nothing of
// it. The notes of a region that was cut at the song start are cut there with it.
std::optional<Logic::LogicNoteSpec> heldNote(int64_t regionTick, int64_t tick, int64_t length, bool cutAtStart,
                                             FitCounts& fit) {
    if (cutAtStart && tick < 0) {
        ++fit.notesBefore;
        if (tick + length <= 0) return std::nullopt;
        length += tick;
        tick = 0;
    } else if (tick < -Logic::Events::songStart) {
        ++fit.notesEarly;
        return std::nullopt;
    }
    const int64_t start = regionTick + tick;
    if (start >= rangeEnd) {
        ++fit.notesBeyond;
        return std::nullopt;
    }
    if (start + length > rangeEnd) {
        ++fit.notesBeyond;
        length = rangeEnd - start;
    }
    return Logic::LogicNoteSpec{tick, 0, 0, length};
}

void warnFit(Project& song, std::string_view clip, const FitCounts& fit) {
    constexpr std::string_view noRegion = "Logic holds no region before it";
    if (fit.clipsCut > 0) {
        song.warnings.push_back(fmt::format("{} that {} before the song start cut at beat 0 ({})",
                                            counted(fit.clipsCut, clip), agreeing(fit.clipsCut, "starts", "start"),
                                            noRegion));
    }
    if (fit.clipsLeftOut > 0) {
        song.warnings.push_back(fmt::format("{} that {} before the song start left out ({})",
                                            counted(fit.clipsLeftOut, clip), agreeing(fit.clipsLeftOut, "ends", "end"),
                                            noRegion));
    }
    if (fit.notesBefore > 0) {
        song.warnings.push_back(fmt::format("{} before the song start left out or cut at beat 0 with {}",
                                            counted(fit.notesBefore, "note"),
                                            agreeing(fit.notesBefore, "its clip", "their clips")));
    }
    if (fit.notesBeyond > 0) {
        song.warnings.push_back(fmt::format("{} that {} past beat {}, where Logic's range ends, left out or cut there",
                                            counted(fit.notesBeyond, "note"),
                                            agreeing(fit.notesBeyond, "reaches", "reach"), int64_t(mostBeats)));
    }
    if (fit.notesEarly > 0) {
        song.warnings.push_back(
            fmt::format("{} more than 40 beats before the start of {} clip left out (Logic holds none there)",
                        counted(fit.notesEarly, "note"), agreeing(fit.notesEarly, "its", "their")));
    }
}

}  // namespace

MidiRegions midiRegionSpecs(Project& song, const Logic::TrackPlan& plan) {
    MidiRegions regions;
    FitCounts fit;
    for (size_t k = 0; k < plan.instruments.size(); ++k) {
        const TrackPtr& track = plan.instruments[k].first;
        std::vector<MidiClipPtr> clips = track->midiClips;
        std::ranges::stable_sort(clips, {}, &MidiClip::start);
        for (const MidiClipPtr& clip : clips) {
            const FineTick at = fineTickOf(clip->start);
            const int64_t start = at.tick, end = start + lengthOf(clip->length);
            if (end <= 0) {
                ++fit.clipsLeftOut;
                continue;
            }
            // A clip that starts before the song start keeps what plays from beat 0 on, but for one that starts less
            // than a beat before it: that is a region at the song start whose notes play early, as a region's notes
            // may, a drummer's for one.
            const bool cut = start < 0, early = cut && double(start) > -Logic::Events::ticksPerBeat;
            if (cut && !early) ++fit.clipsCut;
            const int64_t regionTick = std::max<int64_t>(start, 0);
            Logic::LogicMidiRegion region{
                int64_t(k) + 1, {}, regionTick, clip->name.empty() ? track->name : clip->name, clip->muted};
            for (const Note& note : clip->notes) {
                // From the region's start, which is the song start when the clip was cut.
                const double time = cut ? clip->start + note.time : note.time;
                const int64_t tick = nearTick(tickOf(time)),
                              length = nearTick(lengthBetween(time, time + note.duration));
                if (auto held = heldNote(regionTick, tick, length, cut && !early, fit)) {
                    held->pitch = note.key;
                    held->velocity = std::clamp(note.velocity, 1, 127);
                    held->channel = std::clamp(note.channel, 0, 15);
                    region.notes.push_back(*held);
                }
            }
            if (!cut) region.fraction = at.fraction;
            regions.notes += std::ssize(region.notes);
            refuseBeyond(double(regions.specs.size() + 1), Logic::LogicSynth::mostMidiRegions,
                         "MIDI regions in one Logic project");
            regions.specs.push_back(std::move(region));
            regions.lengths.push_back(end - regionTick);
            regions.colours.push_back(Colours::logicIndex(Colours::either(clip->color, track->color)));
        }
    }
    warnFit(song, "MIDI clip", fit);
    return regions;
}

int64_t sampleRate(const Logic::TrackPlan& plan) {
    std::optional<int64_t> highest;
    for (const auto& [track, name] : plan.audio) {
        const auto first =
            std::ranges::find_if(track->audioClips, [](const AudioClipPtr& clip) { return !clip->muted; });
        if (first == track->audioClips.end()) continue;
        const auto info = AudioIO::probe((*first)->file);
        highest = std::max<int64_t>(highest.value_or(0), info && info->sampleRate > 0 ? info->sampleRate : 48000);
    }
    return highest && *highest < 48000 ? 44100 : 48000;
}

namespace {

// A region holds whole semitones, as Live's clips do within ±48; what is left, the cents, its file plays.
struct Transposition {
    int64_t semitones = 0;
    double rest = 0;
};
Transposition transpositionOf(const AudioClip& clip) {
    if (!std::isfinite(clip.transpose)) return {};
    const double transpose = std::clamp(clip.transpose, -48.0, 48.0);
    const double semitones = roundHalfAway(transpose);
    return {toInteger<int64_t>(semitones), transpose - semitones};
}

// What a file holds, probed once; none when it cannot be read as audio.
using SourceFacts = std::map<Path, std::optional<AudioInfo>>;

const std::optional<AudioInfo>& factsOf(SourceFacts& facts, const Path& file) {
    auto [found, added] = facts.try_emplace(file);
    if (added) found->second = AudioIO::probe(file);
    return found->second;
}

// Whether the package takes the source's samples as they are, without resampling: a file at the project's rate.
bool takenAsItIs(SourceFacts& facts, const Path& file, int64_t rate) {
    const auto& info = factsOf(facts, file);
    return info && info->sampleRate == rate;
}

// How a clip takes its sound from its file: the cut rendered for it, or, for a `plain` clip, the whole file as it
// stands.
struct ClipTake {
    Logic::LogicAudio::ClipCut cut;
    bool plain = false;
};

ClipTake takeOf(const AudioClip& clip, const SourceSpan& span, const Transposition& transposition, bool stretchIt,
                SourceFacts& sourceFacts, int64_t rate) {
    // A clip that plays its file as it stands, at its own speed and pitch, without fades, is a region of the whole
    // file: the clips of one file share it, as in Logic's own projects.
    const bool plain = !stretchIt && clip.fadeIn <= 0 && clip.fadeOut <= 0 && transposition.rest == 0 &&
                       std::isfinite(clip.srcStart) && std::isfinite(span.end) &&
                       takenAsItIs(sourceFacts, clip.file, rate);
    if (plain) return {{.source = clip.file, .start = 0, .end = std::nullopt}, true};
    return {{.source = clip.file,
             .start = clip.srcStart,
             .end = span.end,
             .stretchTo = stretchIt ? std::optional(span.seconds) : std::nullopt,
             .fadeIn = clip.fadeIn,
             .fadeOut = clip.fadeOut,
             .semitones = transposition.rest},
            false};
}

// The clips' files: a clip that plays what an earlier one played, as a loop laid again and again does, shares its
// file.
class RenderedCuts {
public:
    using Rendered = Logic::LogicAudio::ClipRenderer::Rendered;

    explicit RenderedCuts(Logic::LogicAudio::ClipRenderer& renderer) : renderer_(renderer) {}

    // The file that plays the cut, rendered to `wav` unless an earlier clip's file plays it already.
    std::pair<Path, Rendered> render(const Logic::LogicAudio::ClipCut& cut, const Path& wav) {
        const Key key{cut.source, cut.start, cut.end, cut.stretchTo, cut.fadeIn, cut.fadeOut, cut.semitones};
        if (const auto same = rendered_.find(key); same != rendered_.end()) {
            renderer_.skip(cut);
            return same->second;
        }
        const Rendered rendered = renderer_.render(cut, wav);
        return rendered_.emplace(key, std::pair(wav, rendered)).first->second;
    }

private:
    using Key = std::tuple<Path, double, std::optional<double>, std::optional<double>, double, double, double>;
    Logic::LogicAudio::ClipRenderer& renderer_;
    std::map<Key, std::pair<Path, Rendered>> rendered_;
};

// The frames of its source a plain clip plays, first and past the last, within the source's `frames`.
std::pair<int64_t, int64_t> playedFrames(const AudioClip& clip, const SourceSpan& span, int64_t rate, int64_t frames) {
    const int64_t first = clampToInteger<int64_t>(roundHalfEven(clip.srcStart * double(rate)), 0, frames);
    const int64_t last = clampToInteger<int64_t>(roundHalfEven(span.end * double(rate)), first + 1, frames);
    return {first, last};
}

// The frames of its file a plain clip plays, a file that holds its source from frame `offset` on; none when it starts
// at or past the file's end.
std::optional<Logic::LogicAudio::ClipFile::Part> regionOf(const AudioClip& clip, const SourceSpan& span, int64_t rate,
                                                          int64_t offset, int64_t fileFrames) {
    const auto [first, last] = playedFrames(clip, span, rate, offset + fileFrames);
    if (first - offset < 0 || first - offset >= fileFrames) return std::nullopt;
    return Logic::LogicAudio::ClipFile::Part{first - offset, last - first};
}

// A clip worked out before any is rendered, so that the clips of one source know what of it they play together.
struct PlannedClip {
    int64_t track;
    AudioClipPtr clip;
    SourceSpan span;
    Transposition transposition;
    ClipTake take;
    bool stretched;
};

// The clips of a source longer than the package takes whole share a file of what they play, from the first frame that
// any of them plays to the last: a few bars of a long recording are not a copy of all of it. Returns the frame of each
// such source where its file starts.
std::map<Path, int64_t> cutLongSources(std::vector<PlannedClip>& planned, SourceFacts& facts, int64_t rate) {
    std::map<Path, std::pair<int64_t, int64_t>> played;
    for (const PlannedClip& each : planned) {
        if (!each.take.plain) continue;
        const auto& info = factsOf(facts, each.clip->file);
        const double wholeBytes = double(info->frames) * info->channels * (LogicPCM::bits / 8);
        if (wholeBytes <= double(Limits::sharedSourceBytes)) continue;
        const auto [first, last] = playedFrames(*each.clip, each.span, rate, info->frames);
        if (first >= info->frames) continue;
        auto [range, added] = played.try_emplace(each.clip->file, first, last);
        range->second = {std::min(range->second.first, first), std::max(range->second.second, last)};
    }
    std::map<Path, int64_t> offsets;
    for (PlannedClip& each : planned) {
        const auto range = played.find(each.clip->file);
        if (!each.take.plain || range == played.end()) continue;
        // Each time at the middle of its frame, which the stream's count of frames cannot round away.
        const auto [first, last] = range->second;
        each.take.cut.start = (double(first) + 0.5) / double(rate);
        each.take.cut.end = (double(last) + 0.5) / double(rate);
        offsets[each.clip->file] = first;
    }
    return offsets;
}

// A source that ends before the frames it states plays what it holds, and is named with what it lacks.
void warnCutShort(Project& song, const std::vector<Path>& sources) {
    std::set<Path> seen;
    for (const Path& source : sources) {
        if (!seen.insert(source).second) continue;
        const auto mapped = tryMapFile(source);
        const auto cut = mapped ? SamplerAudio::cutShort(mapped->bytes()) : std::nullopt;
        if (!cut || cut->rate <= 0) continue;
        const auto seconds = [&](int64_t frames) { return double(frames) / cut->rate; };
        song.warnings.push_back(fmt::format(
            "audio file '{}' ends before its stated length: it holds {:.3f} of its {:.3f} seconds ({} frames missing); "
            "its clips play what it holds",
            fileName(source), seconds(cut->heldFrames), seconds(cut->statedFrames),
            cut->statedFrames - cut->heldFrames));
    }
}

// Each playing clip with its span in its file, its transposition and what of its file it takes. A clip that starts
// before the song is cut at the song's start, or left out where nothing of it is left.
std::vector<PlannedClip> planClips(const PlayingClips& playing, const TempoMap& tempo, int64_t rate, bool stretch,
                                   SourceFacts& sourceFacts, FitCounts& fit) {
    std::vector<PlannedClip> planned;
    for (auto [track, clip] : playing.clips) {
        if (clip->start < 0) {
            clip = fromSongStart(tempo, *clip);
            ++(clip ? fit.clipsCut : fit.clipsLeftOut);
            if (!clip) continue;
        }
        const SourceSpan span = sourceSpan(tempo, *clip);
        const bool stretchIt = span.needsStretch && stretch && clip->followsTempo;
        const Transposition transposition = transpositionOf(*clip);
        planned.push_back({track, clip, span, transposition,
                           takeOf(*clip, span, transposition, stretchIt, sourceFacts, rate), stretchIt});
    }
    return planned;
}

}  // namespace

AudioClips prepareAudio(Project& song, const Logic::TrackPlan& plan, const Path& staging, int64_t rate, bool stretch) {
    AudioClips prepared;
    const Path folder = staging / "clips";
    createFolders(folder);
    const TempoMap tempo(song.tempo);
    const PlayingClips playing = playingClips(plan);
    std::vector<Path> sources;
    for (const auto& [track, clip] : playing.clips) sources.push_back(clip->file);
    warnCutShort(song, sources);
    SourceFacts sourceFacts;
    UniqueNames stems;
    SoundCounts counts{.muted = playing.muted};
    FitCounts fit;
    std::vector<PlannedClip> planned = planClips(playing, tempo, rate, stretch, sourceFacts, fit);
    const std::map<Path, int64_t> offsets = cutLongSources(planned, sourceFacts, rate);
    Logic::LogicAudio::ClipRenderer renderer(int(rate), sources);
    RenderedCuts cuts(renderer);
    for (const auto& [track, clip, span, transposition, take, stretchIt] : planned) {
        const std::string stem = clipStem(stems, *clip);
        Path wav = folder / (stem + ".wav");
        RenderedCuts::Rendered rendered{};
        try {
            std::tie(wav, rendered) = cuts.render(take.cut, wav);
        } catch (const WriteFailure&) {
            throw;
        } catch (const std::exception& error) {
            // A clip whose file cannot be read as audio costs that clip alone.
            std::error_code ignored;
            std::filesystem::remove(wav, ignored);
            song.lost.push_back(fmt::format("audio clip '{}' left out: {}", clip->name, error.what()));
            continue;
        }
        const auto [fileFrames, stretched, channels, pitchedIt] = rendered;
        const int64_t offset = take.plain && offsets.contains(clip->file) ? offsets.at(clip->file) : 0;
        const auto part = take.plain ? regionOf(*clip, span, rate, offset, fileFrames) : std::nullopt;
        const int64_t frames = take.plain ? (part ? part->frames : 0) : fileFrames;
        if (frames == 0) {
            std::error_code ignored;
            if (!take.plain) std::filesystem::remove(wav, ignored);
            song.lost.push_back(
                fmt::format("audio clip '{}' left out: it starts at or past the end of its file", clip->name));
            continue;
        }
        if (clip->fadeIn > 0 || clip->fadeOut > 0) ++counts.faded;
        if (transposition.rest != 0) ++(pitchedIt ? counts.pitched : counts.unpitched);
        if (stretched) {
            ++prepared.stretched;
        } else if (span.needsStretch) {
            ++counts.unstretched;
        }
        const FineTick at = fineTickOf(clip->start);
        prepared.clips.push_back({track, wav, at.tick, stem, transposition.semitones, part, at.fraction});
        prepared.frames.push_back(frames);
        if (channels > 1) prepared.stereoTracks.insert(track);
        prepared.ends.push_back(tickOf(clip->start) + lengthOf(clip->length));
        prepared.colours.push_back(
            Colours::logicIndex(Colours::either(clip->color, plan.audio[size_t(track) - 1].first->color)));
    }
    warnFit(song, "audio clip", fit);
    counts.stretched = prepared.stretched;
    warnAudioClips(song, counts);
    return prepared;
}

std::vector<std::string> monoTracks(Project& song, const Logic::TrackPlan& plan, const AudioClips& audio) {
    std::vector<std::string> names, stereo;
    for (size_t k = 0; k < plan.audio.size(); ++k) {
        const auto& [track, name] = plan.audio[k];
        const bool plain = track->children.empty() && track->kind != TrackKind::returnTrack;
        if (!plain || track->channel->audioChannels != 1) continue;
        if (audio.stereoTracks.contains(int64_t(k) + 1)) {
            stereo.push_back(track->name);
        } else {
            names.push_back(name);
        }
    }
    // An instrument's strip is stereo, as the seed's instrument strips are.
    for (const auto& [track, name] : plan.instruments)
        if (track->channel->audioChannels == 1) stereo.push_back(track->name);
    if (!stereo.empty()) {
        song.warnings.push_back(fmt::format("{} written stereo: {} (a mono audio track that plays stereo audio, and "
                                            "instrument tracks, get stereo strips)",
                                            counted(std::ssize(stereo), "mono track"), join(stereo, ", ")));
    }
    return names;
}

PlacedAudio writeAudioRegions(LogicProjectData& data, const AudioClips& audio, const Logic::Seeds& seeds,
                              Logic::LogicRandom& random) {
    if (audio.clips.empty()) return {};
    const auto rows = Logic::LogicSynth::audioTrackArrangePositions(data);
    std::vector<Logic::LogicAudio::ClipFile> clips = audio.clips;  // from their place in the audio list to their rows
    for (auto& clip : clips) {
        const auto row = rows.find(clip.track);
        if (row == rows.end()) {
            throw ConversionError(fmt::format("audio track {} out of range (have {})", clip.track,
                                              counted(std::ssize(rows), "audio track")),
                                  "LogicWriter-580");
        }
        clip.track = row->second;
    }
    Logic::LogicAudio::RegionFiles files = Logic::LogicAudio::buildRegionSpecs(clips);
    PlacedAudio placed;
    for (const Logic::LogicRegionSpec& region : files.regions) placed.regions.emplace_back(region.file, region.region);
    data = Logic::synthesizeAudioRegions(data, files.regions, seeds.infra.audioGroup, seeds.infra.audioEvent, random);
    placed.files = std::move(files.wavAssign);
    return placed;
}

int64_t projectEnd(const Project& song, const MidiRegions& regions, const AudioClips& audio) {
    int64_t end = 0;
    for (const int64_t each : audio.ends) end = std::max(end, each);
    for (size_t i = 0; i < regions.specs.size(); ++i) end = std::max(end, regions.specs[i].tick + regions.lengths[i]);
    for (const Marker& marker : song.markers) end = std::max(end, tickOf(marker.beat));
    return end;
}

void warnAudioClipLanes(Project& song) {
    int64_t lanes = 0;
    for (const TrackPtr& track : song.allTracks())
        for (const AudioClipPtr& clip : track->audioClips)
            if (!clip->muted) lanes += std::ssize(clip->automation);
    if (lanes == 0) return;
    const std::string what = counted(lanes, "audio clip automation lane");
    song.lost.push_back(what + " (Logic has no clip lanes)");
    song.warnings.push_back(what + " not written (Logic has no clip lanes)");
}

}  // namespace trell::LogicWriter
