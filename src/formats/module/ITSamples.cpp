/*
 * Reads sample headers with their audio, and instrument headers with their key maps and volume
 * envelopes. sample() takes plain or compressed data, spending from the shared budget before it
 * decompresses, and then settles on one loop. instrument() links keys to samples already in the
 * module and gathers their notes, along with its own, about what is not carried over. Most damaged
 * values are clamped or dropped, while a wrong header signature fails the reading.
 */
#include "formats/module/ITReader.h"
#include "formats/module/SampleData.h"

namespace trell::ITReader {
namespace {

using TrackerSong::Buf;

struct Loop {
    int64_t start;
    int64_t end;
};

// One loop can be kept. The normal one goes first, and the sustain loop is used only if that one
// is off or does not fit the audio.
void settleLoop(TrackerSong::Smp& smp, int flags, Loop loop, Loop sustain) {
    // Compares with smp.frames, so the audio has to be set before this runs.
    const auto fits = [&](Loop l) { return l.start < l.end && smp.frames >= l.end; };
    bool pingPong = false;
    if ((flags & 0x10) && fits(loop)) {
        pingPong = flags & 0x40;
        smp.loopStart = loop.start;
        smp.loopEnd = loop.end;
    } else if ((flags & 0x20) && fits(sustain)) {
        pingPong = flags & 0x80;
        smp.loopStart = sustain.start;
        smp.loopEnd = sustain.end;
        smp.notes.push_back("sustain loop played as a loop (it also loops after the note off)");
    } else {
        return;
    }
    smp.loop = pingPong ? "PingPong" : "Forward";
    if (pingPong) smp.notes.push_back("a ping-pong loop plays as a forward loop");
}

}  // namespace

TrackerSong::Smp sample(const Buf& buf, int64_t at, TrackerSong::SampleBudget& budget) {
    if (!buf.matches(at, "IMPS")) buf.fail("a sample header is damaged");
    const int globalVolume = buf.u8(at + 17);
    const int flags = buf.u8(at + 18);
    const int volume = buf.u8(at + 19);
    TrackerSong::Smp smp;
    smp.name = buf.text(at + 20, 26);
    const int convert = buf.u8(at + 46);
    const int pan = buf.u8(at + 47);
    const int64_t length = buf.u32(at + 48);
    const Loop loop{buf.u32(at + 52), buf.u32(at + 56)};
    const int64_t rate = buf.u32(at + 60);
    const Loop sustain{buf.u32(at + 64), buf.u32(at + 68)};
    const int64_t data = buf.u32(at + 72);
    const int vibratoDepth = buf.u8(at + 77);

    // Without the flag the sample has no audio, but its name, volume and panning are still kept.
    const int64_t frames = flags & 1 ? std::min(length, TrackerSong::mostFrames) : 0;
    smp.channels = flags & 4 ? 2 : 1;
    std::tie(smp.rate, smp.finetune) = TrackerSong::rateTune(rate == 0 ? TrackerSong::defaultRate : rate);
    smp.volume = std::min(volume, 64);
    smp.gvol = std::min(globalVolume, 64) / 64.0;
    // The top bit says that the sample has a panning of its own: 0x80 + 32 gives 128. The -1
    // otherwise lets the instrument's or the channel's panning apply.
    smp.pan = pan & 0x80 ? (pan & 127) * 4 : -1;
    if (frames > 0) {
        const bool wide = flags & 2;
        const Tracker::PcmLayout layout{wide ? 16 : 8, (convert & 1) != 0};
        std::vector<std::vector<int>> channels;
        if (flags & 8) {
            // Compressed channels lie one after the other, and the start of the second is known
            // only from where decompress() stopped in the first.
            int64_t next = data;
            for (int channel = 0; channel < smp.channels; ++channel) {
                // A frame takes at least one bit.
                budget.spend(std::min(frames, std::ssize(buf.avail(next, frames * 4)) * 8));
                Decoded decoded = decompress(buf, next, frames, wide, (convert & 4) != 0);
                next = decoded.next;
                channels.push_back(std::move(decoded.frames));
            }
        } else {
            channels = TrackerSong::plainChannels(buf, data, frames, smp.channels, layout, budget);
        }
        TrackerSong::setAudio(smp, channels);
    }
    settleLoop(smp, flags, loop, sustain);
    if (vibratoDepth != 0) smp.notes.push_back("auto-vibrato not carried");
    return smp;
}

std::pair<std::optional<TrackerSong::Env>, std::vector<std::string>> envelope(const Buf& buf, int64_t at) {
    const int flags = buf.u8(at);
    if (!(flags & 1)) return {};
    // Stored counts above 25 are cut to 25 below.
    const int count = buf.u8(at + 1);
    const int sustainStart = buf.u8(at + 4);
    const int sustainEnd = buf.u8(at + 5);
    TrackerSong::Env env;
    for (int i = 0; i < std::min(count, 25); ++i) {
        const int value = std::min<int>(buf.u8(at + 6 + 3 * i), 64);
        const int tick = buf.u16(at + 7 + 3 * i);
        // Ticks have to rise. The first one that does not ends the envelope, and the points before
        // it are kept.
        if (!env.points.empty() && tick <= env.points.back().first) break;
        env.points.emplace_back(tick, value);
    }
    if (env.points.empty()) return {};
    std::vector<std::string> todo;
    if (flags & 4) {
        // The index may name a point that was cut off, and then there is no sustain.
        env.sustain = sustainStart < std::ssize(env.points) ? sustainStart : -1;
        if (sustainStart != sustainEnd) todo.push_back("volume envelope sustain loop played as a sustain point");
    }
    env.loop = (flags & 2) != 0;
    if (env.loop) todo.push_back("volume envelope loop not carried");
    return {std::move(env), std::move(todo)};
}

TrackerSong::Inst instrument(const Buf& buf, int64_t at, int compatible, const TrackerSong::Module& module) {
    if (!buf.matches(at, "IMPI")) buf.fail("an instrument header is damaged");
    // Versions before 2.00 use another layout, with the fadeout and new note action at other
    // offsets.
    const bool old = compatible < 0x0200;
    TrackerSong::Inst inst;
    inst.name = buf.text(at + 32, 26);
    inst.nna = buf.u8(at + (old ? 26 : 17)) == 1 ? "None" : "Cut";
    const int fadeout = buf.u16(at + (old ? 24 : 20));

    std::vector<std::pair<int, int>> table;
    for (int k = 0; k < TrackerSong::keyCount; ++k) {
        const int note = buf.u8(at + 64 + 2 * k);
        // A note outside the playable range falls back to the key itself, so that key is not
        // transposed.
        table.emplace_back(note >= 120 ? k : note, buf.u8(at + 65 + 2 * k));
    }
    // An ordered set, so a sample used by many keys adds its notes once and in sample order.
    std::set<int> used;
    for (int key = 0; key + 12 < TrackerSong::keyCount; ++key) {
        // The shift of 12 matches the one applied to pattern notes: key 48 reads entry 60, and if
        // that holds note 67 the key is transposed by 7.
        const auto [note, number] = table[key + 12];
        const int s = number - 1;
        // Number 0 means no sample; such keys keep the default mapping, as do those naming a
        // sample the module does not have.
        if (s < 0 || s >= std::ssize(module.samples)) continue;
        inst.keymap[key] = {s, note - (key + 12)};
        used.insert(s);
    }
    for (const int s : used) {
        for (const std::string& note : module.samples[s].notes) {
            // Several samples often carry the same note, which is listed once per instrument.
            if (std::ranges::find(inst.todo, note) == inst.todo.end()) inst.todo.push_back(note);
        }
    }

    if (old) {
        inst.todo.push_back("an Impulse Tracker 1 instrument: its envelope is not read");
        if (fadeout != 0) inst.fade = 512.0 / fadeout;
        // Leaves before the fields below, whose offsets hold for the newer layout only.
        return inst;
    }
    // A fadeout of 0 keeps the default fade and is never divided by.
    if (fadeout != 0) inst.fade = 1024.0 / fadeout;
    inst.volume = std::min<int>(buf.u8(at + 24), 128) / 128.0;
    const int pan = buf.u8(at + 25);
    // The top bit works the other way round than in a sample header: here it turns the panning
    // off.
    inst.pan = pan & 0x80 ? -1 : std::min(pan, 64) * 4;
    if (buf.u8(at + 22) != 0) inst.todo.push_back("pitch-pan separation not carried");
    if (buf.u8(at + 26) != 0 || buf.u8(at + 27) != 0)
        inst.todo.push_back("random volume / panning variation not carried");
    if (buf.u8(at + 18) != 0) inst.todo.push_back("duplicate check (DCT) not carried");
    if (buf.u8(at + 58) & 0x80) inst.todo.push_back("filter cutoff / resonance not carried");
    auto [env, envTodo] = envelope(buf, at + 304);
    inst.env = std::move(env);
    inst.todo.insert(inst.todo.end(), envTodo.begin(), envTodo.end());
    if (buf.u8(at + 386) & 1) inst.todo.push_back("panning envelope not carried");
    const int pitch = buf.u8(at + 468);
    // Bit 0 switches the envelope on, and the top bit tells whether it drives the filter or the
    // pitch.
    if (pitch & 1) inst.todo.push_back(pitch & 0x80 ? "filter envelope not carried" : "pitch envelope not carried");
    return inst;
}

}  // namespace trell::ITReader
