/*
 * Tallies in one walk over the song what it uses of Live's own features, then turns the tallies
 * into sentences in song.lost where the target's flags say it lacks the feature. note fills one
 * Found from the tracks and the master's devices and hands it to sayPlaying and sayTiming, which
 * only read it. Scenes are counted apart, straight from the song. dropDeactivatedNotes stands
 * alone: it changes the clips themselves and reports how many notes went.
 */
#include "passes/LiveDetails.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "base/Text.h"

namespace trell::LiveDetails {
namespace {

// What the song holds of Live's own, each clip counted once.
struct Found {
    // Serials of clips already met. One clip may sit on the timeline and in a slot, or in several
    // places, and would otherwise inflate the counts.
    std::set<Serial> seen;
    // The units differ: sendsOnly, midiFrom and audioFrom count tracks, keyed counts devices,
    // varying counts notes, transposed and launching count clips.
    int64_t transposed = 0, varying = 0, sendsOnly = 0, midiFrom = 0, audioFrom = 0, launching = 0, keyed = 0;
    std::map<std::string, int64_t> grooves, warpModes;
    // Tracks in the order they were met, without repeats. A groove enters this map together with
    // `grooves`, which lets sayTiming use at() without a test.
    std::map<std::string, std::vector<std::string>> grooveTracks;

    void track(const Track& track, bool slots) {
        sendsOnly += track.channel->sendsOnly;
        // The source is held weakly, so a track whose source no longer exists counts as taking no
        // MIDI from elsewhere.
        midiFrom += track.midiFrom.lock() != nullptr;
        // Main output as a source counts by itself, whereas a source track must still exist. Other
        // kinds of source are passed over.
        if (const auto& in = track.audioIn)
            audioFrom +=
                in->from == AudioSource::From::main || (in->from == AudioSource::From::track && in->track.lock());
        for (const PluginPtr& plugin : track.channel->plugins) device(*plugin);
        for (const MidiClipPtr& clip : track.midiClips) this->clip(clip, track, false);
        for (const AudioClipPtr& clip : track.audioClips) this->clip(clip, track, false);
        if (slots) {
            for (const auto& [scene, clip] : track.slots) this->clip(clip, track, true);
        }
    }

    // Walks into the chains of a rack, to whatever depth they nest, so a keyed device inside a
    // rack inside a rack is counted as well.
    void device(const Plugin& plugin) {
        keyed += plugin.sideChain && plugin.sideChain->from != AudioSource::From::none;
        for (const std::vector<PluginPtr>& chain : plugin.chains) {
            for (const PluginPtr& inner : chain) device(*inner);
        }
    }

