/*
 * Reworks drum machine groups for targets that hold them in another way. A pad has a trigger key,
 * `note`, by which the group's clips address it, and a played key, `play`, which its instrument
 * hears; the functions translate between the two. split hands the group's notes to the pads, and
 * playAtRoot moves pads to their samplers' root keys. Both change the song in place and store the
 * old values in a Restore first, so each keep must come before its change. kitSampler and kitClips
 * return a new sampler and a list of clips, and leave the tracks as they are.
 */
#include "devices/sampler/DrumPads.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/SamplerPreset.h"

namespace trell::DrumPads {
namespace {

bool isGroup(const Track& track) { return !track.children.empty() && track.stack != StackKind::folder; }

bool hasPad(const Track& track) {
    return std::ranges::any_of(track.children, [](const TrackPtr& child) { return child->drumPad.has_value(); });
}

// A child that is itself a pad is no sub-group, even with children of its own; rackProblem then
// turns it down as no instrument track.
bool isSubGroup(const Track& child) {
    return !child.drumPad && !child.children.empty() && child.kind == TrackKind::group &&
           child.stack != StackKind::folder;
}

bool playsNotes(TrackKind kind) { return kind == TrackKind::instrument || kind == TrackKind::midi; }

int64_t noteCount(const std::vector<MidiClipPtr>& clips) {
    int64_t count = 0;
    for (const MidiClipPtr& clip : clips) count += std::ssize(clip->notes);
    return count;
}

int64_t noteCount(const std::map<int, MidiClipPtr>& clips) {
    int64_t count = 0;
    for (const auto& [scene, clip] : clips) count += std::ssize(clip->notes);
    return count;
}

bool hasAudioSlot(const Track& track) {
    return std::ranges::any_of(track.slots, [](const auto& slot) { return slot.second.audio() != nullptr; });
}

// Clips without a note on the keys drop out, so positions in the result need not match those in
// the input.
std::vector<MidiClipPtr> keptClips(const std::vector<MidiClipPtr>& clips, const std::set<int>& keys) {
    std::vector<MidiClipPtr> kept;
    for (const MidiClipPtr& clip : clips) {
        if (MidiClipPtr part = keepKeys(*clip, keys)) kept.push_back(std::move(part));
    }
    return kept;
}

// The first device of the pad's chain with a sampler, of any role or of instruments only.
SamplerPtr samplerOf(const Track& pad, bool instrumentsOnly) {
    for (const PluginPtr& plugin : pad.channel->plugins) {
        // Hands out the device's own sampler and no copy: playAtRoot retunes the song through it.
        if (plugin->sampler && (!instrumentsOnly || plugin->role == PluginRole::instrument)) return plugin->sampler;
    }
    return nullptr;
}

std::string quotedNames(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    for (const std::string& name : names) quoted.push_back("'" + name + "'");
    return join(quoted, ", ");
}

// The zones of a pad's sampler that play its played key, moved onto its trigger key at the level of its fader.
std::vector<SampleZonePtr> padZones(const SamplerPtr& sampler, const DrumPad& pad, double fader) {
    std::vector<SampleZonePtr> zones;
    for (const SamplerPtr& single : SamplerPreset::zoneList(sampler)) {
        // A zone that does not cover the played key is silent for this pad, so the kit has no use
        // for it.
        if (pad.play < single->keyLo || pad.play > single->keyHi) continue;
        SampleZonePtr zone = single->asZone();
        // Shifting the root by the same distance as the key keeps the pitch. With trigger key 36,
        // played key 60 and root 60, the root becomes 36, so key 36 sounds as key 60 did.
        zone->rootKey += pad.note - pad.play;
        // Both values are in decibels, so the fader's gain is added and not multiplied.
        zone->volume += fader;
        zone->keyLo = zone->keyHi = std::clamp(pad.note, 0, 127);
        zones.push_back(std::move(zone));
    }
    return zones;
}

// The base sampler's settings, playing the first zone itself and the others as its zones.
SamplerPtr kitOf(const Sampler& base, const std::vector<SampleZonePtr>& zones) {
    SamplerPtr sampler = base.copyOne();
    // Needs at least one zone; kitSampler returns before this call when it has found none.
    sampler->takeZone(*zones.front());
    sampler->zones.assign(zones.begin() + 1, zones.end());
    // In a mono sampler one pad would cut off another.
    sampler->mono = false;
    return sampler;
}

}  // namespace

bool isDrumGroup(const Track& track, bool slots) {
    if (track.children.empty()) return false;
    // Launcher clips are gathered only when the arrangement has none and the caller counts slots.
    if (track.midiClips.empty() && !(slots && !slotMidi(track).empty())) return false;
    return track.stack != StackKind::folder && hasPad(track);
}

bool isKitGroup(const Track& track) { return isGroup(track) && hasPad(track); }

std::map<int, MidiClipPtr> slotMidi(const Track& track) {
    std::map<int, MidiClipPtr> clips;
    for (const auto& [scene, slot] : track.slots) {
        // Slots that hold no MIDI are left out, so a scene missing here may still hold audio on
        // the track.
        if (MidiClipPtr clip = slot.midi()) clips.emplace(scene, std::move(clip));
    }
    return clips;
}

MidiClipPtr keepKeys(const MidiClip& clip, const std::set<int>& keys) {
    std::vector<Note> kept;
    for (const Note& note : clip.notes) {
        if (keys.contains(note.key)) kept.push_back(note);
    }
    // Null rather than an empty clip lets callers use the result as the test for whether anything
    // was kept.
    if (kept.empty()) return nullptr;
    MidiClipPtr copy = clip.copy();
    copy->notes = std::move(kept);
    return copy;
}

std::map<NoteRow, int> noteRows(const std::vector<MidiClipPtr>& clips) {
    std::map<NoteRow, int> rows;
    for (const MidiClipPtr& clip : clips) {
        for (const Note& note : clip->notes) {
            // Counting the rows makes the comparison independent of the order of clips and notes,
            // while doubled notes still differ from single ones: two equal notes give one row with
            // 2. A clip without notes leaves no row, so it makes no difference either.
            ++rows[{clip->start, clip->length, clip->name, note.time, note.duration, note.key, note.velocity}];
        }
    }
    return rows;
}

MidiClipPtr padClip(const MidiClip& clip, const DrumPad& pad) {
    std::vector<Note> notes;
    for (const Note& note : clip.notes) {
        // Pads that share a trigger key each get their own copy of the note.
        if (note.key != pad.note) continue;
        Note moved = note;
        moved.key = std::clamp(pad.play, 0, 127);
        notes.push_back(moved);
    }
    if (notes.empty()) return nullptr;
    // Built field by field and not with copy(), so a field added to MidiClip reaches the pads only
    // when it is also set here.
    auto result = std::make_shared<MidiClip>(clip.start, clip.length, clip.name);
    result->loop = clip.loop;
    result->launchStart = clip.launchStart;
    result->loopStart = clip.loopStart;
    result->color = clip.color;
    result->comment = clip.comment;
    result->muted = clip.muted;
    result->notes = std::move(notes);
    return result;
}

std::vector<MidiClipPtr> padClips(const Track& group, const Track& pad) {
    std::vector<MidiClipPtr> clips;
    if (!pad.drumPad) return clips;
    for (const MidiClipPtr& clip : group.midiClips) {
        if (MidiClipPtr part = padClip(*clip, *pad.drumPad)) clips.push_back(std::move(part));
    }
    return clips;
}

std::set<int> padKeys(const Track& track) {
    std::set<int> keys;
    for (const TrackPtr& child : track.children) {
        if (child->drumPad) {
            // A child that is a pad gives its own key, and its children are not searched.
            keys.insert(child->drumPad->note);
        } else if (!child->children.empty()) {
            keys.merge(padKeys(*child));
        }
    }
    return keys;
}

// Filters the group's clips to the sub-group's trigger keys and asks whether exactly the same rows
// come out, first for the arrangement and then scene by scene for the launcher. Any audio in the
// sub-group makes the answer false.
bool fedNotes(const Track& group, const Track& subGroup) {
    const std::set<int> keys = padKeys(subGroup);
    if (noteRows(subGroup.midiClips) != noteRows(keptClips(group.midiClips, keys))) return false;
    if (!subGroup.audioClips.empty()) return false;
    const std::map<int, MidiClipPtr> groupSlots = slotMidi(group);
    for (const auto& [scene, slot] : subGroup.slots) {
        const MidiClipPtr own = slot.midi();
        const auto fed = groupSlots.find(scene);
        // A slot without MIDI, or in a scene where the group has none, cannot have been fed.
        if (!own || fed == groupSlots.end()) return false;
        const MidiClipPtr kept = keepKeys(*fed->second, keys);
        if (!kept || noteRows({own}) != noteRows({kept})) return false;
    }
    // The loop above sees only scenes that the sub-group has. This one finds those where the group
    // has notes for its pads and the sub-group has no clip.
    const std::map<int, MidiClipPtr> subSlots = slotMidi(subGroup);
    for (const auto& [scene, clip] : groupSlots) {
        if (keepKeys(*clip, keys) && !subSlots.contains(scene)) return false;
    }
    return true;
}

// Stops at the first obstacle, in the order of the children. A sub-group is judged by the same
// rules, and its reason is wrapped: "'B' has automation" inside 'A' becomes "the sub-group 'A':
// 'B' has automation".
std::optional<std::string> rackProblem(const Track& group) {
    if (!group.audioClips.empty() || hasAudioSlot(group)) return "the group holds audio clips";
    for (const TrackPtr& child : group.children) {
        const Channel& channel = *child->channel;
        // The output is a weak reference; while its target lives, the channel is routed somewhere
        // of its own.
        const bool routed = !channel.sends.empty() || !channel.output.expired();
        if (isSubGroup(*child)) {
            const auto reason = [&]() -> std::optional<std::string> {
                if (auto inner = rackProblem(*child)) return inner;
                // A sub-group may hold clips as long as they repeat what the group plays, whereas
                // a pad below may hold none at all.
                if (!fedNotes(group, *child)) return "it has notes of its own";
                if (routed || !channel.automation.empty()) return "it has sends, an output or automation of its own";
                return std::nullopt;
            }();
            if (reason) return fmt::format("the sub-group '{}': {}", child->name, *reason);
            continue;
        }
        if (!child->drumPad) return fmt::format("'{}' is not a pad", child->name);
        if (!playsNotes(child->kind) || !child->children.empty()) {
            return fmt::format("'{}' is not an instrument track", child->name);
        }
        if (!child->midiClips.empty() || !child->audioClips.empty() || !child->slots.empty()) {
            return fmt::format("'{}' has clips of its own", child->name);
        }
        if (routed) return fmt::format("'{}' has sends or an output of its own", child->name);
        if (!channel.automation.empty()) return fmt::format("'{}' has automation", child->name);
    }
    return std::nullopt;
}

void unpaddedWarnings(Project& song, std::string_view target) {
    for (const TrackPtr& track : song.allTracks()) {
        if (!isGroup(*track) || track->midiClips.empty() || !hasPad(*track)) continue;
        // Includes pads inside sub-groups, so a note for one of those is not reported as silent.
        const std::set<int> keys = padKeys(*track);
        int64_t total = 0;
        int64_t unpadded = 0;
        for (const MidiClipPtr& clip : track->midiClips) {
            for (const Note& note : clip->notes) {
                ++total;
                unpadded += !keys.contains(note.key);
            }
        }
        if (unpadded > 0) {
            song.warnings.push_back(
                fmt::format("drum machine '{}': {} of {} notes are on keys without a pad (silent in {})", track->name,
                            unpadded, total, target));
        }
    }
}

Restore split(Project& song, std::string_view target, bool slots, const std::function<bool(const Track&)>& only) {
    Restore restore;
    for (const TrackPtr& group : song.allTracks()) {
        if (!isDrumGroup(*group, slots) || (only && !only(*group))) continue;
        // Without slots this map stays empty, and so the launcher clips are neither handed out,
        // counted nor erased.
        const std::map<int, MidiClipPtr> slotClips = slots ? slotMidi(*group) : std::map<int, MidiClipPtr>{};
        const int64_t total = noteCount(group->midiClips) + noteCount(slotClips);
        int64_t moved = 0;

        for (const TrackPtr& pad : group->children) {
            if (!pad->drumPad) continue;
            const std::vector<MidiClipPtr> arrangement = padClips(*group, *pad);
            std::map<int, MidiClipPtr> padSlots;
            std::vector<std::string> collisions;
            for (const auto& [scene, clip] : slotClips) {
                MidiClipPtr part = padClip(*clip, *pad->drumPad);
                if (!part) continue;
                // The pad's own launcher clip wins, since a slot holds one clip; the group's notes
                // for that scene are dropped and reported.
                if (pad->slots.contains(scene)) {
                    // Scenes count from 0 in the model and from 1 in the message, so index 0 is
                    // reported as scene 1.
                    collisions.push_back(std::to_string(scene + 1));
                } else {
                    padSlots.emplace(scene, std::move(part));
                }
            }
            if (!collisions.empty()) {
                song.warnings.push_back(fmt::format(
                    "drum machine '{}': '{}' has its own launcher clips in scenes {}; the group's notes for them left "
                    "out",
                    group->name, pad->name, join(collisions, ", ")));
            }
            // Counts what the pads receive: a note that goes to two pads with the same trigger key
            // counts twice, and one lost to a collision not at all.
            moved += noteCount(arrangement) + noteCount(padSlots);

            // The old values must be stored before the lines below change them, the kind included,
            // as it may change last.
            restore.keep(pad, pad->midiClips);
            restore.keep(pad, pad->kind);
            restore.keep(pad, pad->slots);
            pad->midiClips.insert(pad->midiClips.end(), arrangement.begin(), arrangement.end());
            for (auto& [scene, clip] : padSlots) pad->slots.insert_or_assign(scene, Clip(clip));
            if (slots) {
                // A scene that left the group playing leaves its pads playing.
                restore.keep(pad, pad->slotsWithoutStop);
                pad->slotsWithoutStop.insert(group->slotsWithoutStop.begin(), group->slotsWithoutStop.end());
            }
            // A track of another kind would not be one that plays notes, and it has just been
            // given some.
            if (!playsNotes(pad->kind)) pad->kind = TrackKind::instrument;
        }

        restore.keep(group, group->midiClips);
        restore.keep(group, group->slots);
        // Cleared once the pads have their copies: earlier there would be nothing to hand out, and
        // left in place the notes would be held twice. Notes that no pad took go too, which the
        // two numbers in the warning show.
        group->midiClips.clear();
        // Erases the scenes that held MIDI; audio slots stay on the group.
        for (const auto& [scene, clip] : slotClips) group->slots.erase(scene);
        song.warnings.push_back(fmt::format(
            "drum machine '{}': {} gets each pad's notes on its own track ({} of {} notes; the group's pad routing is "
            "not recreated)",
            group->name, target, moved, total));
    }
    return restore;
}

Restore playAtRoot(Project& song) {
    Restore restore;
    for (const TrackPtr& group : song.allTracks()) {
        if (!isGroup(*group)) continue;
        for (const TrackPtr& pad : group->children) {
            if (!pad->drumPad) continue;
            const SamplerPtr sampler = samplerOf(*pad, false);
            if (!sampler) continue;
            const int root = sampler->rootKey;
            const int play = pad->drumPad->play;
            // With zones or a narrowed key range, another key could pick another sample or none,
            // so just a sampler that plays one sample over the whole keyboard is moved. A root
            // outside 0 to 127 is no key to play.
            if (root == play || root < 0 || root > 127 || !sampler->zones.empty() || sampler->keyLo > 0 ||
                sampler->keyHi < 127) {
                continue;
            }
            // With root 60 and played key 36, the notes go up by 24 and the tuning goes down by 24
            // semitones, so the pitch stays.
            const int delta = root - play;
            const bool fits = std::ranges::all_of(pad->midiClips, [delta](const MidiClipPtr& clip) {
                return std::ranges::all_of(clip->notes, [delta](const Note& note) {
                    return note.key + delta >= 0 && note.key + delta <= 127;
                });
            });
            // One note that would leave the range 0 to 127 keeps the whole pad as it is, since the
            // tuning applies to all its notes.
            if (!fits) continue;

            restore.keep(pad, pad->drumPad);
            restore.keep(sampler, sampler->tune);
            restore.keep(pad, pad->midiClips);
            sampler->tune += play - root;
            // A later padClip then sends the group's notes to the root key as well, which matches
            // the new tuning even when the pad has no notes yet.
            pad->drumPad->play = root;
            const bool hasNotes =
                std::ranges::any_of(pad->midiClips, [](const MidiClipPtr& clip) { return !clip->notes.empty(); });
            if (!hasNotes) continue;
            for (MidiClipPtr& clip : pad->midiClips) {
                // The stored list points to the same clips, so changing their notes in place would
                // change what is to be restored.
                MidiClipPtr moved = clip->copy();
                for (Note& note : moved->notes) note.key += delta;
                clip = std::move(moved);
            }
        }
    }
    return restore;
}

Kit kitSampler(const Track& /*group*/, const std::vector<TrackPtr>& pads) {
    SamplerPtr base;
    std::vector<SampleZonePtr> zones;
    std::vector<std::string> muted, panned, looped;
    for (const TrackPtr& pad : pads) {
        const SamplerPtr sampler = samplerOf(*pad, true);
        if (!sampler || !pad->drumPad) continue;
        // Tested before the base is chosen, so a muted pad gives neither zones nor its loop and
        // reverse settings to the kit.
        if (pad->channel->mute) {
            muted.push_back(pad->name);
            continue;
        }
        // The first pad that gets this far lends the kit its settings, and later pads are compared
        // with it.
        if (!base) base = sampler;
        // silentDB stands in for a fader at zero, whose gain has no finite level in decibels.
        const double fader = dbFromGain(pad->channel->volume, silentDB);
        for (SampleZonePtr& zone : padZones(sampler, *pad->drumPad, fader)) zones.push_back(std::move(zone));
        if (std::abs(pad->channel->pan) > 1e-6) panned.push_back(pad->name);
        if (sampler->loop != base->loop || sampler->reverse != base->reverse) looped.push_back(pad->name);
    }

    Kit kit;
    if (!muted.empty()) {
        kit.notes.push_back(fmt::format("the muted pads {} (left out of the kit, as in the song)", quotedNames(muted)));
    }
    if (!panned.empty()) kit.notes.push_back("the pan of the pads " + quotedNames(panned));
    if (!looped.empty()) {
        kit.notes.push_back(fmt::format("the loop / reverse setting of the pads {} (the kit plays every pad with the "
                                        "first pad's)",
                                        quotedNames(looped)));
    }
    // The notes gathered so far still go back, so the caller can tell why there is no sampler.
    if (!base || zones.empty()) return kit;
    const bool chokes =
        std::ranges::any_of(pads, [](const TrackPtr& pad) { return pad->drumPad && pad->drumPad->choke != 0; });
    if (chokes) kit.notes.push_back("the choke groups (pads that cut each other off)");

    kit.sampler = kitOf(*base, zones);
    return kit;
}

KitClips kitClips(const Track& group, const std::vector<TrackPtr>& pads) {
    // Starts with the group's own clips, shared and not copied; the pads' clips are added behind
    // them.
    KitClips result{group.midiClips, 0};
    for (const TrackPtr& pad : pads) {
        if (!pad->drumPad) continue;
        const int key = std::clamp(pad->drumPad->note, 0, 127);
        for (const MidiClipPtr& clip : pad->midiClips) {
            std::vector<Note> taken;
            for (const Note& note : clip->notes) {
                // The kit gives a pad one key, so it can play just its played key. With trigger
                // key 36 and played key 60, a note on 60 moves to 36, and one on 62 is left out.
                if (note.key != pad->drumPad->play) continue;
                Note moved = note;
                moved.key = key;
                taken.push_back(moved);
            }
            // Counted before the test for an empty result, so that a clip with nothing to take
            // still adds its notes.
            result.leftOut += std::ssize(clip->notes) - std::ssize(taken);
            if (taken.empty()) continue;
            MidiClipPtr copy = clip->copy();
            copy->notes = std::move(taken);
            result.clips.push_back(std::move(copy));
        }
    }
    return result;
}

}  // namespace trell::DrumPads
