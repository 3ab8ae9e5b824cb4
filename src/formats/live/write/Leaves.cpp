/*
 * Writes a track that holds clips as a `MidiTrack` or `AudioTrack` element of a Live set.
 * `leafRouted` first looks for a MIDI effect to move to a track of its own, and `leaf` writes each
 * resulting track through a `Leaf`. The steps of a `Leaf` share its fields: `route` finds the
 * sequencer that the others write into, an arrangement step fills the counts and lists, and the
 * reports and launcher clips read them, so their order matters. The two tracks of a routed effect
 * are joined through `routing_`, by track serial. What cannot be carried over goes to the song's
 * warnings and to-dos or to the loss counts.
 */
#include <fmt/format.h>

#include <cmath>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/plugins/StateTransfer.h"
#include "devices/plugins/Twins.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Routes.h"
#include "formats/live/write/ClipEnvelopes.h"
#include "formats/live/write/Clips.h"
#include "formats/live/write/PluginDevices.h"
#include "formats/live/write/TrackWriter.h"
#include "model/Colours.h"

namespace trell::AbletonWriter {
namespace {

// Searches the table of code and mode pairs by mode, the reverse of reading a set. A mode the
// table does not list gets code 1.
int monitoringCode(Monitoring monitoring) {
    for (const auto& [code, mode] : LiveFormat::monitoringModes) {
        if (mode == monitoring) return code;
    }
    return 1;
}

// Where `liveIndex` has no index for the colour that `either` gives for clip and track, index 16
// is written, so a clip element gets an index in each case.
int clipColour(const Color& clip, const Color& track) {
    return Colours::liveIndex(Colours::either(clip, track)).value_or(16);
}

// A muted audio clip is written switched off; a MIDI clip element carries its mute itself.
void mute(XmlElement clip) {
    // The value is changed only where the element already has one; a clip element without
    // `Disabled` is left as it is, and nothing is added to it.
    const XmlElement disabled = clip.child("Disabled");
    if (disabled.attr("Value")) disabled.setAttr("Value", "true");
}

// Muted clips that would cover clips that play are left out. The playing clips are taken by start, with the latest
// end so far, so that each muted clip is held against all of them at once.
template <class ClipPtr>
std::vector<ClipPtr> playable(const std::vector<ClipPtr>& clips, int& leftOut) {
    // With clips that play at 0 to 4, 2 to 3 and 8 to 10, the latest ends are 4, 4 and 10. A muted
    // clip from 3.5 to 5 has two playing clips starting before its end, and the latest end of
    // those is 4, past 3.5, so it is left out. One from 4 to 8 only touches its neighbours and is
    // kept.
    std::vector<std::pair<double, double>> playing;
    for (const ClipPtr& clip : clips) {
        const double end = clip->start + clip->length;
        // A NaN has no place in an order, and sorting or searching a list that holds one would be
        // undefined. Such a clip is left out of the comparison only: it still reaches `kept`, as a
        // clip that isn't muted is never dropped here.
        if (!clip->muted && !std::isnan(clip->start) && !std::isnan(end)) playing.emplace_back(clip->start, end);
    }
    // Pairs sort by start first, which the binary search below relies on; `latestEnd` must run
    // parallel to this order, so nothing may be added to `playing` after it is built.
    std::ranges::sort(playing);
    std::vector<double> latestEnd;
    for (const auto& [start, end] : playing)
        latestEnd.push_back(latestEnd.empty() ? end : std::max(latestEnd.back(), end));
    // Overlapping by more than a millionth of a beat: a playing clip starts before this one ends, and ends after
    // it starts.
    const auto coversPlaying = [&](double start, double end) {
        // Finds the first playing clip that starts at or after the muted clip's end, less the
        // tolerance. The `count` clips ahead of it are the only ones that can overlap, and the
        // running maximum at `count - 1` tells whether one of them is still playing at `start`. A
        // count of zero must be tested first, as there is then no entry to read.
        const auto before = std::ranges::lower_bound(playing, end - 1e-6, {}, &std::pair<double, double>::first);
        const auto count = before - playing.begin();
        return count > 0 && start < latestEnd[static_cast<size_t>(count - 1)] - 1e-6;
    };
    std::vector<ClipPtr> kept;
    for (const ClipPtr& clip : clips) {
        // Muted clips are held against playing ones only, so two muted clips that overlap each
        // other both stay. The order of the clips is kept, and `leftOut` is added to, not reset.
        if (clip->muted && coversPlaying(clip->start, clip->start + clip->length)) {
            ++leftOut;
        } else {
            kept.push_back(clip);
        }
    }
    return kept;
}

}  // namespace

// One leaf track being written, with what its steps share.
struct TrackWriter::Leaf {
    // The references are not owned: writer, inputs and track must outlive the `Leaf`, which `leaf`
    // ensures by keeping it as a local.
    TrackWriter& w;
    const Inputs& in;
    const Track& track;
    // Tells which element was made for the track, not which clips it has; clips of the other kind
    // are dropped with a warning.
    bool midi;
    XmlElement element;
    // Empty until `route` has run, which therefore comes before each step that writes clips.
    XmlElement sequencer;
    std::optional<std::map<int, std::string>> targets;  // controller targets by slot, read when a clip needs them
    int mutedOut = 0;
    int remaining = 0;  // clips after the muted ones were left out
    // Clips that `trimmed` kept. `remaining` less this gives the fully covered ones, and on a MIDI
    // track it is also the first launcher clip's id.
    int laidOut = 0;
    // Clips that the next one cuts, where it starts and how many of their notes it leaves unplayed.
    struct CutOff {
        std::string clip;
        double at;
        int64_t notes;
    };
    std::vector<CutOff> cutOff;
    // Audio clips that the next one cuts, where it starts and how many beats of theirs it leaves unplayed.
    struct AudioCut {
        std::string clip;
        double at;
        double beats;
    };
    std::vector<AudioCut> audioCut;
    int64_t coveredNotes = 0;  // of the clips that later ones cover whole

