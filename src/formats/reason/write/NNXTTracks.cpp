// Sample instruments and drum kits: their rendered audio, and the muted NN-XT tracks that hold their notes.
#include <fmt/format.h>

#include "audio/PcmFile.h"
#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/DrumPads.h"
#include "devices/sampler/SamplerPreset.h"
#include "devices/sampler/SamplerVoice.h"
#include "formats/reason/write/NNXTPatch.h"
#include "formats/reason/write/Tracks.h"
#include "model/TempoMap.h"

namespace trell::ReasonWriter::TrackSteps {

namespace {

// Seconds of silence in a sampler's rendering past which the sounds on either side are recordings of their own.
constexpr int64_t silenceBetweenRecordings = 2;

// The velocities of the notes that play: those of the clips not muted.
std::vector<int> playedVelocities(const std::vector<MidiClipPtr>& clips) {
    // One entry per note, repeats included, because velOffset takes the median over notes.
    std::vector<int> velocities;
    for (const MidiClipPtr& clip : clips) {
        if (clip->muted) continue;
        for (const Note& note : clip->notes) velocities.push_back(note.velocity);
    }
    return velocities;
}

}  // namespace

// Returns the first instrument plugin that has a sampler, or null. The pointer is borrowed from
// the track's channel and lasts only as long as the plugin does.
const Plugin* samplerOf(const Track& track) {
    for (const PluginPtr& plugin : track.channel->plugins) {
        if (plugin->role == PluginRole::instrument && plugin->sampler) return plugin.get();
    }
    return nullptr;
}

// A pad must be a direct child marked as a drum pad, have no children of its own and carry a
// sampler. The result keeps the order of the group's children and is empty when the group is not a
// kit.
std::vector<TrackPtr> kitPads(const Track& group) {
    std::vector<TrackPtr> pads;
    if (!DrumPads::isKitGroup(group)) return pads;
    for (const TrackPtr& child : group.children) {
        if (child->drumPad && child->children.empty() && samplerOf(*child)) pads.push_back(child);
    }
    return pads;
}

// Merges the pads into one sampler and one note track, then writes them as a muted NN-XT track and
// a patch. `pads` must not be empty, since the first pad supplies the folder mix. Without a kit
// sampler, no track, patch or to-do is added.
Sequenced addKit(const TrackRun& run, const Track& group, const std::vector<TrackPtr>& pads) {
    DrumPads::Kit kit = DrumPads::kitSampler(group, pads);
    if (!kit.sampler) return {};
    const std::string kitName = group.name + " (NN-XT)";
    Track kitTrack(group.name, TrackKind::instrument);
    kitTrack.color = group.color;
    DrumPads::KitClips clips = DrumPads::kitClips(group, pads);
    kitTrack.midiClips = std::move(clips.clips);
    std::vector<std::string> notes = std::move(kit.notes);
    if (clips.leftOut > 0) {
        notes.push_back(fmt::format("{} note(s) on the pads' own tracks on keys other than the pad's (not on the "
                                    "kit's note track)",
                                    clips.leftOut));
    }
    const std::vector<int> velocities = playedVelocities(kitTrack.midiClips);
    // This has to run before the patch is written: it decides how many dB the mixer channel takes
    // over, and the patch's zone levels are lowered by that carry. Both calls need the same
    // velocities, or they would correct for different median notes.
    const NNXTTrack nnxt =
        nnxtTrack(run, kitTrack, kitName, kit.sampler, velocities, 1.0, 0, mixOf(run.plan, *pads.front()));
    const ReasonSXT::Written patch =
        ReasonSXT::instrument(kit.sampler, group.name, run.plan.songPath, run.patchNames, velocities, nnxt.carry);
    std::vector<std::string> kitNotes = patch.losses;
    append(kitNotes, notes);
    kitTodos(run, group, pads, kitName, patch, kitNotes);
    return Sequenced::row(nnxt.row);
}

// Tells the user how to play the kit as an instrument. With no zones written there is no file to
// drag, so the advice is to load samples by hand, and neither the patch nor the kit is counted.
void kitTodos(const TrackRun& run, const Track& group, const std::vector<TrackPtr>& pads, const std::string& kitName,
              const ReasonSXT::Written& patch, const std::vector<std::string>& kitNotes) {
    std::vector<std::string> played;
    for (const TrackPtr& pad : pads) {
        // Only pads with a rendering are named, because the message says that each listed pad has
        // an audio track.
        if (run.plan.rendered.contains(pad->serial())) played.push_back("'" + pad->name + "'");
    }
    const auto todo = [&](std::string problem, std::string action) {
        Todo::add(run.song, Todo{.track = group.name,
                                 .kind = "track",
                                 .what = "drum kit",
                                 .problem = std::move(problem),
                                 .action = std::move(action)});
    };
    if (patch.zones < 1) {
        todo("plays as audio; no NN-XT patch was written (" + join(kitNotes, ", ") +
                 "); the kit's notes are on the muted track '" + kitName + "'",
             "Load the samples into the NN-XT on that track by hand to play the kit.");
        return;
    }
    ++run.report.counts["sxt"];
    ++run.report.counts["drum_kits"];
    const std::string file = fileName(patch.patch);
    todo("plays as audio: each pad (" + join(played, ", ") +
             ") is an audio track playing its hits rendered with its samples; the kit's notes are on the muted "
             "track '" +
             kitName + "', whose NN-XT is empty",
         "To play the kit as an instrument, drag '" + file + "' (beside the song) onto the NN-XT on the muted track '" +
             kitName +
             "' (every pad on its own key), unmute that track's mixer channel (its MUTE button in the Mixer or the "
             "Rack) and mute the pads' audio tracks (the pads' effects, sends and automation are on their audio "
             "tracks).");
    if (!kitNotes.empty()) {
        todo("not in '" + file + "': " + join(kitNotes, ", "),
             "Set these on the NN-XT by hand after loading the patch.");
    }
}

// `audio` says whether the pad has an audio track or had no hits to render. A muted pad is
// reported as left out of the kit and returns early, so it gets neither a key nor the pointer to
// the kit's to-do.
void padTodo(const TrackRun& run, const Track& pad, const Plugin& sampler, const std::string& kit, bool audio) {
    const std::string base =
        audio ? "plays as audio: the audio track '" + pad.name + "' plays its hits rendered with its samples"
              : "not written as a track: it has no hits in the song";
    if (pad.channel->mute) {
        Todo::plugin(run.song, pad.name, sampler,
                     base + "; muted in the song, so left out of the drum kit '" + kit + ".sxt'");
        return;
    }
    const TodoPtr entry = Todo::plugin(run.song, pad.name, sampler,
                                       fmt::format("{}; its samples are in the drum kit '{}.sxt' on key {}", base, kit,
                                                   pad.drumPad ? pad.drumPad->note : 0));
    entry->action = "See the to-do of '" + kit + "' to play the kit as an instrument.";
}

// Writes a sampler track as rendered audio, plus an editable NN-XT track unless it belongs to a
// kit. The track must have an entry in `rendered`, as `at` throws otherwise.
Sequenced addSampler(const TrackRun& run, const Track& track, FolderMix mix, const Plugin& instrument,
                     const std::optional<std::string>& kit) {
    const TrackPtr rendering = run.plan.rendered.at(track.serial());
    const Mixed recording = mixClip(run, track, *rendering);
    // Silence adds nothing. A recording dropped for lack of room goes on with an empty audio
    // track, so the channel's settings and the NN-XT track are still written.
    if (recording.clips.empty() && !recording.leftOut) return {};
    auto audio = std::make_shared<Track>(track.name, TrackKind::audio);
    audio->color = track.color;
    audio->comment = track.comment;
    audio->audioClips = recording.clips;
    Channel& strip = *audio->channel;
    // Levels and automation come from the rendering's channel, while the output and effects come
    // from the source track.
    mixLike(strip, *rendering->channel);
    strip.automation = rendering->channel->automation;
    strip.output = track.channel->output;  // where the instrument's track went, whatever the rendering was given
    takeEffects(strip, *track.channel, false);
    loseArps(run, track, renderedArp);
    Sequenced added = Sequenced::row(addAudio(run, *audio, mix).sequencer);
    const auto todo = [&](const std::string& problem, const std::string& action) {
        Todo::plugin(run.song, track.name, instrument, problem)->action = action;
    };
    // A pad's notes and samples are already covered by the kit's NN-XT track, so a second one here
    // would duplicate them.
    if (kit) {
        padTodo(run, track, instrument, *kit, true);
    } else {
        added.add(nnxtPath(run, track, mix, instrument, todo));
    }
    if (const auto* notes = findValue(run.plan.rough, track.serial()); notes && !notes->empty()) {
        todo("the audio is an approximation, not rendered: " +
                 join(std::vector<std::string>(notes->begin(), notes->end()), ", "),
             "Compare it with the source song.");
    }
    added.renderedSamplers.push_back(track.name);
    return added;
}

// Mixes the rendering's clips into one stream per stretch of sound, and places each as an audio
// clip on the beat where it starts. Returns no clips when there is nothing to mix, and sets the
// second field when the sound exists but does not fit.
Mixed mixClip(const TrackRun& run, const Track& track, const Track& rendering) {
    if (rendering.audioClips.empty()) return {};
    const TempoMap tempo(run.song.tempo);
    const std::optional<SamplerAudio::FloatMixdown> mix = SamplerAudio::FloatMixdown::of(rendering, tempo);
    if (!mix || mix->frames() == 0) return {};
    // The silence between the runs is not written: a track that plays now and then holds what it plays, not the
    // song's length.
    const auto runs = mix->runs(silenceBetweenRecordings * mix->rate());
    int64_t frames = 0;
    for (const auto& [first, end] : runs) frames += end - first;
    // Room is counted in samples across channels: 10 seconds of stereo at 48000 Hz need 960000.
    // The check covers the sum of all runs, so a recording that is too long is dropped whole
    // instead of being cut off partway.
    if (frames * mix->channels() > run.streams.room()) {
        run.streams.fits(frames * mix->channels(), static_cast<double>(frames) / mix->rate(), track.name, true);
        return {{}, true};
    }
    Mixed mixed;
    const double startSeconds = tempo.b2s(mix->start());
    // Frames go through seconds to beats by way of the tempo map, so a clip's beat length is the
    // difference of two converted positions. At a steady 120 beats per minute with the mix
    // starting at 0, frames 96000 to 144000 at 48000 Hz become beat 4 with length 2, while srcEnd
    // stays in seconds at 1.
    const auto beatOf = [&](int64_t frame) {
        return tempo.s2b(startSeconds + static_cast<double>(frame) / mix->rate());
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [first, end] = runs[i];
        StreamAudio audio =
            run.streams.newStream(mix->rate(), static_cast<int>(mix->channels()), (end - first) * mix->channels());
        // The stream must be filled before it is moved into the store below.
        mix->mix(audio.bytes, first, end);
        // Its own folder by serial keeps the streams of tracks of one name apart; the file is never written.
        const Path file = rendering.audioClips.front()->file.parent_path() / "mixdown" /
                          std::to_string(static_cast<uint64_t>(track.serial())) / std::to_string(i) /
                          (track.name + ".wav");
        // A refused stream skips just this run; the other runs keep their own positions.
        if (!run.streams.add(file, std::move(audio), run.report.lost)) continue;
        auto clip = std::make_shared<AudioClip>(beatOf(first), beatOf(end) - beatOf(first), file);
        clip->srcEnd = static_cast<double>(end - first) / mix->rate();
        clip->name = track.name;
        mixed.clips.push_back(std::move(clip));
    }
    return mixed;
}

template <class AddTodo>
Sequenced nnxtPath(const TrackRun& run, const Track& track, FolderMix mix, const Plugin& instrument,
                   const AddTodo& todo) {
    const std::string nnxtName = track.name + " (NN-XT)";
    const std::vector<int> velocities = playedVelocities(track.midiClips);
    // The sampler's overall pan moves to the mixer channel, added to the track's own and limited
    // to -1 to 1. Pan on single zones is not carried and appears among the patch's losses.
    const double pan = std::clamp(track.channel->pan + instrument.sampler->pan, -1.0, 1.0);
    const NNXTTrack nnxt =
        nnxtTrack(run, track, nnxtName, instrument.sampler, velocities, track.channel->volume, pan, mix);
    const ReasonSXT::Written patch = ReasonSXT::instrument(instrument.sampler, track.name, run.plan.songPath,
                                                           run.patchNames, velocities, nnxt.carry);
    // The NN-XT track already exists by now, so its notes are kept even when no patch could be
    // written.
    if (patch.zones == 0) {
        todo("plays as audio on the track '" + track.name + "'; no NN-XT patch was written (" +
                 join(patch.losses, ", ") + "); the notes are on the muted track '" + nnxtName + "'",
             "Load the samples into the NN-XT on that track by hand to edit it as an instrument.");
    } else {
        ++run.report.counts["sxt"];
        const std::string file = fileName(patch.patch);
        todo("plays as audio: the audio track '" + track.name +
                 "' plays its notes rendered with its samples; the "
                 "notes are on the muted track '" +
                 nnxtName + "', whose NN-XT is empty",
             "To edit it as an instrument, drag '" + file + "' (beside the song) onto the NN-XT on the muted track '" +
                 nnxtName +
                 "', unmute that track's mixer channel (its MUTE button in the Mixer or the Rack: the M on the "
                 "sequencer track is a separate mute and is not lit) and mute the audio track '" +
                 track.name + "' (its effects, sends and automation are on the audio track).");
        if (!patch.losses.empty()) {
            todo("not in '" + file + "': " + join(patch.losses, ", "),
                 "Set these on the NN-XT by hand after loading the patch.");
        }
    }
    return Sequenced::row(nnxt.row);
}

// Adds an NN-XT and its mixer channel to the rack, cables them, and creates the note track.
// Returns that row with the dB of level moved from the zones to the channel, which the caller must
// hand to instrument as carryDB.
NNXTTrack nnxtTrack(const TrackRun& run, const Track& track, const std::string& name, const SamplerPtr& sampler,
                    const std::vector<int>& velocities, double volume, double pan, FolderMix mix) {
    const int64_t id = run.rack.numbers.take();
    const int64_t channelID = run.rack.numbers.channel();
    // Both nodes are copies, so renaming and colouring them leaves the seed and the template
    // unchanged for the next track.
    NodePtr device = run.seeds.nnxtSeed()->copy();
    setDesc(*device, id, name);
    NodePtr channel = run.doc.prototypes.templateDevices.at(mixChannel)->copy();
    setDesc(*channel, channelID);
    Track working(name, TrackKind::instrument);
    working.color = track.color;
    working.channel->volume = volume;
    working.channel->pan = pan;
    // The rendered audio already plays these notes, so an unmuted channel would double them once a
    // patch is loaded.
    working.channel->mute = true;
    working.midiClips = track.midiClips;
    // The dB left between the channel's effective volume and the top of the fader. At zero volume
    // it is set to 0, which avoids a division by zero.
    const double headroom = volume * mix.gain > 0 ? dbFromGain(faderTopGain() / (volume * mix.gain)) : 0;
    const double offset = ReasonSXT::velOffset(*sampler, velocities).median;
    double loudest = 0;
    for (const SamplerPtr& zone : SamplerPreset::zoneList(sampler)) {
        // How far the loudest zone would go past the NN-XT's +12 dB limit; it starts at 0, so
        // quieter zones ask for nothing.
        if (std::isfinite(zone->volume)) loudest = std::max(loudest, offset + 8.95 + zone->volume - 12);
    }
    // The fader takes over the excess as far as it has room. With median 4 and zone volume 2 the
    // excess is 4 + 8.95 + 2 - 12 = 2.95: a headroom of 6 carries all of it, while a headroom of 1
    // carries 1 and leaves 1.95 dB for the patch to report as lost. Negative headroom carries
    // nothing.
    const double carry = std::max(0.0, std::min(headroom, loudest));
    // Must come before setMix, which writes this volume into the channel. The zones drop by the
    // same dB, so the sum is unchanged.
    working.channel->volume *= gainFromDB(carry);
    setMix(*channel, working, {}, mix);
    const int colour = trackIndex(working, *device);
    setDevColor(*device, colour);
    setDevColor(*channel, colour);
    kidsOf(run.doc.devices).push_back(device);
    kidsOf(run.doc.devices).push_back(channel);
    run.rack.columns.push_back({channelID, id});
    run.rack.channels.push_back(channelID);
    run.doc.addPlanEntry(channelID);
    run.doc.cableChannel(channelID, id);
    NodePtr row = addNoteTrack(run, working, id, colour, false);  // muted at its mixer channel
    ++run.report.counts["tracks"];
    ++run.report.counts["nnxt"];
    return {row, carry};
}

}  // namespace trell::ReasonWriter::TrackSteps
