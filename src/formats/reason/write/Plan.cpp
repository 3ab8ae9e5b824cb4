/*
 * Collects, before any device is written, what the later stages need to know of the song.
 * `planWrite` measures the length first, then numbers the returns, bakes chords, takes the folder
 * mix and, given a work folder, has the sample instruments rendered. It also changes the song:
 * baking rewrites notes, and rendering failures join the song's warnings.
 */
#include "formats/reason/write/Plan.h"

#include <cmath>

#include "base/Numbers.h"
#include "devices/stock/Schema.h"
#include "files/Safety.h"
#include "model/TempoMap.h"

namespace trell::ReasonWriter {

namespace {

// In beats, and at least 16 even for an empty song. Notes count where they ring past their clip: a
// clip at 8 of length 4, with a note at 3 lasting 6, ends at 17.
double songEnd(const Project& song) {
    double end = 16;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            double notes = 0;
            for (const Note& note : clip->notes) notes = std::max(notes, note.time + note.duration);
            end = std::max(end, clip->start + std::max(clip->length, notes));
        }
        for (const AudioClipPtr& clip : track->audioClips) end = std::max(end, clip->start + clip->length);
        for (const AutomationPtr& lane : track->channel->automation) {
            for (const AutoPoint& point : lane->points) end = std::max(end, point.time);
        }
    }
    for (const AutomationPtr& lane : song.master->automation) {
        for (const AutoPoint& point : lane->points) end = std::max(end, point.time);
    }
    return end;
}

// What lies past the last tick is left out, and the song ends there.
int64_t songTicks(const Project& song) {
    const double end = songEnd(song);
    // Rounds up to whole bars of four beats, so an end at 17 gives 5 bars.
    const auto bars = toInteger<int64_t>(std::ceil(end / 4), "the song's length");
    int64_t ticks = 0;
    // Checked here because the cap at `lastTick` below comes too late to catch a product that has
    // already overflowed.
    if (__builtin_mul_overflow(bars, ticksPerBar, &ticks)) {
        detail::failOutOfRange("the song's length", end, std::source_location::current());
    }
    return std::min(ticks, lastTick);
}

}  // namespace

Plan planWrite(Project& song, const Path& output, const std::optional<Path>& work) {
    Plan plan;
    plan.songTicks = songTicks(song);
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind == TrackKind::returnTrack) plan.returnTracks.push_back(track);
    }
    // A return past the last FX send stays in `returnTracks` but gets no entry in `returns`.
    for (size_t i = 0; i < plan.returnTracks.size() && i < fxSends; ++i) {
        plan.returns[plan.returnTracks[i]->serial()] = static_cast<int>(i);
    }
    for (const TrackPtr& track : song.allTracks()) {
        // Relies on `bakeChord` being true only for a track whose channel has a note effect; the
        // first such effect is recorded.
        if (bakeChord(*track)) {
            const auto chord = std::ranges::find_if(track->channel->plugins,
                                                    [](const PluginPtr& p) { return StockFX::isNoteFX(p->stock); });
            plan.baked.insert((*chord)->serial());
        }
    }
    plan.mixes = folderMix(song);
    plan.songPath = Safety::resolve(output);
    // Without a work folder `rendered` and `rough` stay empty. Rendering comes after the baking,
    // so it is given the song with its chords already written out.
    if (!work) return plan;
    SamplerAudio::RoughNotes rough;
    SamplerAudio::Rendered rendered = SamplerAudio::plan(song, TempoMap(song.tempo), *work, &rough);
    plan.rendered = std::move(rendered.tracks);
    plan.rough = std::move(rough);
    for (const std::string& failure : rendered.failures) song.warnings.push_back(failure);
    return plan;
}

}  // namespace trell::ReasonWriter