    void route();
    void writeMonitoring();
    // The track's controller targets, for the envelopes of a clip with these lanes: read once, where a clip has any.
    const std::map<int, std::string>& controllerTargets(const MidiClip& clip, const std::vector<AutomationPtr>& extra);
    void envelopesWritten(ClipEnvelopesWritten written);
    void arrangementMidi(const std::vector<AutomationPtr>& controllerLanes);
    void arrangementAudio(const std::vector<AutomationPtr>& controllerLanes);
    void reportClips();
    void reportAudioCuts();
    void overlappingNotes();
    void launcherClips();
};

// Sets up the track's inputs and outputs before any clip is written. The two `take` calls pick up
// what `leafRouted` left under this track's serial, so it has to register them before it calls
// `leaf`. A layout without an element that a required route needs ends the conversion with an
// error, while optional settings are passed over.
void TrackWriter::Leaf::route() {
    sequencer = element.child("DeviceChain/MainSequencer");
    if (!sequencer) throw ConversionError("Live template track layout");
    writeMonitoring();
    w.audioInput(element, track);
    const XmlElement midiRouting = element.child("DeviceChain/MidiInputRouting");
    // An effect's output takes precedence over the track's own MIDI input. The monitoring set here
    // replaces what `writeMonitoring` wrote just before, so that call must stay ahead of this one.
    if (const auto from = w.routing_.takeDeviceInput(track.serial())) {
        if (!midiRouting) throw ConversionError("Live template track layout");
        TrackRouting::writeRoute(midiRouting, TrackRouting::deviceOutput(*from));
        // It holds no clips, and plays what its effect plays it whether or not it is armed.
        sv(sequencer, "MonitoringEnum", monitoringCode(Monitoring::in));
    } else if (midiRouting && midi && !track.midiFrom.lock() && track.midiIn) {
        // The track's plain MIDI input is written only if no living source track is named in
        // `midiFrom`; with one, the block at the end of this method sets the input instead.
        TrackRouting::writeRoute(midiRouting, LiveFormat::midiInputRoute(*track.midiIn));
    }
    if (w.routing_.takeSendsOnly(track.serial())) {
        const XmlElement routing = element.child("DeviceChain/AudioOutputRouting");
        if (!routing) throw ConversionError("Live template track layout");
        TrackRouting::writeRoute(routing, LiveFormat::sendsOnlyRoute());
    }
    if (track.midiFrom.lock()) {
        if (midi) {
            w.routing_.midiInput(element, track.midiFrom, track.midiFromBeforeEffects);
        } else {
            // An audio track has no use for notes from another track, so the connection is only
            // recorded as lost.
            w.routing_.midiInputLost();
        }
    }
}

// What the track plays of its input, and whether it is armed, where the track's layout has them.
void TrackWriter::Leaf::writeMonitoring() {
    // Each setting is tested for first, so a layout that lacks one still converts without it.
    if (sequencer.child("MonitoringEnum")) sv(sequencer, "MonitoringEnum", monitoringCode(track.monitoring));
    if (sequencer.child("Recorder/IsArmed")) sv(sequencer, "Recorder/IsArmed", track.armed);
}

// Counted as the set counts them: from the first envelope written.
void TrackWriter::Leaf::envelopesWritten(ClipEnvelopesWritten written) {
    if (written.lanes == 0) return;
    w.counts_["clip_automation_lanes"] += written.lanes;
    w.counts_["clip_automation_points"] += written.points;
}

const std::map<int, std::string>& TrackWriter::Leaf::controllerTargets(const MidiClip& clip,
                                                                       const std::vector<AutomationPtr>& extra) {
    // A clip with no lanes of its own and no extra ones gets a shared empty map, and the track's
    // controllers are not read for it. The other result is a reference into this `Leaf` and lasts
    // as long as it does.
    static const std::map<int, std::string> none;
    if (clip.automation.empty() && extra.empty()) return none;
    if (targets) return *targets;
    // Made before the loop, so that a track without usable controllers is remembered as an empty
    // map and not read again for the next clip.
    targets.emplace();
    for (const XmlElement& controller : sequencer.child("MidiControllers").kids()) {
        const auto slot = LiveFormat::controllerTargetIndex(controller.name());
        if (!slot) continue;
        if (const auto targetID = controller.attr("Id")) {
            (*targets)[*slot] = std::string(*targetID);
        } else {
            // The last element for a slot decides: one without an `Id` also removes the target
            // that an earlier element gave the same slot.
            targets->erase(*slot);
        }
    }
    return *targets;
}

// Lays out the MIDI clips in stages: muted clips in the way go first, then `trimmed` shortens or
// drops those that others cover, and only then are the track's controller lanes sliced to the
// resulting spans. Slicing must come after trimming, because the slices are matched to the kept
// clips by index and cut to their final lengths.
void TrackWriter::Leaf::arrangementMidi(const std::vector<AutomationPtr>& controllerLanes) {
    const XmlElement events = sequencer.child("ClipTimeable/ArrangerAutomation/Events");
    if (!events) throw ConversionError("Live template MidiTrack layout");
    const auto clips = playable(track.midiClips, mutedOut);
    remaining = static_cast<int>(clips.size());
    // The last function gives 0 for a clip with neither notes nor automation and 1 for any other,
    // so that `trimmed` can tell empty clips from those with content.
    const auto kept = trimmed(
        clips, [](const MidiClipPtr& c) { return c->start; }, [](const MidiClipPtr& c) { return c->length; },
        [](const MidiClipPtr& c) { return c->notes.empty() && c->automation.empty() ? 0 : 1; });
    laidOut = static_cast<int>(kept.size());
    // Adds the notes of all clips, then takes away those of the kept ones, which leaves the notes
    // of the dropped clips. With clips of 10, 4 and 6 notes of which the second is dropped, 20
    // less 16 gives 4. Notes lost from a clip that is merely shortened are not in here; they go to
    // `cutOff`.
    for (const MidiClipPtr& clip : clips) coveredNotes += std::ssize(clip->notes);
    for (const auto& k : kept) coveredNotes -= std::ssize(k.item->notes);
    std::vector<ClipSpan> spans;
    for (const auto& k : kept) spans.push_back({k.item->start, k.length});
    const auto slices = trackMidiSlices(controllerLanes, spans);
    if (!controllerLanes.empty()) {
        // Controller lanes of the track can live only inside clips. With at least one clip they
        // count as split, and their changes outside the spans as lost; with no clip the lanes are
        // lost whole.
        if (!kept.empty()) {
            in.shared.losses.trackMidiLanesSplit += static_cast<int>(controllerLanes.size());
            for (const AutomationPtr& lane : controllerLanes)
                in.shared.losses.trackMidiChangesOutside += laneOutside(*lane, spans);
        } else {
            in.shared.losses.trackMidiLanes += static_cast<int>(controllerLanes.size());
        }
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        const MidiClip& clip = *kept[k].item;
        std::set<LaneKey> own;
        for (const AutomationPtr& lane : clip.automation) own.insert(laneKey(*lane));
        std::vector<AutomationPtr> extra;
        for (const AutomationPtr& slice : slices[k]) {
            // Where the clip has a lane for the same key, its own lane wins and the track's slice
            // is dropped and counted, so that one controller does not get two envelopes in a clip.
            if (own.contains(laneKey(*slice))) {
                ++in.shared.losses.shadowedClipParts;
            } else {
                extra.push_back(slice);
            }
        }
        // The clip's place in `kept` serves as its id, so ids run from 0 without gaps, and the
        // trimmed length is written in place of the clip's own.
        const auto [written, notes] = midiClipEl(events, static_cast<int>(k), clip.start, kept[k].length, clip, false,
                                                 clipColour(clip.color, track.color));
        envelopesWritten(clipEnvelopes(written, clip, controllerTargets(clip, extra), extra, in.shared.losses));
        clipSettings(written, clip.groove, std::nullopt, in.plan.grooveIds);
        // Notes that the shortened clip no longer reaches are reported and taken off the count of
        // written notes. A clip at beat 8 with length 8, kept for 4 beats, is listed as cut at
        // beat 12 if it loses notes; a cut that loses none is not listed.
        const int64_t unplayed = notesCutOff(clip, kept[k].length);
        if (unplayed > 0) cutOff.push_back({clip.name, clip.start + kept[k].length, unplayed});
        w.counts_["notes"] += notes - unplayed;
        ++w.counts_["midi_clips"];
    }
    if (!track.audioClips.empty())
        in.shared.song.warnings.push_back(fmt::format("{}: {} on a MIDI track dropped", track.name,
                                                      counted(std::ssize(track.audioClips), "audio clip")));
}

// Works as `arrangementMidi` does, without notes or envelopes. The constant 0 given to `trimmed`
// makes all audio clips equal in content.
void TrackWriter::Leaf::arrangementAudio(const std::vector<AutomationPtr>& controllerLanes) {
    const XmlElement events = sequencer.child("Sample/ArrangerAutomation/Events");
    if (!events) throw ConversionError("Live template AudioTrack layout");
    const auto clips = playable(track.audioClips, mutedOut);
    remaining = static_cast<int>(clips.size());
    const auto kept = trimmed(
        clips, [](const AudioClipPtr& c) { return c->start; }, [](const AudioClipPtr& c) { return c->length; },
        [](const AudioClipPtr&) { return 0; });
    laidOut = static_cast<int>(kept.size());
    int made = 0;
    for (const auto& k : kept) {
        const AudioClip& clip = *k.item;
        const XmlElement written = w.audioClip(events, clip, made, clip.start, k.length, false,
                                               clipColour(clip.color, track.color), in.shared);
        // `audioClip` may give no element. The clip then takes no id, since `made` moves on only
        // for written clips, and it adds nothing to the counts or cuts.
        if (!written) continue;
        if (clip.muted) mute(written);
        clipSettings(written, clip.groove, std::nullopt, in.plan.grooveIds);
        // The tolerance keeps rounding in the lengths from being reported as a cut. A clip of 16
        // beats at beat 32, kept for 12, is listed as cut at beat 44 with 4 beats unplayed.
        if (k.length < clip.length - 1e-6)
            audioCut.push_back({clip.name, clip.start + k.length, clip.length - k.length});
        ++made;
        ++w.counts_["audio_clips"];
    }
    if (!track.midiClips.empty())
        in.shared.song.warnings.push_back(fmt::format("{}: {} on an audio track dropped", track.name,
                                                      counted(std::ssize(track.midiClips), "MIDI clip")));
    // An audio track has no MIDI clips to hold controller lanes, so all of them count as lost.
    in.shared.losses.trackMidiLanes += static_cast<int>(controllerLanes.size());
}

// Reads what the arrangement step left, so it must run after it. Each loss is told once:
// `remaining` was taken after the muted clips went, so these are not counted again as covered.
void TrackWriter::Leaf::reportClips() {
    if (mutedOut > 0)
        in.shared.song.warnings.push_back(fmt::format("{}: {} left out ({} clips that play)", track.name,
                                                      counted(mutedOut, "muted clip"),
                                                      agreeing(mutedOut, "it overlaps", "they overlap")));
    if (const int covered = remaining - laidOut; covered > 0) {
        // The notes are mentioned only if there are any, which leaves them out for audio tracks,
        // where `coveredNotes` stays 0.
        const std::string notes = coveredNotes > 0 ? fmt::format(", with {} {}", agreeing(covered, "its", "their"),
                                                                 counted(coveredNotes, "note"))
                                                   : "";
        in.shared.song.warnings.push_back(
            fmt::format("{}: {} dropped{}", track.name, counted(covered, "fully overlapped clip"), notes));
    }
    // Comes before the early return below, since on an audio track `cutOff` is empty and its cuts
    // would otherwise go unreported.
    reportAudioCuts();
    if (cutOff.empty()) return;
    int64_t notes = 0;
    std::vector<std::string> clips;
    for (const CutOff& cut : cutOff) {
        notes += cut.notes;
        const std::string name = cut.clip.empty() ? "a clip" : fmt::format("'{}'", cut.clip);
        clips.push_back(fmt::format("{} cut at beat {:g}: {}", name, cut.at, cut.notes));
    }
    in.shared.song.warnings.push_back(
        fmt::format("{}: {} left out where the next clip starts and cuts {} ({}): Live plays one arrangement clip "
                    "of a track at a time",
                    track.name, counted(notes, "note"), agreeing(std::ssize(cutOff), "its clip", "their clips"),
                    join(clips, "; ")));
}

void TrackWriter::Leaf::reportAudioCuts() {
    if (audioCut.empty()) return;
    std::vector<std::string> clips;
    for (const AudioCut& cut : audioCut) {
        const std::string name = cut.clip.empty() ? "a clip" : fmt::format("'{}'", cut.clip);
        clips.push_back(fmt::format("{} cut at beat {:g}, {:g} {} of it unplayed", name, cut.at, cut.beats,
                                    cut.beats == 1 ? "beat" : "beats"));
    }
    in.shared.song.warnings.push_back(
        fmt::format("{}: {} cut where the next clip starts ({}): Live plays one arrangement clip of a track at a time",
                    track.name, counted(std::ssize(audioCut), "audio clip"), join(clips, "; ")));
}

// Looks at the notes as the song holds them, in arrangement and launcher clips alike, and adds
// them up so that a track gets one message of each kind. Notes that start together are left out
// and give a warning; notes that end early give a to-do, as the user may want to change their
// lengths.
void TrackWriter::Leaf::overlappingNotes() {
    int cut = 0, stacked = 0;
    const auto count = [&](const MidiClip& clip) {
        cut += overlapCut(clip.notes);
        stacked += stackedNotes(clip.notes);
    };
    for (const MidiClipPtr& clip : track.midiClips) count(*clip);
    for (const auto& [scene, clip] : track.slots) {
        if (clip.midi()) count(*clip.midi());
    }
    if (stacked > 0)
        in.shared.song.warnings.push_back(
            fmt::format("{}: {} left out: {} with another note of {} key, and Live holds one "
                        "note per key (the longest, or the last, is kept)",
                        track.name, counted(stacked, "note"), agreeing(stacked, "it starts", "they start"),
                        agreeing(stacked, "its", "their")));
    if (cut == 0) return;
    Todo::add(in.shared.song,
              {.track = track.name,
               .kind = "track",
               .what = "Notes",
               .problem = fmt::format("{} overlapped a later note on the same key; Live holds one note per key, so {} "
                                      "where the next starts (or, starting together, only the longest is kept)",
                                      counted(cut, "note"), agreeing(cut, "it ends", "they end")),
               .action = "Check the notes' lengths."});
}

// Fills the clip slots that the sequencer element already has; scenes outside that list are
// skipped, as there is no element to write into. It must follow the arrangement step, whose clips
// use up the first ids. A MIDI track goes on from `laidOut`, whereas an audio track counts the
// elements present, because some kept clips may not have been written.
void TrackWriter::Leaf::launcherClips() {
    const std::vector<XmlElement> slotElements = sequencer.all("ClipSlotList/ClipSlot");
    const auto inRange = [&](int scene) { return scene >= 0 && scene < static_cast<int>(slotElements.size()); };
    int otherKind = 0;
    for (const auto& [scene, clip] : track.slots) {
        if (inRange(scene) && (clip.midi() != nullptr) != midi) ++otherKind;
    }
    if (otherKind > 0)
        in.shared.song.warnings.push_back(
            fmt::format("{}: {} dropped ({})", track.name, counted(otherKind, "launcher clip"),
                        midi ? "audio clips on a MIDI track" : "MIDI clips on a audio track"));
    for (const int scene : track.slotsWithoutStop) {
        if (inRange(scene) && slotElements[scene].child("HasStop")) sv(slotElements[scene], "HasStop", false);
    }
    // Launcher clips number on after the arrangement's.
    int clipID = midi ? laidOut : static_cast<int>(sequencer.child("Sample/ArrangerAutomation/Events").kids().size());
    // Ids move on only for clips that are written. With 3 arrangement clips, ids 0 to 2 are taken,
    // and the first launcher clip gets 3 whatever its scene.
    for (const auto& [scene, clip] : track.slots) {
        if (!inRange(scene)) continue;
        const XmlElement holder = slotElements[scene].child("ClipSlot/Value");
        if (!holder || (clip.midi() != nullptr) != midi) continue;
        if (midi) {
            const MidiClip& launcher = *clip.midi();
            // A launcher clip has no place on the timeline, so it starts at 0 with its full
            // length, and unlike an arrangement clip it brings its own loop and launch
            // quantisation.
            const auto [written, notes] = midiClipEl(holder, clipID, 0, launcher.length, launcher, launcher.loop,
                                                     clipColour(launcher.color, track.color));
            envelopesWritten(clipEnvelopes(written, launcher, controllerTargets(launcher, {}), {}, in.shared.losses));
            clipSettings(written, launcher.groove, launcher.launchQuantisation, in.plan.grooveIds);
            w.counts_["notes"] += notes;
        } else {
            const AudioClip& launcher = *clip.audio();
            const XmlElement written = w.audioClip(holder, launcher, clipID, 0, launcher.length, launcher.loop,
                                                   clipColour(launcher.color, track.color), in.shared);
            if (!written) continue;
            if (launcher.muted) mute(written);
            clipSettings(written, launcher.groove, launcher.launchQuantisation, in.plan.grooveIds);
        }
        ++clipID;
        ++w.counts_["slot_clips"];
    }
}

TrackWriter::WrittenLeaf TrackWriter::leaf(const TrackPtr& track, int groupID, bool withMixer,
                                           const std::optional<std::vector<AutomationPtr>>& givenLanes,
                                           const Inputs& in) {
    // The kind decides first, then the clips: a track of another kind that has MIDI clips and no
    // audio clips is written as a MIDI track, while one with both becomes an audio track and loses
    // its MIDI clips.
    const bool midi = track->kind == TrackKind::instrument || track->kind == TrackKind::midi ||
                      (!track->midiClips.empty() && track->audioClips.empty());
    // Given lanes replace the channel's own even when the list is empty; only a missing list falls
    // back to the channel, and without a mixer there are none.
    const std::vector<AutomationPtr> controllerLanes = givenLanes  ? *givenLanes
                                                       : withMixer ? midiLanes(track->channel)
                                                                   : std::vector<AutomationPtr>{};
    const int id = in.shared.ids.newTrack();
    const XmlElement element = newTrack(midi ? "MidiTrack" : "AudioTrack", track->name,
                                        withMixer ? track->channel : nullptr, groupID, id, track->color, in);
    writeDelay(element, *track, in.shared.song);
    Leaf leafTrack{*this, in, *track, midi, element, {}, {}};
    // The order is fixed: `route` sets the sequencer, the arrangement step needs it and fills the
    // counts, and the reports and launcher clips depend on those.
    leafTrack.route();
    if (midi) {
        leafTrack.arrangementMidi(controllerLanes);
    } else {
        leafTrack.arrangementAudio(controllerLanes);
    }
    leafTrack.reportClips();
    if (midi) leafTrack.overlappingNotes();
    leafTrack.launcherClips();
    return {id, element};
}

namespace {

// A MIDI effect that Live loads only as an instrument, and the copy of it that plays on a track of its own.
std::optional<std::pair<PluginPtr, PluginPtr>> midiFxRoute(const Track& track) {
    // Gives the first effect that qualifies, as a pair of the original and a new plug-in to play
    // it. Only tracks without children that are of a MIDI kind or hold MIDI clips are considered,
    // and the track must have a channel. Later effects that would qualify too stay where they are.
    if (!track.children.empty()) return std::nullopt;
    if (!(track.kind == TrackKind::instrument || track.kind == TrackKind::midi || !track.midiClips.empty()))
        return std::nullopt;
    for (const PluginPtr& plugin : track.channel->plugins) {
        // Passes over what is not an enabled third-party note effect; a disabled one has no effect
        // on the notes, so it needs no track.
        if (plugin->role != PluginRole::noteFX || plugin->stock || plugin->sampler || !plugin->enabled) continue;
        if (plugin->format == PluginFormat::vst3) {
            if (!isHex32(plugin->pluginID) || !VST3Twins::installed(plugin->pluginID, plugin->name, plugin->vendor))
                continue;
            // A separate object is needed, because `leafRouted` changes the player's role and the
            // original must stay as it was for `instrumentTrack` and the to-do.
            PluginPtr player = std::make_shared<Plugin>(plugin->name);
            player->format = plugin->format;
            player->role = plugin->role;
            player->vendor = plugin->vendor;
            player->pluginID = plugin->pluginID;
            player->state = plugin->state;
            player->stateExt = plugin->stateExt;
            player->enabled = plugin->enabled;
            player->presetName = plugin->presetName;
            player->sourceApp = plugin->sourceApp;
            return std::pair(plugin, player);
        }
        if (plugin->format == PluginFormat::au) {
            // An Audio Unit is played by its VST3 twin, if one is found; otherwise the search goes
            // on to the next plug-in. The twin's own name, vendor and id replace the original's.
            const auto twin = VST3Twins::midiFxTwin(plugin->pluginID, plugin->name, plugin->vendor);
            if (!twin) continue;
            PluginPtr player = std::make_shared<Plugin>(twin->name);
            player->format = PluginFormat::vst3;
            player->role = PluginRole::noteFX;
            player->vendor = twin->vendor;
            player->pluginID = twin->cid;
            // The state is converted for the twin and may come back empty. The extension is set
            // only along with a state, and `routedTodo` tells the user when the settings were
            // lost.
            player->state = VST3Twins::twinPreset(twin->cid, plugin->state, twin->auVersion);
            player->stateExt = player->state ? ".vstpreset" : "";
            player->enabled = plugin->enabled;
            player->presetName = plugin->presetName;
            return std::pair(plugin, player);
        }
    }
    return std::nullopt;
}

// The track that plays a routed MIDI effect: the notes and the player, its audio to the sends only.
TrackPtr playingTrack(const Track& track, const PluginPtr& player) {
    const TrackPtr playing = trackPlaying(track, fmt::format("{} ({})", track.name, player->name), TrackKind::midi);
    // The delay goes with the notes to the playing track; `instrumentTrack` does not copy it.
    copyDelay(track, *playing);
    playing->channel->plugins.push_back(player);
    return playing;
}

// The track itself, without clips and without the routed effect, which takes its MIDI from the playing track.
TrackPtr instrumentTrack(const Track& track, const PluginPtr& routed) {
    // The kind has to be `instrument`: without clips, `leaf` has only the kind to tell it to make
    // a MIDI track, which can take the effect's output.
    auto instrument = std::make_shared<Track>(track.name, TrackKind::instrument);
    instrument->color = track.color;
    instrument->comment = track.comment;
    // The effect is left out by identity, not by name, so a second copy of the same plug-in on the
    // channel stays.
    instrument->channel = channelLike(*track.channel, [&routed](const PluginPtr& plugin) { return plugin != routed; });
    return instrument;
}

// What the user is to check of a MIDI effect that plays on a track of its own.
void routedTodo(Project& song, const Track& track, const Plugin& routed, const Plugin& player,
                const std::string& playingName) {
    // Lost settings and a caveat exclude each other: the first needs a player without state, the
    // second one with state. So the action below never has to cover both.
    const bool settingsLost = routed.state && !routed.state->empty() && (!player.state || player.state->empty());
    const bool au = routed.format == PluginFormat::au;
    const std::string caveat =
        au && player.state && !player.state->empty() ? VST3Twins::stateCaveat(routed.pluginID) : "";
    std::string problem = fmt::format("played by '{}'", player.name);
    if (au) problem += fmt::format(" (its VST3, the Audio Unit '{}' cannot load in Live)", routed.name);
    problem += fmt::format(
        " on its own track '{}' with this track's notes, its own sound off (Audio To: Sends Only); this track takes "
        "its MIDI from it (MIDI From, monitoring In)",
        playingName);
    if (settingsLost) problem += "; its settings were not carried over: it starts at its defaults";
    if (!caveat.empty()) problem += "; " + caveat;
    const std::string action = settingsLost ? "Set the plug-in up again as in the original project."
                               : !caveat.empty()
                                   ? "Compare the plug-in's settings with the original project and set them again "
                                     "where they differ."
                                   : "Check that the plug-in plays as before (open it once; a licence may be needed).";
    Todo::add(song,
              {.track = track.name, .kind = "midi_fx", .what = routed.name, .problem = problem, .action = action});
}

}  // namespace

// Writes one track, or two if a MIDI effect has to be routed: first the track that plays the notes
// into the effect, then the instrument track that listens to it. The playing track must come
// first, as the instrument's input is built from the id it receives.
void TrackWriter::leafRouted(const TrackPtr& track, int groupID, const Inputs& in) {
    const auto route = midiFxRoute(*track);
    if (!route) {
        leaf(track, groupID, true, std::nullopt, in);
        return;
    }
    const auto& [routed, player] = *route;
    // Live loads the effect only as an instrument, so the player takes that role before its track
    // is written; the original in `routed` keeps its own.
    player->role = PluginRole::instrument;

    const TrackPtr playing = playingTrack(*track, player);
    // Registered before `leaf` runs, because `route` looks it up while writing the track; later it
    // would have no effect on the output routing.
    routing_.sendsOnly(playing->serial());
    const int playingID = leaf(playing, groupID, true, std::nullopt, in).id;

    const TrackPtr instrument = instrumentTrack(*track, routed);
    const TrackRouting::DeviceInput effect{playingID, playing->name, player->name};
    // Likewise registered before the instrument track is written, under the serial of the new
    // track and not of the original.
    routing_.deviceInput(instrument->serial(), effect);
    leaf(instrument, groupID, true, std::nullopt, in);
    // The track sounds from its instrument track. Its MIDI plays on the playing track, where the effect sits in the
    // instrument's place: before the effect it is that track's, after it the effect's output.
    if (const auto* sound = routing_.find(instrument->channel->serial()))
        routing_.written(track->channel->serial(), *sound);
    routing_.midiPlaysOn(track->channel->serial(), TrackRouting::trackMidi(playingID, playing->name, true),
                         TrackRouting::deviceOutput(effect));
    ++counts_["midi_fx_routed"];
    if (!track->audioClips.empty())
        in.shared.song.warnings.push_back(
            fmt::format("{}: {} dropped (the track is written as MIDI tracks, to play its MIDI effect '{}')",
                        track->name, counted(std::ssize(track->audioClips), "audio clip"), routed->name));
    routedTodo(in.shared.song, *track, *routed, *player, playing->name);
}

}  // namespace trell::AbletonWriter
