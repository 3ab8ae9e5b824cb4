// A sampler track's launcher clips as audio: each one file of the clip's length with its notes mixed in.

#include <fmt/core.h>

#include "devices/sampler/SamplerRenderer.h"

namespace trell::SamplerAudio {

std::vector<SlotPlan> Renderer::slotPlansOf(Voice& voice, const PlanInput& input,
                                            const std::vector<std::pair<int, MidiClipPtr>>& slots,
                                            const std::vector<const Track*>& partners) const {
    std::vector<SlotPlan> plans;
    for (const auto& [scene, clip] : slots) {
        std::vector<Trigger> cuts;
        for (const Track* other : partners) {
            const auto theirs = slotClips(voice.group, *other);
            if (const auto found = theirs.find(scene); found != theirs.end()) {
                const std::vector<Trigger> own = soundingOf(found->second);
                cuts.insert(cuts.end(), own.begin(), own.end());
            }
        }
        const double seconds = tempo_.b2s(clip->length) - tempo_.b2s(0);
        PlanInput slotInput = input;
        if (clip->loop) slotInput.wrap = seconds;
        std::vector<PlanEntry> entries =
            notePlan(slotInput, heard(voice, soundingOf(clip)), beatsOf(cuts), voice.notes);
        if (!entries.empty()) plans.push_back({scene, clip, seconds, std::move(entries)});
    }
    return plans;
}

void Renderer::launcherClips(Voice& voice, const std::vector<SlotPlan>& plans, Track& audio) {
    if (plans.empty()) return;
    std::vector<PlanEntry> entries;
    for (const SlotPlan& plan : plans) entries.insert(entries.end(), plan.entries.begin(), plan.entries.end());
    const std::map<VoiceSound, int64_t> table = voiceTable(entries, voice.rate);
    const std::map<VoiceSound, int64_t> frames = framesToRender(voice, table);
    std::vector<SlotLayout> layouts;
    std::set<VoiceSound> used;
    for (const SlotPlan& plan : plans) {
        std::optional<SlotLayout> layout = slotLayout(voice, plan, frames);
        if (!layout) continue;
        for (const SlotItem& item : layout->items) used.insert(item.v);
        layouts.push_back(std::move(*layout));
    }
    std::map<VoiceSound, Channels> renderings;
    for (const auto& [v, budget] : table) {
        if (used.contains(v)) renderings.emplace(v, renderSound(decodedFor(voice, v, budget), v, budget));
    }
    for (const SlotLayout& layout : layouts) {
        if (AudioClipPtr clip = slotClip(voice, layout, renderings))
            audio.slots.insert_or_assign(layout.plan->scene, Clip(clip));
    }
}

std::vector<SlotItem> Renderer::slotItems(Voice& voice, const SlotPlan& plan,
                                          const std::map<VoiceSound, int64_t>& frames) const {
    std::vector<SlotItem> items;
    const double zeroSeconds = tempo_.b2s(0);
    for (const PlanEntry& entry : plan.entries) {
        const auto made = frames.find(entry.v);
        if (made == frames.end()) {
            ++voice.tooLong;
            continue;
        }
        const int64_t have = made->second;
        const double available = static_cast<double>(have) / voice.rate;
        const double secs = std::min(available, entry.want);
        if (secs < shortestClip) continue;
        const double fade = fadeOut(*voice.instrument, entry.held, entry.cut, secs, available, entry.want);
        items.push_back(
            {entry.s0 - zeroSeconds, std::min(have, framesOf(secs, voice.rate)), framesOf(fade, voice.rate), entry.v});
    }
    return items;
}

// Sounds that run past the clip's end play once; a looping clip holds them in a second pass. None for a clip
std::optional<SlotLayout> Renderer::slotLayout(Voice& voice, const SlotPlan& plan,
                                               const std::map<VoiceSound, int64_t>& frames) {
    const int rate = voice.rate;
    SlotLayout layout{&plan, slotItems(voice, plan, frames)};
    const double length = plan.seconds;
    const auto clipFrames = [&](double seconds) {
        return clampToInteger<int64_t>(std::ceil(seconds * rate - sameTime));
    };
    int64_t last = 0;
    for (const SlotItem& item : layout.items) last = std::max(last, framesOf(item.start, rate) + item.frames);
    layout.fileFrames = clipFrames(length);
    layout.played = length;
    if (last > layout.fileFrames && plan.clip->loop) {
        layout.passes.push_back(length);
        layout.fileFrames = clipFrames(2 * length);
        layout.played = 2 * length;
    } else if (last > layout.fileFrames) {
        layout.fileFrames = last;
        layout.played = static_cast<double>(last) / rate;
    }
    if (tooLarge(static_cast<double>(layout.fileFrames), voice.channels)) {
        voice.tooLong += std::ssize(layout.items);
        return std::nullopt;
    }
    const int64_t fileFrames = std::max<int64_t>(layout.fileFrames, 0);
    if (!spend(voice, fileFrames, std::ssize(layout.items), static_cast<double>(fileFrames) / rate)) {
        return std::nullopt;
    }
    return layout;
}

AudioClipPtr Renderer::slotClip(Voice& voice, const SlotLayout& layout,
                                const std::map<VoiceSound, Channels>& renderings) {
    const SlotPlan& plan = *layout.plan;
    const int rate = voice.rate;
    const double length = plan.seconds;
    Channels buffer = silence(voice.channels, std::max<int64_t>(layout.fileFrames, 0));
    for (const double pass : layout.passes) {
        for (const SlotItem& item : layout.items) {
            const int64_t start = framesOf(pass + item.start, rate);
            const int64_t count = std::min(layout.fileFrames - start, item.frames);
            if (count > 0) addInto(buffer, renderings.at(item.v), start, count, item.frames, item.fadeFrames);
        }
    }
    std::set<VoiceSound> sounds;
    for (const SlotItem& item : layout.items) sounds.insert(item.v);
    const auto path = writeRendering(voice, sounds, fmt::format("slot{}", plan.scene + 1), buffer);
    if (!path) return nullptr;
    const double played = layout.played;
    const bool asLong = played == length;
    auto clip = std::make_shared<AudioClip>(0, asLong ? plan.clip->length : played * plan.clip->length / length, *path);
    clip->srcEnd = played;
    clip->loop = plan.clip->loop;
    clip->name = plan.clip->name;
    clip->color = plan.clip->color;
    const bool twice = layout.passes.size() == 2;
    if (twice) {
        clip->loopStart = length;
    } else if (asLong && clip->loop && plan.clip->loopStart > 0) {
        // Its lead-in plays once, and then the loop of its file, as the MIDI clip's.
        clip->loopStart = tempo_.b2s(plan.clip->loopStart) - tempo_.b2s(0);
    }
    // Its file starts where the MIDI clip starts, so it launches from the same beat.
    if (clip->loop && (asLong || twice)) clip->launchStart = plan.clip->launchStart;
    ++launcherClips_;
    if (twice) ++loopedTwice_;
    if (!twice && !asLong) ++playOnce_;
    return clip;
}

}  // namespace trell::SamplerAudio