    // Both branches leave early for a clip met before, so its groove is not counted again either.
    // The groove is recorded after the branches because MIDI and audio clips share that step.
    void clip(const Clip& clip, const Track& track, bool inSlot) {
        GroovePtr groove;
        if (const MidiClipPtr midi = clip.midi()) {
            if (!seen.insert(midi->serial()).second) return;
            // A note with both a velocity range and a chance below 1 counts once, so the number is
            // one of notes and not of settings.
            varying += std::ranges::count_if(
                midi->notes, [](const Note& note) { return note.velocityRange != 0 || note.chance < 1; });
            // Launch settings matter only where a clip is launched, hence the test for a slot.
            launching += inSlot && midi->launchQuantisation != LaunchQuantisation::song;
            groove = midi->groove;
        } else {
            // What is not MIDI is taken to be audio, and the pointer is used without a test. A
            // further kind of clip would need a branch of its own.
            const AudioClipPtr audio = clip.audio();
            if (!seen.insert(audio->serial()).second) return;
            transposed += audio->transpose != 0;
            // A clip that does not follow the tempo is not stretched, so its mode has no effect.
            // Clips in the beats mode are left out of the tally too.
            if (audio->followsTempo && audio->warpMode != WarpMode::beats) ++warpModes[rawValue(audio->warpMode)];
            launching += inSlot && (audio->launchQuantisation != LaunchQuantisation::song || audio->edgeFades);
            groove = audio->groove;
        }
        if (!groove) return;
        ++grooves[groove->name];
        if (std::vector<std::string>& tracks = grooveTracks[groove->name]; !contains(tracks, track.name))
            tracks.push_back(track.name);
    }
};

// A scene with both a tempo and a meter counts once.
void sayScenes(Project& song, const std::string& name) {
    const int64_t count =
        std::ranges::count_if(song.scenes, [](const Scene& scene) { return scene.bpm || scene.meter; });
    if (count == 0) return;
    song.lost.push_back(fmt::format("{} with a tempo or time signature of {} own (launching {} sets it: {} has no "
                                    "scene tempo)",
                                    counted(count, "scene"), agreeing(count, "its", "their"),
                                    agreeing(count, "it", "one"), name));
}

// Points about sound and devices are skipped for a target that holds notes only. Chances, velocity
// ranges and MIDI taken from another track concern the notes, so they are told there too.
void sayPlaying(Project& song, const Found& found, const WriterHolds& target, const std::string& name) {
    if (found.transposed > 0 && !target.notesOnly && !target.clipTransposition) {
        song.lost.push_back(fmt::format("{} transposed audio clips (they play untransposed: {} has no clip "
                                        "transposition)",
                                        found.transposed, name));
    }
    if (found.sendsOnly > 0 && !target.notesOnly && !target.sendsOnly) {
        song.lost.push_back(fmt::format("{} tracks heard through their sends only (they play through the main output "
                                        "too: {})",
                                        found.sendsOnly, target.whyNot(target.noSendsOnly, "Sends Only")));
    }
    if (const int64_t n = found.keyed; n > 0 && !target.notesOnly && !target.sideChains) {
        song.lost.push_back(fmt::format("{} keyed through {} side-chain by other audio than {} own ({} routes no "
                                        "side-chains: {} keyed by {} own input)",
                                        counted(n, "device"), agreeing(n, "its", "their"), agreeing(n, "its", "their"),
                                        name, agreeing(n, "it is", "they are"), agreeing(n, "its", "their")));
    }
    if (found.varying > 0 && !target.noteChance) {
        song.lost.push_back(fmt::format(
            "{} notes with a velocity range or a chance below 1 ({} has neither: they play as written, every time)",
            found.varying, name));
    }
    if (const int64_t n = found.midiFrom; n > 0 && !target.midiFromTracks) {
        song.lost.push_back(fmt::format("{} that {} MIDI from another track ({} only {} own clips: {} has no MIDI "
                                        "from one track to another)",
                                        counted(n, "track"), agreeing(n, "takes its", "take their"),
                                        agreeing(n, "it plays", "they play"), agreeing(n, "its", "their"), name));
    }
    if (const int64_t n = found.audioFrom; n > 0 && !target.notesOnly && !target.audioFromTracks) {
        song.lost.push_back(fmt::format("{} that {} audio from another track or the main output ({} only {} own "
                                        "clips: {} has no audio from one track to another)",
                                        counted(n, "track"), agreeing(n, "takes its", "take their"),
                                        agreeing(n, "it plays", "they play"), agreeing(n, "its", "their"), name));
    }
}

// Grooves are not tied to notesOnly, since they shift MIDI notes as well as audio. Warp modes are,
// since they concern audio alone.
void sayTiming(Project& song, const Found& found, const WriterHolds& target, const std::string& name) {
    // At a global amount of 0 the clips play straight in Live, as they do on the grid.
    if (!found.grooves.empty() && !target.grooves && song.grooveAmount > 0) {
        std::vector<std::string> items;
        int64_t total = 0;
        for (const auto& [groove, n] : found.grooves) {
            // The separator closes one quote and opens the next: a groove 'Swing' with 3 clips on
            // Drums and Bass gives "'Swing': 3 on 'Drums', 'Bass'".
            items.push_back(fmt::format("'{}': {} on '{}'", groove, n, join(found.grooveTracks.at(groove), "', '")));
            // A clip has at most one groove, so the sum over the grooves is the number of clips.
            total += n;
        }
        song.lost.push_back(fmt::format("{} played to grooves of Live's pool ({}; {} has no grooves: {} on the grid "
                                        "as written)",
                                        counted(total, "clip"), join(items, "; "), name,
                                        agreeing(total, "it plays", "they play")));
    }
    if (!found.warpModes.empty() && !target.notesOnly && !target.warpModes) {
        std::vector<std::string> items;
        int64_t total = 0;
        for (const auto& [mode, n] : found.warpModes) {
            items.push_back(fmt::format("'{}': {}", mode, n));
            total += n;
        }
        song.lost.push_back(fmt::format("{} stretched in Live's warp modes ({}; {} stretches {} its own way)",
                                        counted(total, "audio clip"), join(items, ", "), name,
                                        agreeing(total, "it", "them")));
    }
    if (const int64_t n = found.launching; n > 0 && !target.launchSettings) {
        song.lost.push_back(fmt::format("{} with a launch quantisation or a Fade switch of {} own ({} has neither: {} "
                                        "as the song's setting says, without the fades)",
                                        counted(n, "launcher clip"), agreeing(n, "its", "their"), name,
                                        agreeing(n, "it starts", "they start")));
    }
}

}  // namespace

// Deletes the notes from the song's own clips, so whatever reads the song afterwards no longer
// sees them.
void dropDeactivatedNotes(Project& song, const WriterHolds& target) {
    if (target.deactivatedNotes) return;
    int64_t dropped = 0;
    // A clip in two places is met twice, and the second time has none left to drop.
    const auto drop = [&](const MidiClipPtr& clip) {
        // The test is for slots that hold audio, where midi() gives null.
        if (clip) dropped += std::erase_if(clip->notes, &Note::muted);
    };
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) drop(clip);
        for (const auto& [scene, clip] : track->slots) drop(clip.midi());
    }
    if (dropped > 0)
        song.lost.push_back(fmt::format("{} (deactivated in Live) left out: {} has no deactivated notes",
                                        counted(dropped, "note"), displayName(target.format)));
}

void note(Project& song, const WriterHolds& target, bool scenesLaidOut) {
    const std::string name = displayName(target.format);
    if (!scenesLaidOut && !target.sceneTempo) sayScenes(song, name);
    Found found;
    // A target without launcher clips tells of them apart.
    for (const TrackPtr& track : song.allTracks()) found.track(*track, target.launcherClips);
    // The master adds its devices to the same tally. They must be in before sayPlaying reads
    // `keyed`.
    for (const PluginPtr& plugin : song.master->plugins) found.device(*plugin);
    sayPlaying(song, found, target, name);
    sayTiming(song, found, target, name);
}

}  // namespace trell::LiveDetails
