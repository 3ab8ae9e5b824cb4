/*
 * Translates Retro Synth's numbered slots into the neutral "synth" parameters and back. On the way
 * in, `synthFromLogic` first turns unset slots into NaN, then merges what the readers return;
 * their keys do not overlap, so the order of merging does not matter. On the way out,
 * `synthLogicParams` hands one `SynthView` to the writers, which fill the slots, keep values
 * within limits and report what can only be approximated. Both directions share the slot numbers,
 * the envelope tables and most of the code tables, so a change to one of these changes reading and
 * writing together.
 */
#include "devices/stock/synth/RetroSynth.h"

#include "base/Collections.h"
#include "devices/stock/synth/Cutoff.h"
#include "devices/stock/synth/NeutralSynth.h"

namespace trell::StockSynth {
namespace {

using namespace StockFX;

namespace Slot {
constexpr size_t voices = 1, unison = 2, transpose = 3, tune = 4, volume = 5, voiceDetune = 12;
constexpr size_t engine = 201, vibrato = 202, glideOn = 203, glideKind = 204, glideMode = 205, glideTime = 207,
                 shapeModulation = 208, mix = 209, sineLevel = 210;
constexpr size_t wave1 = 301, width1 = 302, wave2 = 303, width2 = 304, semitones = 307, cents = 308;
// The Sync engine has waves and widths of its own. `readOscillators` picks this set or the one
// from 301 by engine; the writer fills the one from 301, because it writes the plain engine.
constexpr size_t syncWave1 = 309, syncWidth1 = 310, syncWave2 = 311, syncWidth2 = 312, syncAmount = 313, fmAmount = 314;
constexpr size_t filterOn = 401, filterType = 402, cutoff = 403, resonance = 404, keyFollow = 405, cutoffByLfo = 406,
                 cutoffByEnvelope = 407, drive = 408;
constexpr size_t effectOn = 501, lfoWave = 602, lfoSync = 603, lfoRate = 604;
constexpr size_t vibratoWave = 652, vibratoSync = 653, vibratoRate = 654, vibratoVia = 655, vibratoViaAmount = 656;
// Follows directly on the four stages of the "amp_" envelope, 802 to 805, which have no names here
// because they are reached by adding an offset.
constexpr size_t velocity = 806;
}  // namespace Slot

// The first slot of each envelope, and its stages from there on.
constexpr std::pair<size_t, std::string_view> envelopes[] = {{702, "flt_"}, {802, "amp_"}};
// One row serves both directions: the offset is added to an envelope's first slot and the name to
// its prefix, so 802 + 3 = 805 is "amp_release". The limits apply to writing alone; reading passes
// values on as they are.
struct Stage {
    size_t offset;
    std::string_view name;
    double least;
    double most;
};
constexpr Stage stages[] = {
    {0, "attack", 0, 10000}, {1, "decay", 0, 10000}, {2, "sustain", 0, 1}, {3, "release", 1, 10000}};

// A voice count of 0 in the slot means legato, which the neutral side holds as one voice with a
// separate flag.
constexpr int legatoVoices = 0, mostVoices = 16;
constexpr int glide = 0, autobend = 1;
// A synced LFO rate is stored in whole notes and held in beats: 0.25 in the slot is 1 beat.
constexpr double beatsPerWholeNote = 4;

// From Retro Synth's codes to the neutral ones.
constexpr int saw = 1, osc2Triangle = 0;
// Retro Synth's code comes first and the neutral one second. Each oscillator needs its own table
// because they offer different waves: noise is found on oscillator 1 alone, and the triangle, code
// 0, on oscillator 2.
constexpr CodePair analogOsc1[] = {{saw, Wave::saw}, {2, Wave::square}, {3, Wave::noise}};
constexpr CodePair analogOsc2[] = {{osc2Triangle, Wave::triangle}, {saw, Wave::saw}, {2, Wave::square}};
constexpr CodePair syncOsc1[] = {{0, Wave::triangle}, {saw, Wave::saw}, {2, Wave::square}};
constexpr CodePair syncOsc2[] = {{saw, Wave::saw}, {2, Wave::square}};
// The way back needs its own table: neutral shapes 5 and 6 have no code here and go out as 0 and
// 3, so a 5 that is written reads back as 0.
constexpr CodePair lfoWaves[] = {{0, 0}, {1, 1}, {-1, 2}, {3, 3}, {4, 4}};
// And back.
constexpr CodePair lfoOut[] = {{0, 0}, {1, 1}, {2, -1}, {3, 3}, {4, 4}, {5, 0}, {6, 3}};

// Searches a table from its neutral side. The result is empty, not 0, when the oscillator lacks
// the wave, since 0 is a real code: a triangle gives 0 from `analogOsc2` and nothing from
// `analogOsc1`.
std::optional<int> codeOfWave(std::span<const CodePair> table, int wave) {
    const auto found = std::ranges::find(table, wave, &CodePair::second);
    return found == table.end() ? std::nullopt : std::optional(found->first);
}

// The defaults equal the row of type 1, and `readFilter` falls back on them for type 0 or a type
// that has no row.
struct Filter {
    int mode = FilterMode::lowPass;
    int slope = 24;
    int character = 0;
};

// By filter type, in rising order of character. Type 0 reads as type 1 does, and is never written.
constexpr std::pair<int, Filter> filters[] = {
    {1, {FilterMode::lowPass, 24, 0}},   {2, {FilterMode::lowPass, 18, 0}},   {3, {FilterMode::lowPass, 12, 0}},
    {4, {FilterMode::highPass, 12, 0}},  {5, {FilterMode::bandPass, 6, 0}},   {6, {FilterMode::notch, 6, 0}},
    {7, {FilterMode::peak, 12, 0}},      {8, {FilterMode::lowPass, 6, 0}},    {9, {FilterMode::lowPass, 12, 1}},
    {10, {FilterMode::bandPass, 6, 1}},  {11, {FilterMode::highPass, 12, 1}}, {24, {FilterMode::lowPass, 24, 2}},
    {25, {FilterMode::bandPass, 12, 2}}, {26, {FilterMode::highPass, 24, 2}}, {27, {FilterMode::lowPass, 12, 3}},
    {28, {FilterMode::bandPass, 6, 3}},  {29, {FilterMode::highPass, 6, 3}},
};
// Used when no type has the wanted slope. Each entry is the first type of its mode in `filters`,
// with character 0.
constexpr CodePair usualFilterOfMode[] = {{FilterMode::lowPass, 1},
                                          {FilterMode::highPass, 4},
                                          {FilterMode::bandPass, 5},
                                          {FilterMode::notch, 6},
                                          {FilterMode::peak, 7}};

// The type of that mode and slope: in the wanted character, else in the lowest.
std::optional<int> filterOut(const Filter& wanted) {
    std::optional<int> best;
    for (const auto& [type, filter] : filters) {
        if (filter.mode != wanted.mode || filter.slope != wanted.slope) continue;
        // The first match stays unless a later one has the wanted character, which is why the
        // table must keep its rising order. A low pass of slope 12 takes type 3 first; character 1
        // then replaces it with 9, while character 2, which that slope lacks, leaves 3.
        if (!best || filter.character == wanted.character) best = type;
    }
    return best;
}

Params readOscillators(const LogicSource& logic) {
    // Codes outside 0 to 3 are pulled to the nearest engine, so the branches below cover each
    // case.
    const int engine = std::clamp(whole(logic[Slot::engine]), Engine::plain, Engine::fm);
    const bool sync = engine == Engine::sync;
    const auto wave = [&](const auto& table, size_t slot) {
        return lookUp(table, whole(logic[slot])).value_or(Wave::saw);
    };
    // The neutral width is a fraction up to 0.5, where the slot counts to 50; `writeOscillators`
    // multiplies by 100 to return.
    const auto width = [&](size_t slot) { return std::clamp(logic.percent(slot), 0.0, 0.5); };
    // With Sync and FM the semitone and cent slots are not used, and oscillator 2 reads as
    // untuned.
    const bool tunable = !sync && engine != Engine::fm;
    Params params{
        {"engine", engine},
        {"osc1_wave", sync ? wave(syncOsc1, Slot::syncWave1) : wave(analogOsc1, Slot::wave1)},
        {"osc2_wave", sync ? wave(syncOsc2, Slot::syncWave2) : wave(analogOsc2, Slot::wave2)},
        {"osc1_pw", width(sync ? Slot::syncWidth1 : Slot::width1)},
        {"osc2_pw", width(sync ? Slot::syncWidth2 : Slot::width2)},
        {"osc2_semi", tunable ? logic[Slot::semitones] : 0},
        {"osc2_detune", tunable ? logic[Slot::cents] : 0},
        {"osc_mix", logic[Slot::mix]},
        {"sub_level", logic[Slot::sineLevel]},
    };
    if (sync) {
        params["sync"] = logic[Slot::syncAmount];
        logic.warn("Retro Synth Sync oscillator: written as two plain oscillators (no hard sync)");
    } else if (engine == Engine::fm) {
        // Replaces the waves taken from the Analog slots above. "engine" keeps its real code, from
        // which `writeOscillators` later knows to report an approximation.
        params["osc1_wave"] = params["osc2_wave"] = Wave::sine;
        params["fm"] = logic[Slot::fmAmount];
        logic.warn("Retro Synth FM oscillator: approximated as sine oscillators (no FM)");
    } else if (engine == Engine::wavetable) {
        params["osc1_wave"] = params["osc2_wave"] = Wave::saw;
        logic.warn("Retro Synth Table (wavetable) oscillator: approximated as two sawtooth oscillators");
    }
    return params;
}

Params readFilter(const LogicSource& logic) {
    // The cutoff scale depends on the type, so the raw type goes to `rsCutoffHz` as well, even
    // when the table has no row for it.
    const int type = whole(logic[Slot::filterType]);
    const Filter filter = lookUp(filters, type).value_or(Filter());
    return {
        {"filter_on", flag(logic.on(Slot::filterOn))},
        {"filter_mode", filter.mode},
        {"filter_slope", filter.slope},
        {"filter_char", filter.character},
        {"cutoff", rsCutoffHz(logic[Slot::cutoff], type)},
        {"resonance", logic[Slot::resonance]},
        {"key_track", logic[Slot::keyFollow]},
        {"lfo_cutoff", logic[Slot::cutoffByLfo]},
        {"env_amount", logic[Slot::cutoffByEnvelope]},
        {"drive", logic[Slot::drive]},
    };
}

Params readEnvelopes(const LogicSource& logic) {
    Params params{{"amp_velocity", logic[Slot::velocity]}};
    for (const auto& [first, prefix] : envelopes) {
        for (const Stage& stage : stages) params[std::string(prefix).append(stage.name)] = logic[first + stage.offset];
    }
    return params;
}

double readVibrato(const LogicSource& logic) {
    const double depth = logic[Slot::vibrato];
    // Depth under a controller is not a constant amount, so it reads as no vibrato, with a warning
    // only if there was some depth to lose.
    if (whole(logic[Slot::vibratoVia]) != 0) {
        if (depth > 1e-6) logic.warn("Retro Synth vibrato by controller (Vibrato Via) not converted");
        return 0;
    }
    if (depth > 1e-6) {
        if (logic.on(Slot::vibratoSync)) logic.warn("Retro Synth synced vibrato rate: the LFO's rate is used");
        if (whole(logic[Slot::vibratoWave]) != 0) logic.warn("Retro Synth vibrato waveform: written as a triangle");
    }
    return std::max(depth, 0.0);
}

// One of "lfo_beats" and "lfo_rate" is always set to 0, depending on sync. A "vib_rate" of 0 tells
// `writeLfos` to let the vibrato follow the LFO.
Params readLfos(const LogicSource& logic) {
    const bool synced = logic.on(Slot::lfoSync);
    return {
        {"lfo_wave", lookUp(lfoWaves, whole(logic[Slot::lfoWave])).value_or(0)},
        {"lfo_sync", flag(synced)},
        {"lfo_beats", synced ? logic[Slot::lfoRate] * beatsPerWholeNote : 0},
        {"lfo_rate", synced ? 0 : logic[Slot::lfoRate]},
        {"vibrato", readVibrato(logic)},
        {"vib_rate", logic.on(Slot::vibratoSync) ? 0 : logic[Slot::vibratoRate]},
    };
}

// Glide and Autobend share one switch and are told apart by the kind. The time therefore counts as
// "glide" only for the first; `warnOfTheRest` reports the second.
bool glidesAs(const LogicSource& logic, int kind) {
    return logic.on(Slot::glideOn) && whole(logic[Slot::glideKind]) == kind;
}

Params readVoices(const LogicSource& logic) {
    const int voices = whole(logic[Slot::voices]);
    return {
        {"glide", glidesAs(logic, glide) ? logic[Slot::glideTime] : 0},
        {"voices", std::max(voices, 1)},
        {"legato", flag(voices == legatoVoices)},
        {"unison", flag(logic.on(Slot::unison))},
        {"voice_detune", logic[Slot::voiceDetune]},
        {"volume", logic[Slot::volume]},
        {"transpose", logic[Slot::transpose]},
        {"tune", logic[Slot::tune]},
    };
}

void warnOfTheRest(const LogicSource& logic) {
    if (glidesAs(logic, autobend)) logic.warn("Retro Synth Autobend not converted");
    if (logic.on(Slot::effectOn)) logic.warn("Retro Synth chorus / flanger effect not converted");
    if (std::abs(logic[Slot::shapeModulation]) > 0.05)
        logic.warn("Retro Synth oscillator shape modulation not converted");
    // `readFilter` still passes the drive on, so `writeFilter` can put it back.
    if (std::abs(logic[Slot::drive]) > 0.01) logic.warn("Retro Synth filter FM / drive not converted");
}

void writeOscillators(const SynthView& p, LogicTarget& logic) {
    // Oscillator 1 has no triangle or sine. When it sounds alone, oscillator 2 can play for it.
    const int own1 = p.whole("osc1_wave");
    // The mix must be at 0, or oscillator 2 would already be heard. A lone triangle then goes to
    // oscillator 2 as code 0, at pitch 0 and with the mix at 1, while the silent oscillator 1 gets
    // a saw.
    const bool moved = (own1 == Wave::triangle || own1 == Wave::sine) && p["osc_mix"] <= 1e-6;
    const int wave2 = moved ? own1 : p.whole("osc2_wave");
    const double pitch = moved ? 0 : p.osc2Pitch();

    const std::optional<int> code1 = codeOfWave(analogOsc1, moved ? Wave::saw : own1);
    const std::optional<int> code2 = codeOfWave(analogOsc2, wave2);
    if (!code1) logic.approximated("oscillator 1 waveform (Retro Synth's osc 1 has saw, square and noise)");
    if (!code2) logic.approximated("oscillator 2 waveform (Retro Synth's osc 2 has triangle, saw and square)");
    if (p.whole("engine") > Engine::plain)
        logic.approximated("oscillator engine (written as Retro Synth's Analog oscillator)");

    logic[Slot::engine] = Engine::plain;
    logic[Slot::wave1] = code1.value_or(saw);
    // A sine has no code on oscillator 2 either, so it becomes a triangle; other missing waves
    // become a saw.
    logic[Slot::wave2] = code2.value_or(wave2 == Wave::sine ? osc2Triangle : saw);
    logic[Slot::width1] = logic.clamp(p["osc1_pw"] * 100, 0, 50, "osc 1 pulse width");
    logic[Slot::width2] = logic.clamp(p["osc2_pw"] * 100, 0, 50, "osc 2 pulse width");
    // Semitones and cents were summed before being split again, so a large detune carries over: 7
    // semitones and 120 cents make 8.2, written as 8 and 20.
    logic[Slot::semitones] = logic.clamp(whole(pitch), -24, 24, "osc 2 semitone");
    logic[Slot::cents] = logic.clamp((pitch - whole(pitch)) * 100, -50, 50, "osc 2 detune");
    logic[Slot::mix] = moved ? 1 : logic.clamp(p["osc_mix"], 0, 1, "osc mix");
    logic[Slot::sineLevel] = logic.clamp(p["sub_level"], 0, 1, "sine level");
}

void writeFilter(const SynthView& p, LogicTarget& logic) {
    const Filter wanted{p.whole("filter_mode"), p.whole("filter_slope"), p.whole("filter_char")};
    const std::optional<int> exact = filterOut(wanted);
    if (!exact) logic.approximated("filter slope");
    // An exact type wins, then the usual one of the mode, then type 1. A high pass of slope 18 has
    // no row and becomes type 4.
    const int type = exact.value_or(lookUp(usualFilterOfMode, wanted.mode).value_or(1));

    logic[Slot::filterOn] = flag(p.on("filter_on"));
    logic[Slot::filterType] = type;
    // Must use the type written above, since reading converts the cutoff by that type. The floor
    // of 1 also covers a cutoff that is 0 or not finite.
    logic[Slot::cutoff] = rsCutoffX(std::max(p["cutoff"], 1.0), type);
    logic[Slot::resonance] = logic.clamp(p["resonance"], 0, 1, "resonance");
    logic[Slot::keyFollow] = logic.clamp(p["key_track"], 0, 1, "key follow");
    logic[Slot::cutoffByLfo] = logic.clamp(p["lfo_cutoff"], 0, 1, "cutoff by LFO");
    logic[Slot::cutoffByEnvelope] = logic.clamp(p["env_amount"], -1, 1, "cutoff by env");
    logic[Slot::drive] = logic.clamp(p["drive"], -1, 1, "filter FM / drive");
}

void writeEnvelopes(const SynthView& p, LogicTarget& logic) {
    for (const auto& [first, prefix] : envelopes) {
        for (const Stage& stage : stages) {
            const std::string key = std::string(prefix).append(stage.name);
            logic[first + stage.offset] = logic.clamp(p[key], stage.least, stage.most, key);
        }
    }
    logic[Slot::velocity] = logic.clamp(p["amp_velocity"], 0, 1, "velocity");
}

void writeVoices(const SynthView& p, LogicTarget& logic) {
    logic[Slot::glideOn] = flag(p["glide"] > 0);
    logic[Slot::glideKind] = glide;
    logic[Slot::glideMode] = 2;
    logic[Slot::glideTime] = logic.clamp(p["glide"], 0, 5000, "glide");

    const int voices = p.whole("voices");
    // More than one voice drops legato: 20 voices become 16, one voice with legato becomes 0, and
    // one without stays 1.
    logic[Slot::voices] = voices > 1 ? std::min(voices, mostVoices) : p.on("legato") ? legatoVoices : 1;
    logic[Slot::unison] = flag(p.on("unison"));
    logic[Slot::voiceDetune] = logic.clamp(p["voice_detune"], 0, 1, "voice detune");
    logic[Slot::volume] = logic.clamp(p["volume"], -40, 5, "volume");

    // Only whole octaves can be written: 14 becomes 12, and the difference of 2 is reported.
    const double transpose = 12.0 * whole(p["transpose"] / 12);
    if (std::abs(p["transpose"] - transpose) > 1e-6)
        logic.approximated("transpose (Retro Synth transposes by octaves)");
    logic[Slot::transpose] = logic.clamp(transpose, -24, 24, "transpose");
    logic[Slot::tune] = logic.clamp(p["tune"], -50, 50, "tune");
}

void writeLfos(const SynthView& p, LogicTarget& logic) {
    constexpr double slowest = 0.06, fastest = 20;  // Hz
    logic[Slot::lfoWave] = lookUp(lfoOut, p.whole("lfo_wave")).value_or(0);
    logic[Slot::lfoSync] = flag(p.lfoSynced());
    // Sync counts only with beats above 0; otherwise the rate in Hz is used. One beat is written
    // as 0.25.
    logic[Slot::lfoRate] = p.lfoSynced() ? logic.clamp(p["lfo_beats"] / beatsPerWholeNote, 1.0 / 64, 16, "LFO rate")
                                         : logic.clamp(p["lfo_rate"], slowest, fastest, "LFO rate");

    logic[Slot::vibrato] = logic.clamp(p["vibrato"], 0, 1, "vibrato");
    // Without vibrato its remaining slots are left untouched.
    if (p["vibrato"] <= 1e-6) return;
    logic[Slot::vibratoWave] = logic[Slot::vibratoVia] = logic[Slot::vibratoViaAmount] = 0;  // a triangle, always on
    const bool ownRate = p["vib_rate"] > 0;
    // Without a rate of its own the vibrato copies the LFO's sync and rate from the slots, so
    // those must be written first.
    logic[Slot::vibratoSync] = ownRate ? 0 : logic[Slot::lfoSync];
    logic[Slot::vibratoRate] =
        ownRate ? logic.clamp(p["vib_rate"], slowest, fastest, "vibrato rate") : logic[Slot::lfoRate];
}

}  // namespace

Params synthFromLogic(const LogicSource& source) {
    // Logic stores `noDefault` in a slot that has no value.
    std::vector<double> stored(source.stored.begin(), source.stored.end());
    std::ranges::replace_if(
        stored, [](double value) { return std::abs(value) >= noDefault / 10; }, std::nan(""));
    // The readers must be given this one, since `source` still holds the unset marks as huge
    // numbers.
    const LogicSource logic{source.device, stored, source.warn};

    Params params = readOscillators(logic);
    params.merge(readFilter(logic));
    params.merge(readEnvelopes(logic));
    params.merge(readLfos(logic));
    params.merge(readVoices(logic));
    warnOfTheRest(logic);
    return params;
}

void synthLogicParams(const ParamView& params, LogicTarget& logic) {
    const SynthView p(params);
    writeOscillators(p, logic);
    writeFilter(p, logic);
    writeEnvelopes(p, logic);
    writeVoices(p, logic);
    writeLfos(p, logic);
    // No neutral parameter carries the effect, so it is switched off outright.
    logic[Slot::effectOn] = 0;
}

}  // namespace trell::StockSynth
