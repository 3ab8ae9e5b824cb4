// The names and the values of neutral parameters, as the user reads them.

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "devices/stock/Schema.h"
#include "passes/choices/FXPreview.h"

namespace trell::FXMap {
namespace {

// Neutral key on the left, the text for the user on the right. `paramName` searches the table by
// exact key, and a key without a row is no error: it is shown as it stands.
constexpr std::pair<std::string_view, std::string_view> paramNames[] = {
    {"threshold", "Threshold"},
    {"ratio", "Ratio"},
    {"attack", "Attack"},
    {"release", "Release"},
    {"auto_release", "Auto release"},
    {"makeup", "Make-up gain"},
    {"auto_gain", "Auto gain"},
    {"knee", "Knee"},
    {"rms", "RMS detection"},
    {"mix", "Mix"},
    {"input_gain", "Input gain"},
    {"output_gain", "Output gain"},
    {"expand", "Expand mode"},
    {"circuit", "Circuit type"},
    {"distortion", "Output distortion"},
    {"limiter", "Output limiter"},
    {"limiter_threshold", "Limiter threshold"},
    {"sc_filter", "Side-chain filter"},
    {"range", "Range"},
    {"soft_clip", "Soft clip"},
    {"sync", "Tempo sync"},
    {"time_l", "Time left"},
    {"time_r", "Time right"},
    {"beats_l", "Note left"},
    {"beats_r", "Note right"},
    {"feedback_l", "Feedback left"},
    {"feedback_r", "Feedback right"},
    {"mix_l", "Mix left"},
    {"mix_r", "Mix right"},
    {"crossfeed_l", "Crossfeed left to right"},
    {"crossfeed_r", "Crossfeed right to left"},
    {"low_cut", "Low cut"},
    {"high_cut", "High cut"},
    {"link", "Link sides"},
    {"ping_pong", "Ping pong"},
    {"gain", "Gain"},
    {"phase_l", "Invert left"},
    {"phase_r", "Invert right"},
    {"swap", "Swap sides"},
    {"mono", "Mono"},
    {"balance", "Balance"},
    {"drive", "Drive"},
    {"bits", "Bit depth"},
    {"downsample", "Downsampling"},
    {"clip_level", "Clip level"},
    {"clip_mode", "Clip mode"},
    {"hysteresis", "Hysteresis"},
    {"reduction", "Reduction"},
    {"hold", "Hold"},
    {"lookahead", "Lookahead"},
    {"duck", "Duck"},
    {"key_filter", "Key filter"},
    {"ceiling", "Ceiling"},
    {"true_peak", "True peak"},
    {"soft_knee", "Soft knee"},
    {"decay", "Decay"},
    {"predelay", "Pre-delay"},
    {"size", "Size"},
    {"dry", "Dry"},
    {"wet", "Wet"},
    {"width", "Width"},
    {"density", "Density"},
    {"freeze", "Freeze"},
    {"mod_depth", "Modulation depth"},
    {"mod_rate", "Modulation rate"},
    {"damp_lo_freq", "Low damping frequency"},
    {"damp_lo_ratio", "Low damping"},
    {"damp_hi_freq", "High damping frequency"},
    {"damp_hi_ratio", "High damping"},
    {"tone", "Tone"},
    {"output", "Output"},
    {"level_comp", "Level compensation"},
    {"band_freq", "Band frequency"},
    {"band_width", "Bandwidth"},
    {"dynamics", "Dynamics"},
    {"depth", "Depth"},
    {"rate", "Rate"},
    {"ensemble", "Ensemble"},
    {"voices", "Voices"},
    {"level", "Level"},
    {"flanger", "Flanger mode"},
    {"floor", "Sweep floor"},
    {"feedback", "Feedback"},
    {"stages", "Stages"},
    {"phase", "Phase"},
    {"beats", "Note"},
    {"symmetry", "Symmetry"},
    {"smoothing", "Smoothing"},
    {"cutoff", "Cutoff"},
    {"resonance", "Resonance"},
    {"filter", "Filter type"},
    {"slope", "Slope"},
    {"lfo_amount", "LFO amount"},
    {"lfo_sync", "LFO sync"},
    {"lfo_rate", "LFO rate"},
    {"lfo_beats", "LFO note"},
    {"lfo_wave", "LFO wave"},
    {"lfo_phase", "LFO phase"},
    {"env_amount", "Envelope amount"},
    {"env_attack", "Envelope attack"},
    {"env_release", "Envelope release"},
    {"offset", "Phase offset"},
    {"order", "Note order"},
    {"octaves", "Octaves"},
    {"gate", "Note length"},
    {"latch", "Latch"},
};

using EnumCase = std::pair<std::string_view, double>;  // a parameter and one of its values
// The parameter is part of the key because the same number means different things: 1 is "soft" for
// `distortion` and "down" for `order`. Numbers are compared as doubles, so a value must be rounded
// to a whole number before the search. The numbering has gaps, such as `circuit` 3 and 7, and a
// value in a gap is shown as a number.
constexpr std::pair<EnumCase, std::string_view> enumNames[] = {
    {{"auto_gain", 0}, "off"},
    {{"auto_gain", 1}, "0 dB"},
    {{"auto_gain", 2}, "-12 dB"},
    {{"circuit", 0}, "Platinum Digital"},
    {{"circuit", 1}, "Studio VCA"},
    {{"circuit", 2}, "Studio FET"},
    {{"circuit", 4}, "Vintage VCA"},
    {{"circuit", 5}, "Vintage FET"},
    {{"circuit", 6}, "Vintage Opto"},
    {{"circuit", 8}, "Classic VCA"},
    {{"distortion", 0}, "off"},
    {{"distortion", 1}, "soft"},
    {{"distortion", 2}, "hard"},
    {{"distortion", 3}, "clip"},
    {{"clip_mode", 1}, "clip"},
    {{"clip_mode", 2}, "wrap"},
    {{"clip_mode", 3}, "fold"},
    {{"filter", 0}, "low-pass"},
    {{"filter", 1}, "high-pass"},
    {{"filter", 2}, "band-pass"},
    {{"lfo_wave", 0}, "saw up"},
    {{"lfo_wave", 1}, "saw down"},
    {{"lfo_wave", 2}, "triangle"},
    {{"lfo_wave", 3}, "square"},
    {{"lfo_wave", 4}, "random"},
    {{"lfo_wave", 5}, "sine"},
    {{"order", 0}, "up"},
    {{"order", 1}, "down"},
    {{"order", 2}, "up-down"},
    {{"order", 3}, "as played"},
    {{"order", 4}, "random"},
};

}  // namespace

// Returns a copy, since the fallback is only a view of the caller's text.
std::string paramName(std::string_view key) { return std::string(lookUp(paramNames, key).value_or(key)); }

// The function shares its name with the formatting library, yet `fmt::format` still reaches the
// library inside it: a name before `::` is looked up among namespaces and types only. The tests
// run from the special units down to the general one, and the first match returns.
std::string fmt(double value, std::string_view unit, std::string_view key) {
    constexpr double tooLargeForUnits = 1e15;
    const std::string plain = fmt::format("{:g}", value);
    // The comparison is negated so that NaN, which fails every comparison, also leaves here as
    // plain text, as do infinities and magnitudes from 1e15 up. Nothing below has to scale or
    // round such values. A count has no unit to show.
    if (!(std::abs(value) < tooLargeForUnits) || unit == "count") return plain;
    // Rounding first lets a slightly inexact value find its row: `auto_gain` at 1.02 becomes 1 and
    // reads "0 dB". Without a row the unrounded number is shown.
    if (unit == "enum") return std::string(lookUp(enumNames, EnumCase(key, roundHalfEven(value))).value_or(plain));
    if (unit == "bool") return value >= 0.5 ? "on" : "off";
    // Both ranges count 1 as 100 %, so 0.256 reads "26 %" and 1.5 reads "150 %".
    if (unit == "0..1" || unit == "0..2") return fmt::format("{:.0f} %", value * 100);
    // The sign is shown for positive values too, which tells the two directions apart: 0.5 reads
    // "+50 %" and -0.25 reads "-25 %".
    if (unit == "-1..1") return fmt::format("{:+.0f} %", value * 100);
    if (unit == "beats") return value == 1 ? "1 beat" : plain + " beats";
    // From `ratioInfinite` up the number itself is dropped; below it, 2.5 reads "2.5:1".
    if (unit == "ratio") return value >= StockFX::ratioInfinite ? "∞:1" : fmt::format("{:.3g}:1", value);
    if (unit == "deg") return fmt::format("{:.4g}°", value);
    // Three significant digits after scaling: 12345 reads "12.3 kHz". Lower frequencies go on to
    // the general case, where 440 reads "440 Hz".
    if (unit == "Hz" && value >= 1000) return fmt::format("{:.3g} kHz", value / 1000);
    // Any other unit is printed after the number just as the caller spells it.
    return fmt::format("{:.4g} {}", value, unit);
}

}  // namespace trell::FXMap
