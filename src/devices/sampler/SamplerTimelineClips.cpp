// The notes of a sampler track's timeline as audio clips: a file for each sound, and one for each run of sounds that
// overlap.

#include <fmt/core.h>

#include "devices/sampler/SamplerRenderer.h"

namespace trell::SamplerAudio {

// The steps depend on this order: `placeMixes` works out each mix's length, `allot` charges that
// length and empties the groups that do not fit, and only what is left decides which voices are
// rendered. Groups are emptied, not erased, and `renderVoices` holds pointers into them, so the
// vector must not be resized while it runs.
void Renderer::timelineClips(Voice& voice, const std::vector<PlanEntry>& plan, Track& audio) {
    const std::map<VoiceSound, int64_t> table = voiceTable(plan, voice.rate);
    const std::map<VoiceSound, int64_t> frames = framesToRender(voice, table);
    std::vector<Mix> groups = overlapGroups(clipItems(voice, plan, frames));
    placeMixes(voice, groups, frames);
    allot(voice, groups, frames);
    std::set<VoiceSound> singles, mixed;
    for (const Mix& group : groups) {
        if (group.items.size() == 1) singles.insert(group.items.front().v);
        for (const Placement& placement : group.placements) mixed.insert(placement.v);
    }
    const std::map<VoiceSound, Path> files = renderVoices(voice, table, singles, mixed, groups);
    addClips(groups, files, voice.rate, audio);
}

// Before anything is rendered: the files that fit the conversion's limit, in the order of the song. A voice's file
void Renderer::allot(Voice& voice, std::vector<Mix>& groups, const std::map<VoiceSound, int64_t>& frames) {
    std::set<VoiceSound> paid;
    int mixes = 0;
    for (Mix& group : groups) {
        if (group.items.empty()) continue;
        if (group.items.size() == 1) {
            const ClipItem& item = group.items.front();
            // Notes that share a voice share its file: three single notes of one voice are charged
            // once.
            if (paid.contains(item.v)) continue;
            if (spend(voice, frames.at(item.v), 1, item.seconds)) {
                paid.insert(item.v);
            } else {
                group.items.clear();
            }
            continue;
        }
        // A mix is a file of its own, so its whole length is charged even when its voices also
        // have files or play in other mixes.
        if (!spend(voice, group.total, std::ssize(group.items), static_cast<double>(group.total) / voice.rate)) {
            group.items.clear();
            group.placements.clear();
            continue;
        }
        group.number = ++mixes;
        // `renderVoices` counts this down once for each voice, not for each note, so a voice that
        // plays three times in the mix counts as one here.
        std::set<VoiceSound> distinct;
        for (const Placement& placement : group.placements) distinct.insert(placement.v);
        group.voicesLeft = std::ssize(distinct);
    }
}

std::map<VoiceSound, int64_t> Renderer::framesToRender(Voice& voice, const std::map<VoiceSound, int64_t>& table) const {
    std::map<VoiceSound, int64_t> frames;
    for (const auto& [v, budget] : table) {
        const int64_t made = renderFrames(voice.zones, v, budget);
        // A voice too large to render is left out of the map; `clipItems` then counts each of its
        // notes as too long.
        if (!tooLarge(static_cast<double>(made), voice.channels)) frames.emplace(v, made);
    }
    return frames;
}

std::vector<ClipItem> Renderer::clipItems(Voice& voice, const std::vector<PlanEntry>& plan,
                                          const std::map<VoiceSound, int64_t>& frames) const {
    std::vector<ClipItem> items;
    for (const PlanEntry& entry : plan) {
        const auto budget = frames.find(entry.v);
        if (budget == frames.end()) {
            ++voice.tooLong;
            continue;
        }
        const double avail = static_cast<double>(budget->second) / voice.rate;
        // The sample may end before the note does: with 0.5 s of frames and 2 s wanted, the clip
        // is 0.5 s.
        const double secs = std::min(avail, entry.want);
        if (secs < shortestClip) continue;
        const double fout = fadeOut(*voice.instrument, entry.held, entry.cut, secs, avail, entry.want);
        items.push_back({entry.beat, entry.s0, secs, fout, entry.v});
    }
    return items;
}

std::vector<Mix> Renderer::overlapGroups(const std::vector<ClipItem>& items) {
    std::vector<Mix> groups;
    double end = 0;
    for (const ClipItem& item : items) {
        // Items must come in order of start. Sounds at 0 to 3 s, 1 to 1.5 s and 2 to 2.5 s make
        // one group, because `end` keeps the latest end and not the last sound's. One that starts
        // at 3 s opens a new group, as touching is not overlapping.
        if (!groups.empty() && item.start < end - sameTime) {
            groups.back().items.push_back(item);
            end = std::max(end, item.start + item.seconds);
        } else {
            groups.push_back({{item}});
            end = item.start + item.seconds;
        }
    }
    return groups;
}

void Renderer::placeMixes(Voice& voice, std::vector<Mix>& groups, const std::map<VoiceSound, int64_t>& frames) {
    bool overlapping = false;
    for (Mix& group : groups) {
        if (group.items.size() < 2) continue;
        overlapping = true;
        const double first = group.items.front().start;
        for (const ClipItem& item : group.items) {
            // Offsets count from the group's first sound: at 48000 Hz, one that starts 0.25 s
            // later goes to frame 12000. The length never passes what the voice renders, and the
            // fade never passes the length.
            const int64_t n = std::min(frames.at(item.v), framesOf(item.seconds, voice.rate));
            const Placement placement{framesOf(item.start - first, voice.rate), n,
                                      std::min(n, framesOf(item.fadeOut, voice.rate)), item.v};
            group.total = std::max(group.total, placement.offset + n);
            group.placements.push_back(placement);
        }
        if (tooLarge(static_cast<double>(group.total), voice.channels)) {
            voice.tooLong += std::ssize(group.items);
            group.items.clear();
            group.placements.clear();
        }
    }
    if (overlapping) {
        voice.notes.insert(voiceNote);
        keepNotes(voice);
    }
}

std::map<VoiceSound, Path> Renderer::renderVoices(Voice& voice, const std::map<VoiceSound, int64_t>& table,
                                                  const std::set<VoiceSound>& singles,
                                                  const std::set<VoiceSound>& mixed, std::vector<Mix>& groups) {
    std::map<VoiceSound, std::vector<std::pair<Mix*, const Placement*>>> uses;
    for (Mix& group : groups) {
        for (const Placement& placement : group.placements) uses[placement.v].emplace_back(&group, &placement);
    }
    std::map<VoiceSound, Path> files;
    for (const auto& [v, budget] : table) {
        // Voices whose notes were all dropped or refused are not rendered at all.
        if (!singles.contains(v) && !mixed.contains(v)) continue;
        const Channels rendering = renderSound(decodedFor(voice, v, budget), v, budget);
        if (singles.contains(v)) {
            std::string rest = fmt::format("n{} v{}", v.key, v.vel);
            if (v.off >= 0) rest += fmt::format(" off{}", v.off);
            if (auto path = writeRendering(voice, {v}, rest, rendering)) files.emplace(v, std::move(*path));
        }
        std::vector<Mix*> touched;  // in the order of the song; a group's placements come together
        for (const auto& [group, placement] : uses[v]) {
            if (group->mix.empty()) group->mix = silence(voice.channels, group->total);
            addInto(group->mix, rendering, placement->offset, placement->frames, placement->frames,
                    placement->fadeFrames);
            // The same mix can come up again for each further note of the voice, and `voicesLeft`
            // may go down only once for it. Since those notes are adjacent, looking at the last
            // entry is enough.
            if (touched.empty() || touched.back() != group) touched.push_back(group);
        }
        // A mix is written as soon as its last voice is in, so that only unfinished mixes are held.
        for (Mix* group : touched) {
            if (--group->voicesLeft > 0) continue;
            std::set<VoiceSound> sounds;
            for (const Placement& placement : group->placements) sounds.insert(placement.v);
            group->file = writeRendering(voice, sounds, fmt::format("voices{}", group->number), group->mix);
            // Swapping with an empty value gives the memory back, where clearing could keep it
            // reserved.
            Channels().swap(group->mix);
        }
    }
    return files;
}

void Renderer::addClips(const std::vector<Mix>& groups, const std::map<VoiceSound, Path>& files, int rate,
                        Track& audio) {
    for (const Mix& group : groups) {
        if (group.items.empty()) continue;
        const ClipItem& first = group.items.front();
        if (group.items.size() == 1) {
            const auto file = files.find(first.v);
            if (file == files.end()) continue;
            // The end is converted from seconds to beats and the start taken off, so a tempo
            // change inside the clip is allowed for.
            auto clip = std::make_shared<AudioClip>(first.beat, tempo_.s2b(first.start + first.seconds) - first.beat,
                                                    file->second);
            // The file may hold a longer note of the same voice, so the clip stops where its own
            // sound does.
            clip->srcEnd = first.seconds;
            clip->fadeOut = first.fadeOut;
            audio.audioClips.push_back(std::move(clip));
            continue;
        }
        if (!group.file) continue;
        const double seconds = static_cast<double>(group.total) / rate;
        auto clip =
            std::make_shared<AudioClip>(first.beat, tempo_.s2b(first.start + seconds) - first.beat, *group.file);
        // No fade is set here: each sound's own fade is already in the mix.
        clip->srcEnd = seconds;
        audio.audioClips.push_back(std::move(clip));
    }
}

}  // namespace trell::SamplerAudio
