// A sampler track's launcher clips as audio: each one file of the clip's length with its notes mixed in.

#include <fmt/core.h>

#include "devices/sampler/SamplerRenderer.h"

namespace trell::SamplerAudio {
namespace {

// Adds to each frame the frame `period` before it, as that then stands: each pass of a loop sounds over what all the
// passes before it leave ringing.
void repeatEvery(Channels& sound, int64_t period) {
    // A period of zero would add each frame to itself and double the sound.
    if (period <= 0) return;
    for (std::vector<double>& channel : sound) {
        // The ascending order matters, because the frame read has already received its own earlier
        // passes. With period 2, {1, 0, 0, 0, 0, 0} becomes {1, 0, 1, 0, 1, 0}; going downwards,
        // the last 1 would be missing. A channel no longer than the period stays as it is.
        for (size_t i = static_cast<size_t>(period); i < channel.size(); ++i) channel[i] += channel[i - period];
    }
}

}  // namespace

// Plans the notes of each launcher clip by itself, on a time line that starts at beat 0. A clip
// whose notes give no entries gets no plan, so the result can be shorter than `slots`.
std::vector<SlotPlan> Renderer::slotPlansOf(Voice& voice, const PlanInput& input,
                                            const std::vector<std::pair<int, MidiClipPtr>>& slots,
                                            const std::vector<const Track*>& partners) const {
    std::vector<SlotPlan> plans;
    for (const auto& [scene, clip] : slots) {
        std::vector<Trigger> cuts;
        // A partner track cuts sounds only with the clip it holds in the same scene, as clips of
        // different scenes are not planned together.
        for (const Track* other : partners) {
            const auto theirs = slotClips(voice.group, *other);
            if (const auto found = theirs.find(scene); found != theirs.end()) {
                const std::vector<Trigger> own = soundingOf(found->second);
                cuts.insert(cuts.end(), own.begin(), own.end());
            }
        }
        // Taking off the time of beat 0 leaves a pure duration: 8 beats at a steady 120 BPM are 4
        // seconds.
        const double seconds = tempo_.b2s(clip->length) - tempo_.b2s(0);
        // A lead-in exists if the loop starts clearly inside the clip. The tolerance keeps a start
        // that is practically 0 or the clip's end from making a lead-in or a loop of almost no
        // length.
        const bool leadIn = clip->loop && clip->loopStart > sameTime && clip->loopStart < clip->length - sameTime;
        const double leadSeconds = leadIn ? tempo_.b2s(clip->loopStart) - tempo_.b2s(0) : 0;
        PlanInput slotInput = input;
        // The wrap is the loop's length in seconds, while its origin is a position in beats. With
        // 8 beats at 120 BPM and a loop from beat 4, the wrap is 4 - 2 = 2 seconds. The input is
        // copied for each clip, so one clip's wrap does not reach the next.
        if (clip->loop) {
            slotInput.wrap = seconds - leadSeconds;
            slotInput.wrapFrom = clip->start + (leadIn ? clip->loopStart : 0);
        }
        std::vector<PlanEntry> entries =
            notePlan(slotInput, heard(voice, soundingOf(clip)), beatsOf(cuts), voice.notes);
        if (!entries.empty()) plans.push_back({scene, clip, seconds, leadSeconds, std::move(entries)});
    }
    return plans;
}

// Works in three steps: lay out all clips, render the sounds that the accepted layouts use, then
// mix and write each clip. Each layout points into `plans`, which must therefore stay unchanged
// until the end.
void Renderer::launcherClips(Voice& voice, const std::vector<SlotPlan>& plans, Track& audio) {
    if (plans.empty()) return;
    std::vector<PlanEntry> entries;
    for (const SlotPlan& plan : plans) entries.insert(entries.end(), plan.entries.begin(), plan.entries.end());
    // One table over the entries of all clips, so a sound that several clips share is rendered
    // once.
    const std::map<VoiceSound, int64_t> table = voiceTable(entries, voice.rate);
    const std::map<VoiceSound, int64_t> frames = framesToRender(voice, table);
    std::vector<SlotLayout> layouts;
    std::set<VoiceSound> used;
    for (const SlotPlan& plan : plans) {
        // The layout needs only frame counts, so a clip that is refused here causes no rendering
        // of its own.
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
        // A clip that could not be written leaves its slot as it was; otherwise it replaces
        // whatever the audio track holds in that scene.
        if (AudioClipPtr clip = slotClip(voice, layout, renderings))
            audio.slots.insert_or_assign(layout.plan->scene, Clip(clip));
    }
}

std::vector<SlotItem> Renderer::slotItems(Voice& voice, const SlotPlan& plan,
                                          const std::map<VoiceSound, int64_t>& frames) const {
    std::vector<SlotItem> items;
    const double zeroSeconds = tempo_.b2s(0);
    for (const PlanEntry& entry : plan.entries) {
        // A sound without an entry in `frames` cannot be rendered, so its note is counted for the
        // report and the other notes go on.
        const auto made = frames.find(entry.v);
        if (made == frames.end()) {
            ++voice.tooLong;
            continue;
        }
        const int64_t have = made->second;
        const double available = static_cast<double>(have) / voice.rate;
        // The sound lasts as long as the note wants it or as the rendering reaches, whichever is
        // shorter. Anything below the shortest clip is dropped without being counted.
        const double secs = std::min(available, entry.want);
        if (secs < shortestClip) continue;
        const double fade = fadeOut(*voice.instrument, entry.held, entry.cut, secs, available, entry.want);
        const double start = entry.s0 - zeroSeconds;
        // The frame count is capped at what the rendering holds, whatever the conversion back from
        // seconds gives. Without a lead-in, plan.leadIn is 0 and no sound starting at 0 or later
        // is marked.
        items.push_back({start, std::min(have, framesOf(secs, voice.rate)), framesOf(fade, voice.rate), entry.v,
                         start < plan.leadIn - sameTime});
    }
    return items;
}

// Settles the file's length and the number of extra loop passes before any sound is mixed. An
// empty result means that the file would be too large or that the budget refused it.
std::optional<SlotLayout> Renderer::slotLayout(Voice& voice, const SlotPlan& plan,
                                               const std::map<VoiceSound, int64_t>& frames) {
    const int rate = voice.rate;
    SlotLayout layout{&plan, slotItems(voice, plan, frames)};
    const double length = plan.seconds;
    const auto clipFrames = [&](double seconds) {
        // Rounds up to whole frames, but first takes off the tolerance, so that a tiny
        // floating-point excess over a whole number does not add a frame.
        return clampToInteger<int64_t>(std::ceil(seconds * rate - sameTime));
    };
    int64_t last = 0, leadInEnd = 0;
    for (const SlotItem& item : layout.items) {
        const int64_t end = framesOf(item.start, rate) + item.frames;
        last = std::max(last, end);
        if (item.leadIn) leadInEnd = std::max(leadInEnd, end);
    }
    layout.fileFrames = clipFrames(length);
    layout.played = length;
    if (plan.clip->loop) {
        // The file loops its last pass, which must hold every sound that runs on past the clip's end, and none of the
        // lead-in's: that plays once.
        const double loop = plan.loopSeconds();
        // One more pass if any sound runs past the clip's end. A 4-second clip with a 2-second
        // loop and a sound that ends at 4.5 seconds gets 1 pass and plays for 6 seconds.
        double passes = last > layout.fileFrames ? 1 : 0;
        if (leadInEnd > framesOf(plan.leadIn, rate)) {
            // Counts the loop passes into which the lead-in's sounds still ring. With a lead-in
            // and a loop of 2 seconds each and a lead-in sound that ends at 5, it rings for 3
            // seconds, so 2 passes are added. The file then lasts 8 seconds and loops from 6,
            // after that sound has ended.
            const double ringing = static_cast<double>(leadInEnd) / rate - plan.leadIn;
            passes = std::max(passes, std::ceil(ringing / loop - sameTime));
        }
        layout.loopPasses = clampToInteger<int64_t>(passes);
        layout.played = length + passes * loop;
        layout.fileFrames = clipFrames(layout.played);
    } else if (last > layout.fileFrames) {
        // A clip that does not loop just grows to its last sound: 4 seconds with a sound that ends
        // at 4.5 becomes 4.5.
        layout.fileFrames = last;
        layout.played = static_cast<double>(last) / rate;
    }
    // Tested before slotClip allocates a buffer of this size, and before the budget is asked, so a
    // clip that is too large takes nothing from it.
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

// Mixes one clip, writes its file and builds the audio clip that plays it. Null if the file could
// not be written; the counters for the summary are then left alone.
AudioClipPtr Renderer::slotClip(Voice& voice, const SlotLayout& layout,
                                const std::map<VoiceSound, Channels>& renderings) {
    const SlotPlan& plan = *layout.plan;
    const int rate = voice.rate;
    const double length = plan.seconds;
    Channels buffer = silence(voice.channels, std::max<int64_t>(layout.fileFrames, 0));
    const auto place = [&](bool leadIn) {
        for (const SlotItem& item : layout.items) {
            if (item.leadIn != leadIn) continue;
            const int64_t start = framesOf(item.start, rate);
            // A sound that runs past the file is cut at its end, and one that starts after it
            // gives a count of zero or less and is skipped.
            const int64_t count = std::min(layout.fileFrames - start, item.frames);
            if (count > 0) addInto(buffer, renderings.at(item.v), start, count, item.frames, item.fadeFrames);
        }
    };
    // The loop's sounds go in first, because repeatEvery copies whatever the buffer holds. The
    // lead-in's sounds are added after it and so are heard once.
    place(false);
    // Each pass of the loop plays its sounds again, over what the passes before leave ringing.
    if (layout.loopPasses > 0) repeatEvery(buffer, framesOf(plan.loopSeconds(), rate));
    place(true);
    std::set<VoiceSound> sounds;
    for (const SlotItem& item : layout.items) sounds.insert(item.v);
    const auto path = writeRendering(voice, sounds, fmt::format("slot{}", plan.scene + 1), buffer);
    if (!path) return nullptr;
    const double played = layout.played;
    const bool asLong = played == length;
    // The exact comparison works because slotLayout copies the length or adds zero passes to it.
    // Other lengths are scaled to beats: 4.5 seconds of a clip with 4 seconds and 8 beats become 9
    // beats.
    auto clip = std::make_shared<AudioClip>(0, asLong ? plan.clip->length : played * plan.clip->length / length, *path);
    clip->srcEnd = played;
    clip->loop = plan.clip->loop;
    clip->name = plan.clip->name;
    clip->color = plan.clip->color;
    const bool twice = layout.loopPasses > 0;
    // Its lead-in plays once, and then the loop of its file, as the MIDI clip's.
    if (twice) {
        // The loop is the last pass of the file: 6 seconds played with a loop of 2 gives a loop
        // start of 4.
        clip->loopStart = played - plan.loopSeconds();
    } else if (plan.leadIn > 0) {
        clip->loopStart = plan.leadIn;
    }
    // Its file starts where the MIDI clip starts, so it launches from the same beat.
    if (clip->loop && (asLong || twice)) clip->launchStart = plan.clip->launchStart;
    ++launcherClips_;
    if (twice) ++loopedTwice_;
    if (!twice && !asLong) ++playOnce_;
    return clip;
}

}  // namespace trell::SamplerAudio
