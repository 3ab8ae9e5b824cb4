/*
 * Builds one song in memory from hand-picked values, and turns a song into lines of text for
 * comparison. The builders write the two audio files first, then make the return track, since
 * other tracks' sends point at it, and join everything in one Project at the end. The text side
 * walks a song from tempo down to the master, with helpers that append to one shared list of
 * lines, so the order of calls is the order of the text. References between tracks and devices are
 * printed as names, which lets songs with different objects in memory give equal text.
 */
#include "support/RichSong.h"

#include <fmt/core.h>

#include "devices/stock/Schema.h"
#include "platform/Deflate.h"
#include "platform/FileSystem.h"
#include "support/Sounds.h"

namespace trell {

namespace {

// Both arguments are taken by value and then moved on, so a caller may pass the same named target
// to several lanes, as addKeysClips does with `wheel`.
AutomationPtr lane(AutoTarget target, std::vector<AutoPoint> points) {
    return std::make_shared<Automation>(std::move(target), std::move(points));
}

// An empty colour leaves the track's colour unset instead of storing an empty string; addTrack
// then prints it as "-".
TrackPtr track(std::string name, TrackKind kind, std::string color = "") {
    auto made = std::make_shared<Track>(std::move(name), kind);
    if (!color.empty()) made->color = color;
    return made;
}

PluginPtr plugin(std::string name, PluginFormat format, PluginRole role) {
    auto made = std::make_shared<Plugin>(std::move(name));
    made->format = format;
    made->role = role;
    return made;
}

// A return with an effect, reached by a pre-fader send and a post-fader one.
TrackPtr reverbReturn() {
    const TrackPtr reverb = track("Reverb", TrackKind::returnTrack, "#3366FF");
    PluginPtr space = plugin("Space", PluginFormat::native, PluginRole::audioFX);
    space->stock = StockFX::newStock("reverb", "logic.ChromaVerb", {{"decay", 2.5}, {"wet", 0.25}});
    reverb->channel->plugins.push_back(space);
    return reverb;
}

// Keys with an instrument plug-in, an equaliser, a compressor, and automation of all kinds.
TrackPtr keysTrack(const TrackPtr& reverb) {
    const TrackPtr keys = track("Keys", TrackKind::instrument, "#FF8800");
    keys->comment = "played live";
    keys->channel->volume = 0.8;
    keys->channel->pan = -0.25;
    PluginPtr synth = plugin("Synth One", PluginFormat::vst3, PluginRole::instrument);
    synth->vendor = "Acme";
    synth->pluginID = "0123456789ABCDEF0123456789ABCDEF";
    synth->state = Bytes{1, 2, 3, 4, 5};
    synth->stateExt = ".vstpreset";
    synth->presetName = "Warm Pad";
    PluginPtr eq = plugin("Channel EQ", PluginFormat::native, PluginRole::audioFX);
    // The high-pass band gives no gain and the bell no slope, so those stay at the model's
    // defaults, yet addPlugin prints them for each band. The last band is switched off but must
    // still come through with its values.
    eq->eq = Eq{.bands = {{.type = EqBandType::highPass, .freq = 80, .q = 0.5, .slope = 24},
                          {.type = EqBandType::bell, .freq = 1000, .gain = -3.5, .q = 1.25},
                          {.type = EqBandType::highShelf, .freq = 8000, .gain = 2, .q = 0.75, .enabled = false}},
                .outputGain = -1.5};
    PluginPtr squeeze = plugin("Compressor", PluginFormat::native, PluginRole::audioFX);
    squeeze->stock = StockFX::newStock("compressor", "live.Compressor2", {{"ratio", 4}, {"threshold", -18}});
    squeeze->enabled = false;
    PluginPtr unit = plugin("Space Echo", PluginFormat::au, PluginRole::audioFX);
    unit->vendor = "Echoes";
    unit->pluginID = "aufx:Echo:Ecos";
    unit->state = Bytes{9, 8, 7};
    unit->stateExt = ".aupreset";
    keys->channel->plugins = {synth, eq, squeeze, unit};
    // A send does not own its target: addChannel has to lock it before use. The return therefore
    // needs another owner, which is the caller's pointer at first and the song's track list
    // afterwards.
    keys->channel->sends = {{reverb, 0.5, SendMode::pre}};
    // The lane refers to this very synth object, not to a device of that name, so the synth must
    // also be in the channel's plug-in list, which keeps it alive.
    AutoTarget cutoff{.kind = AutoKind::pluginParam, .plugin = synth, .paramID = "42", .paramName = "Cutoff"};
    AutoTarget sendLevel{.kind = AutoKind::send, .send = reverb};
    keys->channel->automation = {
        lane({AutoKind::pan}, {{.time = 0, .value = -0.5}, {.time = 4, .value = 0.5}}),
        lane(cutoff, {{.time = 0, .value = 0.25, .hold = true}, {.time = 2, .value = 0.75}}),
        lane(sendLevel, {{.time = 0, .value = 0.25}, {.time = 8, .value = 0.5}}),
        lane({AutoKind::pluginEnabled, {}, eq},
             {{.time = 0, .value = 1, .hold = true}, {.time = 6, .value = 0, .hold = true}}),
    };
    return keys;
}

// The keys' arrangement clips, with controller and pitch-bend lanes, and a looping launcher clip.
void addKeysClips(Track& keys) {
    // This copies the shared pointer instead of keeping a reference into the list, so adding the
    // chorus below cannot leave `verse` dangling if the list moves its elements.
    const MidiClipPtr verse = keys.midiClips.emplace_back(std::make_shared<MidiClip>(0, 8, "Verse"));
    // The first note leaves its last two fields at their defaults, while the other two notes set
    // them, so both spellings are covered.
    verse->notes = {{0, 1, 60, 100}, {1, 0.5, 64, 90, 1, 30}, {2.5, 1.5, 67, 127, 0, 0}};
    verse->color = "#FF8800";
    AutoTarget wheel{.kind = AutoKind::midiCC, .midiChannel = 0, .controller = 1};
    verse->automation = {lane(wheel, {{.time = 0, .value = 0}, {.time = 4, .value = 127}})};
    // The clip starts at beat 8, but its note and lane points lie between 0 and 4, within its own
    // length.
    const MidiClipPtr chorus = keys.midiClips.emplace_back(std::make_shared<MidiClip>(8, 4, "Chorus"));
    chorus->notes = {{0, 4, 48, 80}};
    chorus->muted = true;
    // The bend runs from -8192 to 8191, the two ends of MIDI's 14-bit range around its centre, so
    // an error of one step at either end shows in the text.
    chorus->automation = {lane(wheel, {{.time = 1, .value = 127, .hold = true}, {.time = 3, .value = 0}}),
                          lane({AutoKind::pitchBend}, {{.time = 0, .value = -8192}, {.time = 2, .value = 8191}})};
    // The riff is never added to `midiClips`; it lives only in slot 0. The slot numbers used in
    // this song, 0 and 1, match the two scenes that richSong makes.
    const MidiClipPtr riff = std::make_shared<MidiClip>(0, 2, "Riff");
    riff->notes = {{0, 0.5, 72, 110}, {0.5, 0.5, 74, 100}};
    riff->loop = true;
    riff->automation = {lane({AutoKind::channelPressure}, {{.time = 0, .value = 0}, {.time = 1, .value = 127}})};
    keys.slots.emplace(0, Clip(riff));
}

// Audio: a warped loop, a plain hit, a boxed one with fades, and a launcher clip.
TrackPtr beatTrack(const TrackPtr& reverb, const Path& loop, const Path& hit) {
    const TrackPtr beat = track("Beat", TrackKind::audio);
    beat->channel->mute = true;
    beat->channel->audioChannels = 1;
    // At the song's opening 120 beats a minute, 4 beats last 2 seconds, which is where the source
    // ends. The middle marker puts beat 2 at 1.125 seconds instead of an even 1.0, so the two
    // halves run at different speeds and a writer that drops the marker changes the text.
    const AudioClipPtr warped = beat->audioClips.emplace_back(std::make_shared<AudioClip>(0, 4, loop));
    warped->followsTempo = true;
    warped->srcEnd = 2;
    warped->warps = std::vector<WarpMarker>{{0, 0}, {2, 1.125}, {4, 2}};
    warped->name = "Loop";
    // One beat at 120 beats a minute is 0.5 seconds, so this clip plays the whole hit at its own
    // speed.
    const AudioClipPtr plain = beat->audioClips.emplace_back(std::make_shared<AudioClip>(4, 1, hit));
    plain->srcEnd = 0.5;
    // Half a beat lasts 0.25 seconds, exactly the span from 0.125 to 0.375 in the source. Change
    // the length and the span together, or the clip no longer fits its sound.
    const AudioClipPtr boxed = beat->audioClips.emplace_back(std::make_shared<AudioClip>(6, 0.5, hit));
    boxed->srcStart = 0.125;
    boxed->srcEnd = 0.375;
    boxed->fadeIn = 0.01;
    boxed->fadeOut = 0.02;
    boxed->muted = true;
    boxed->color = "#00FF00";
    const AudioClipPtr launched = std::make_shared<AudioClip>(0, 1, hit);
    launched->srcEnd = 0.5;
    launched->loop = true;
    beat->slots.emplace(1, Clip(launched));
    // Both points are held, so mute goes from on to off at beat 2 without a ramp between. The
    // channel's own mute above is a separate fact, printed on another line.
    beat->channel->automation = {
        lane({AutoKind::mute}, {{.time = 0, .value = 1, .hold = true}, {.time = 2, .value = 0, .hold = true}})};
    beat->channel->sends = {{reverb, 0.25, SendMode::post}};
    return beat;
}

// A sampler of two samples.
TrackPtr bassTrack(const Path& loop, const Path& hit) {
    const TrackPtr bass = track("Bass", TrackKind::instrument, "#AA00AA");
    PluginPtr sampler = plugin("Sampler", PluginFormat::native, PluginRole::instrument);
    sampler->pluginID = "tavrin:sampler";
    // The first sample is the sampler itself and reaches up to key 59; the second is a zone that
    // begins at 60, so their key ranges meet without overlapping. The clip below plays 48 and 72,
    // the root keys of the two, so each sample sounds once at its own pitch.
    sampler->sampler = std::make_shared<Sampler>(loop);
    sampler->sampler->rootKey = 48;
    sampler->sampler->keyHi = 59;
    sampler->sampler->release = 0.25;
    sampler->sampler->zones.push_back(std::make_shared<SampleZone>(hit));
    sampler->sampler->zones.back()->keyLo = 60;
    sampler->sampler->zones.back()->rootKey = 72;
    bass->channel->plugins = {sampler};
    bass->channel->solo = true;
    bass->midiClips.push_back(std::make_shared<MidiClip>(0, 4, "Bass line"));
    bass->midiClips.back()->notes = {{0, 1, 48, 100}, {2, 1, 72, 100}};
    const MidiClipPtr hook = std::make_shared<MidiClip>(0, 2, "Hook");
    hook->notes = {{0, 0.5, 50, 100}};
    bass->slots.emplace(1, Clip(hook));
    return bass;
}

// A drum machine: a group of pad tracks, and an external instrument.
TrackPtr drumMachine(const Path& hit) {
    const TrackPtr drums = track("Drums", TrackKind::group);
    drums->stack = StackKind::summing;
    drums->channel->volume = 0.5;
    // The note drives the other pad values. Kick, 36, gets choke 0 and index 0; Snare, 38, gets
    // choke 1 and index 38 - 36 = 2. Both pads play key 60, which is also the note in their clips
    // and the root of their samplers.
    for (const auto& [name, note] : {std::pair("Kick", 36), std::pair("Snare", 38)}) {
        const TrackPtr pad = track(name, TrackKind::instrument);
        pad->drumPad = DrumPad{.note = note, .play = 60, .choke = note == 38 ? 1 : 0, .logicIndex = note - 36};
        pad->midiClips.push_back(std::make_shared<MidiClip>(0, 4));
        pad->midiClips.back()->notes = {{0, 0.25, 60, 100}};
        PluginPtr kit = plugin("Sampler", PluginFormat::native, PluginRole::instrument);
        kit->pluginID = "tavrin:sampler";
        kit->sampler = std::make_shared<Sampler>(hit);
        kit->sampler->rootKey = 60;
        pad->channel->plugins = {kit};
        drums->children.push_back(pad);
    }
    // This child has no `drumPad`, so the group mixes pads with an ordinary track, whose pad
    // prints as "-".
    const TrackPtr hardware = track("Hardware", TrackKind::instrument);
    PluginPtr external = plugin("External", PluginFormat::native, PluginRole::instrument);
    // Fields left out here, such as the input gain and the bank numbers, keep the model's
    // defaults; addPlugin prints them all the same, so a changed default or a lost value shows.
    external->external = ExternalInstrument{.midiPort = "Port 1",
                                            .midiChannel = 3,
                                            .audioInput = 2,
                                            .logicDevice = "Synth",
                                            .logicPort = "Out",
                                            .logicUID = 77,
                                            .latencyMs = 2.5,
                                            .program = 12};
    hardware->channel->plugins = {external};
    drums->children.push_back(hardware);
    return drums;
}

}  // namespace

Project richSong(const Path& folder) {
    // The files are written before any track is built because clips and samplers take their paths,
    // and fileText asks for their sizes later. The "sub" folder does not appear in the text, which
    // prints file names alone.
    const Path loop = writeSineWav(folder / "Loop.wav", 2.0, 220);
    const Path hit = writeSineWav(folder / "sub" / "Hit.wav", 0.5, 880);

    Project song;
    song.name = "Rich";
    // The beat comes first and the tempo second; songText turns them round, giving "120@0 140@16".
    // The meter likewise becomes "4/4@0 3/4@16".
    song.tempo = {{0, 120}, {16, 140}};
    song.meter = {{0, 4, 4}, {16, 3, 4}};
    song.markers = {{0, "Intro"}, {8, "Verse"}};
    song.scenes = {{"A"}, {"B"}};

    // Made first, because the keys and the beat need it as a send target, though it comes last in
    // the song's track list.
    const TrackPtr reverb = reverbReturn();
    const TrackPtr keys = keysTrack(reverb);
    addKeysClips(*keys);
    const TrackPtr beat = beatTrack(reverb, loop, hit);
    const TrackPtr bass = bassTrack(loop, hit);
    const TrackPtr drums = drumMachine(hit);
    // A send to a group goes through a return that the writer adds.
    beat->channel->sends.push_back({drums, 0.75, SendMode::post});

    // Curves on the master.
    song.master->volume = 0.9;
    song.master->automation = {
        lane({AutoKind::volume},
             {{.time = 0, .value = 0.5, .curve = BezierCurve{0.25, 0.1, 0.75, 0.9}}, {.time = 8, .value = 1}})};

    // From here the song owns the tracks. Leaving one out would let it die when this function
    // returns, and sends to it would print "-" as their target. The pads are reached through
    // `drums` and are not listed here.
    song.tracks = {keys, beat, bass, drums, reverb};
    return song;
}

namespace {

std::string num(double value) { return fmt::format("{}", value); }

// Each point becomes one bracketed group. The cutoff lane above gives " (0 0.25 hold) (2 0.75)"; a
// curve or a non-zero `logicCurve` adds its numbers before the bracket closes.
std::string pointsText(const std::vector<AutoPoint>& points) {
    std::string text;
    for (const AutoPoint& p : points) {
        text += fmt::format(" ({} {}{}", num(p.time), num(p.value), p.hold ? " hold" : "");
        if (p.curve)
            text += fmt::format(" curve {} {} {} {}", num(p.curve->x1), num(p.curve->y1), num(p.curve->x2),
                                num(p.curve->y2));
        if (p.logicCurve != 0) text += fmt::format(" logic {}", p.logicCurve);
        text += ")";
    }
    return text;
}

std::string laneText(const Automation& lane) {
    // The send and the device are weak references. One that was never set, or whose object has
    // gone, is left out of the text, so a lost target shows as a difference instead of a crash.
    const AutoTarget& t = lane.target;
    std::string text = rawValue(t.kind);
    if (const TrackPtr send = t.send.lock()) text += " to " + send->name;
    if (const PluginPtr plugin = t.plugin.lock()) text += " of " + plugin->name;
    if (!t.paramID.empty() || !t.paramName.empty()) text += fmt::format(" param {} '{}'", t.paramID, t.paramName);
    // A missing controller prints as -1, which no MIDI controller number can be, so it stays
    // distinct from controller 0.
    if (isMIDI(t.kind)) text += fmt::format(" channel {} controller {}", t.midiChannel, t.controller.value_or(-1));
    if (lane.defaultValue) text += " default " + num(*lane.defaultValue);
    return text + ":" + pointsText(lane.points);
}

// The size stands in for the contents: two files with the same name and length print alike,
// whatever sound they hold.
std::string fileText(const Path& file) {
    const auto size = fileSize(file);
    return fmt::format("{} ({} bytes)", fileName(file), size.value_or(-1));
}

// Missing bytes and empty bytes stay distinct: the first prints "none", the second "0 bytes" and a
// checksum.
std::string bytesText(const std::optional<Bytes>& bytes) {
    return bytes ? fmt::format("{} bytes {:08x}", bytes->size(), CRC32::checksum(*bytes)) : "none";
}

// `at` is repeated at the start of each line, so a line that differs names its track by itself.
void addPlugin(std::vector<std::string>& lines, const std::string& at, const Plugin& p) {
    std::string text =
        fmt::format("{} device '{}' {} {} enabled {}", at, p.name, rawValue(p.format), rawValue(p.role), p.enabled);
    if (p.format != PluginFormat::native) text += fmt::format(" id {} vendor '{}'", p.pluginID, p.vendor);
    // The extension is printed only beside a state, so one left over on a device without state
    // makes no difference.
    text += fmt::format(" preset '{}' state {} {}", p.presetName, bytesText(p.state), p.state ? p.stateExt : "");
    lines.push_back(text);
    if (p.eq) {
        for (const EqBand& b : p.eq->bands) {
            lines.push_back(fmt::format("{}   band {} {} {} {} {} slope {}", at, rawValue(b.type), num(b.freq),
                                        num(b.gain), num(b.q), b.enabled, b.slope));
        }
        lines.push_back(fmt::format("{}   eq output {}", at, num(p.eq->outputGain)));
    }
    if (p.stock) {
        std::string params;
        for (const auto& [key, value] : p.stock->params) params += fmt::format(" {}={}", key, num(value));
        lines.push_back(fmt::format("{}   stock {} from {}:{}", at, p.stock->kind, p.stock->source, params));
    }
    if (p.external) {
        const ExternalInstrument& x = *p.external;
        lines.push_back(fmt::format("{}   external {} {} {} {} {} {} {} {} {} {} {} {} {}", at, x.midiPort,
                                    x.midiChannel, x.audioInput, x.audioStereo, x.logicDevice, x.logicPort, x.logicUID,
                                    num(x.inputGain), num(x.latencyMs), x.sendProgram, x.program, x.bankMSB,
                                    x.bankLSB));
    }
    if (p.sampler) {
        const Sampler& s = *p.sampler;
        lines.push_back(
            fmt::format("{}   sampler {} root {} tune {} span {} {} loop {} {} reverse {} gated {} adsr {} {} "
                        "{} {} {} pan {} mono {} volume {} vel {} {} keys {}-{} vels {}-{} bend {}",
                        at, fileText(s.file), s.rootKey, num(s.tune), num(s.start), num(s.end), s.loop,
                        num(s.loopStart), s.reverse, s.gated, num(s.attack), num(s.hold), num(s.decay), num(s.sustain),
                        num(s.release), num(s.pan), s.mono, num(s.volume), num(s.velVolume), s.velLinear, s.keyLo,
                        s.keyHi, s.velLo, s.velHi, s.bendRange.value_or(-1)));
        for (const SampleZonePtr& z : s.zones) {
            lines.push_back(
                fmt::format("{}     zone {} root {} tune {} span {} {} {} volume {} pan {} keys {}-{} vels {}-{}", at,
                            fileText(z->file), z->rootKey, num(z->tune), num(z->start), num(z->end), num(z->loopStart),
                            num(z->volume), num(z->pan), z->keyLo, z->keyHi, z->velLo, z->velHi));
        }
    }
}

// Serves tracks and the master alike. Devices, sends and lanes are printed in list order, so a
// mere change of order makes two songs differ.
void addChannel(std::vector<std::string>& lines, const std::string& at, const Channel& c) {
    const TrackPtr output = c.output.lock();
    lines.push_back(fmt::format("{} volume {} pan {} mute {} solo {} channels {} output {}", at, num(c.volume),
                                num(c.pan), c.mute, c.solo, c.audioChannels, output ? output->name : "-"));
    for (const PluginPtr& plugin : c.plugins) addPlugin(lines, at, *plugin);
    for (const Send& send : c.sends) {
        const TrackPtr target = send.target.lock();
        lines.push_back(
            fmt::format("{} send to {} {} {}", at, target ? target->name : "-", num(send.gain), rawValue(send.mode)));
    }
    for (const AutomationPtr& lane : c.automation) lines.push_back(at + " lane " + laneText(*lane));
}

void addClip(std::vector<std::string>& lines, const std::string& at, const Clip& clip) {
    // A clip that is not MIDI must hold audio, because the audio pointer is dereferenced below
    // without a test.
    if (const MidiClipPtr m = clip.midi()) {
        lines.push_back(fmt::format("{} midi {} {} '{}' loop {} muted {} color {}", at, num(m->start), num(m->length),
                                    m->name, m->loop, m->muted, m->color.value_or("-")));
        for (const Note& n : m->notes) {
            lines.push_back(fmt::format("{}   note {} {} {} {} {} {}", at, num(n.time), num(n.duration), n.key,
                                        n.velocity, n.channel, n.release));
        }
        for (const AutomationPtr& lane : m->automation) lines.push_back(at + "   lane " + laneText(*lane));
        return;
    }
    const AudioClip& a = *clip.audio();
    std::string warps;
    // `value_or` returns a vector by value, which the loop keeps alive while it runs. No warps and
    // an empty list of warps give the same text.
    for (const WarpMarker& w : a.warps.value_or(std::vector<WarpMarker>{}))
        warps += fmt::format(" {}>{}", num(w.beat), num(w.sec));
    lines.push_back(fmt::format(
        "{} audio {} {} {} '{}' source {} {} tempo {} warps{} fades {} {} gain {} loop {} muted {} "
        "color {}",
        at, num(a.start), num(a.length), fileText(a.file), a.name, num(a.srcStart), a.srcEnd ? num(*a.srcEnd) : "-",
        a.followsTempo, warps, num(a.fadeIn), num(a.fadeOut), num(a.gain), a.loop, a.muted, a.color.value_or("-")));
}

// Children follow their parent's own lines with two more spaces of indent, at any depth. A pad of
// the drum group thus starts its lines with "  Kick:", which also tells it from a top-level track
// of that name.
void addTrack(std::vector<std::string>& lines, const std::string& indent, const Track& t) {
    const std::string at = indent + t.name + ":";
    std::string pad = "-";
    if (t.drumPad)
        pad = fmt::format("{} {} {} {}", t.drumPad->note, t.drumPad->play, t.drumPad->choke, t.drumPad->logicIndex);
    lines.push_back(fmt::format("{}{} {} stack '{}' color {} comment '{}' pad {}", indent, t.name, rawValue(t.kind),
                                rawValue(t.stack), t.color.value_or("-"), t.comment, pad));
    addChannel(lines, at, *t.channel);
    for (const MidiClipPtr& clip : t.midiClips) addClip(lines, at, clip);
    for (const AudioClipPtr& clip : t.audioClips) addClip(lines, at, clip);
    for (const auto& [scene, clip] : t.slots) addClip(lines, fmt::format("{} slot {}", at, scene), clip);
    for (const TrackPtr& child : t.children) addTrack(lines, indent + "  ", *child);
}

}  // namespace

std::string songText(const Project& song) {
    std::vector<std::string> lines;
    std::string tempo, meter;
    for (const TempoPoint& p : song.tempo) tempo += fmt::format(" {}@{}", num(p.bpm), num(p.beat));
    for (const MeterPoint& p : song.meter) meter += fmt::format(" {}/{}@{}", p.num, p.den, num(p.beat));
    lines.push_back("tempo" + tempo);
    if (song.tempoAutomation) lines.push_back("tempo lane " + laneText(*song.tempoAutomation));
    lines.push_back("meter" + meter);
    for (const Marker& m : song.markers) lines.push_back(fmt::format("marker {} {}", num(m.beat), m.name));
    for (const Scene& s : song.scenes) lines.push_back(fmt::format("scene '{}'", s.name));
    for (const TrackPtr& t : song.tracks) addTrack(lines, "", *t);
    // The master is a bare channel, so it has neither clips nor a heading line, and must not be
    // null.
    addChannel(lines, "master:", *song.master);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace trell
