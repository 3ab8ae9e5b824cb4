/*
 * Translates the saved settings of Renoise's effects into the parameters of stock devices, with
 * one function per device type. `params` picks the function from a table by the type's name, and
 * the functions read a Settings view that supplies a default for each absent value. `unmapped`
 * should be asked first, since the translations do not refuse a setting that has no equal. For the
 * delay, delayMakeupDB gives the level that its mix loses.
 */
#include <fmt/core.h>

#include <numbers>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/Values.h"
#include "tracker/effects/RenoiseFX.h"
#include "tracker/effects/Settings.h"

namespace trell::RenoiseFX {
namespace {

using StockFX::flag;
using Tracker::decibels;
using Params = Stock::Params;

// The dB that a drive adds over the whole band, measured at 0, 0.1 and so on up to 1.
using DriveLevels = std::array<double, 11>;

// By distortion type.
constexpr DriveLevels dist2DriveDB[] = {
    {-0.209, 5.811, 13.77, 19.79, 24.399, 28.09, 31.154, 33.77, 36.049, 38.067, 39.877},
    {-1.111, 0.364, 9.502, 16.417, 21.479, 25.336, 28.367, 30.795, 32.761, 34.36, 35.661},
    {0.232, 3.945, 5.8, 7.689, 9.752, 12.062, 14.7, 17.803, 21.656, 27.013, 37.376},
};
constexpr DriveLevels cabinetDriveDB{0, 3.976, 7.452, 10.562, 13.39, 15.994, 18.413, 20.674, 22.801, 24.808, 26.71};

// Interpolates between the two measured levels around the drive. For the first distortion type,
// 0.25 lies halfway between 13.77 and 19.79 dB and gives 16.78.
double tabSteps(const DriveLevels& levels, double drive) {
    constexpr int steps = DriveLevels().size() - 1;
    const double position = clamp01(drive) * steps;
    // Stops at the last but one entry, so that a drive of 1 still has an upper neighbour: it reads
    // entry 9 plus the whole step to entry 10.
    const int below = clampToInteger(position, 0, steps - 1);
    return levels[below] + (position - below) * (levels[below + 1] - levels[below]);
}

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

Params gainer(const Settings& v) {
    return {{"gain", r9(decibels(v("Volume", 1)))}, {"balance", r9(v("Panning", 0.5) * 2 - 1)}};
}

Params delay(const Settings& v, int linesPerBeat) {
    // Lines become beats, rounded to a millionth: 3 lines at 4 lines per beat are 0.75. An offset
    // that would make the time negative gives 0. linesPerBeat must not be 0.
    const auto beats = [&](double lines) { return roundHalfEven(std::max(0.0, lines) / linesPerBeat * 1e6) / 1e6; };
    // Keeps the ratio of echo to dry signal: a send of 0.25 beside a full dry signal becomes a mix
    // of 0.2, that is 0.2 to 0.8. Both parts are then quieter by a factor of 1.25, which
    // delayMakeupDB gives back.
    const double mix = v.isOn("MuteDrySignal") ? 1 : r9(v.delaySend() / (v.delaySend() + 1));
    return {{"sync", flag(v.isOn("LineSync"))},
            {"time_l", r9(v("LDelay", 150))},
            {"time_r", r9(v("RDelay", 150))},
            {"beats_l", beats(v("LSyncTime", 1) + v("LSyncOffset", 0))},
            {"beats_r", beats(v("RSyncTime", 3) + v("RSyncOffset", 0))},
            {"feedback_l", r9(v("LFeedback", 0.15))},
            {"feedback_r", r9(v("RFeedback", 0.3))},
            {"mix_l", mix},
            {"mix_r", mix},
            {"crossfeed_l", 0},
            {"crossfeed_r", 0},
            {"low_cut", 20},
            {"high_cut", 20000},
            {"link", 0},
            {"ping_pong", 0}};
}

Params maximizer(const Settings& v) {
    return {{"gain", r9(v("InputGain", 0))},
            {"ceiling", r9(std::min(v("Ceiling", 0), 0.0))},
            {"release", r9(v("LongTermRelease", 80))}};
}

// What differs between Renoise's three filters.
struct Filter {
    double cutoff;
    double resonance;
    double drive = 0;
    // The filters number their types differently, so each states its own high pass and band pass.
    // Every other number is taken for a low pass.
    int highPassType;
    int bandPassType;
};

Params autoFilter(const Settings& v, const Filter& filter) {
    // The order counts: these values, 0 to 2, are written to the record as the filter's number.
    enum Shape { lowPass, bandPass, highPass };
    const int type = v.selector("Type");
    return {{"cutoff", r9(filter.cutoff)},
            {"resonance", r9(clamp01(filter.resonance))},
            {"filter", type == filter.highPassType   ? highPass
                       : type == filter.bandPassType ? bandPass
                                                     : lowPass},
            {"slope", std::min(v.filterSlope(), 24.0)},
            {"drive", r9(filter.drive)},
            {"lfo_amount", 0},
            {"env_amount", 0},
            {"mix", 1},
            {"output", 0}};
}

double cutoffHz(const Settings& v, double lowest, double highest) {
    // A sweep of 0 gives the lowest cutoff and one of 99 the highest, linear in between.
    return lowest + (highest - lowest) * (sweep(v("Cutoff", 1)) / 99);
}

Params analogFilter(const Settings& v) {
    return autoFilter(v, {.cutoff = cutoffHz(v, 40, 18000),
                          .resonance = v("Resonance", 0.125),
                          .drive = v("Drive", 0),
                          .highPassType = 1,
                          .bandPassType = 2});
}

Params digitalFilter(const Settings& v) {
    return autoFilter(
        v, {.cutoff = cutoffHz(v, 20, 20000), .resonance = v("Q", 0.125), .highPassType = 1, .bandPassType = 3});
}

Params legacyFilter(const Settings& v) {
    // Moog models get half the cutoff, so 1000 Hz becomes 500. The floor of 20 Hz is applied after
    // the halving.
    const double share = containsText(v.text("Model"), "Moog") ? 0.5 : 1;
    return autoFilter(v, {.cutoff = std::max(share * v.filterHz(), 20.0),
                          .resonance = v("Q", 0) / 14,
                          .highPassType = 2,
                          .bandPassType = 5});
}

Params compressor(const Settings& v) {
    constexpr double decibelsPerBit = 6.020599913279624;
    const auto bits = v.find("LogThreshold");
    // The threshold is stored as a power of two below full scale at 15: a value of 12 is three
    // halvings, about -18.06 dB. An absent one means about -20 dB.
    return {{"threshold", r9(bits ? (*bits - 15) * decibelsPerBit : -20.000263692785555)},
            {"ratio", v.compressorLimits() ? 30 : r9(v("Ratio", 2))},
            {"attack", r9(v("Attack", 0.1))},
            {"release", r9(v("Release", 10))},
            {"makeup", r9(decibels(v("Gain", 1.4125375747681)))},
            {"auto_gain", 0},
            {"auto_release", 0}};
}

Params busCompressor(const Settings& v) {
    const auto ratio = v.find("Ratio");
    const double attack = v("Attack", 0.020010007545352);
    const double release = v("Release", 0.15656390786171);
    // The setting reads about 5 dB higher than the neutral threshold: the default of -12 becomes
    // -16.95.
    return {{"threshold", r9(v("Threshold", -12) - 4.95)},
            {"ratio", r9(1 / (1 - (ratio ? clamp01(*ratio) * 0.95 : 0.19999998733401697)))},
            {"attack", r9(attack * (attack * 999.9) + 0.1)},
            {"release", r9(release * (release * 1999) + 1)},
            {"makeup", r9(v("MakeUp", 0))},
            {"knee", r9(clamp01(v("Knee", 10) / 18))},
            {"auto_gain", 0},
            {"auto_release", 0}};
}

Params gate(const Settings& v) {
    return {{"threshold", r9(v("Threshold", -18))},
            {"attack", r9(v("Attack", 1))},
            {"hold", r9(v("Hold", 20))},
            {"release", r9(v("Release", 100))},
            {"reduction", r9(decibels(v("Floor", 0)))},
            {"duck", flag(v.isOn("Type"))},
            {"key_filter", flag(v.gateFiltersKey())},
            {"hysteresis", 0}};
}

Params legacyGate(const Settings& v) {
    // This older threshold is an amplitude, unlike the dB value of the newer gate. The default is
    // about -36 dB and ends at -42.
    return {{"threshold", r9(decibels(v("Threshold", 0.015848932787776)) - 6)},
            {"attack", r9(v("AttackInMs", 5))},
            {"hold", r9(v("HoldInMs", 20))},
            {"release", r9(v("ReleaseInMs", 200))},
            {"reduction", r9(decibels(v("GatedVolume", 0)))},
            {"hysteresis", 0}};
}

Params reverb(const Settings& v) {
    // Spreads the setting's 1 to 99 over 0.1 to 10 seconds; the default of 30 gives about 3.03.
    return {{"decay", r9(((v("ReverbTime", 30) - 1) * 9900 / 98 + 100) / 1000)},
            {"predelay", r9(v("PreDelay", 10) * 250 / 249)},
            {"width", r9(v("Width", 0.5) * 2)},
            {"wet", r9(v("WetMix", 0.4))},
            {"dry", r9(v("DryMix", 1))}};
}

Params legacyReverb(const Settings& v) {
    return {{"wet", r9(v("Send", 1))},
            {"dry", r9(v("DryMix", 1))},
            {"size", r9(v("RoomSize", 0.4))},
            {"width", r9(v("Width", 0.7))},
            {"decay", r9(legacyReverbDecay(v("RoomSize", 0.4)))}};
}

constexpr double mostDownsampling = 50;

Params bitcrusher(double bits, double downsample, Levels levels) {
    return {{"bits", bits},
            {"downsample", r9(std::clamp(downsample, 1.0, mostDownsampling))},
            {"mix", r9(levels.mix())},
            {"drive", 0},
            {"clip_level", 0}};
}

Params lofi(const Settings& v) {
    // The rate is exponential: 1 gives 22050 Hz and a factor of 2, 0.5 gives 4410 Hz and a factor
    // of 6. At 0 the frequency would be 0, so the division below uses at least 20 Hz, and
    // bitcrusher then limits the factor to 50.
    const double hertz = (std::exp2(4 * clamp01(v("Rate", 0.77186572551727))) - 1) * 22050 / 15;
    return bitcrusher(roundHalfUp(v("Bits", 8)), 22050 / std::max(hertz, 20.0) + 1, v.levels("WetOut", "DryOut"));
}

Params legacyLofi(const Settings& v) {
    // Maps 0 to 16 onto whole bits from 1 to 16: 8 gives 7.5 + 0.5 = 8, and 0 gives 0.5, rounded
    // up to 1.
    const double bits = std::clamp(std::ceil(v("BitCrunsh", 8) * 15 * 0.0625 + 1 - 0.5), 1.0, 16.0);
    const double quality = v("Quality", 0.5);
    // The factor is the inverse of the quality, so 0.25 gives 4. From 0.02 down the limit is used
    // directly, which also avoids dividing by zero.
    return bitcrusher(bits, quality > 0.02 ? roundHalfUp(1 / quality) : mostDownsampling,
                      v.levels("WetOut", "DryOut", 100));
}

Params flanger(const Settings& v) {
    constexpr double fullAmplitude = 0.04;
    return {{"flanger", 1},
            {"rate", r9(v("Rate", 1))},
            {"depth", clamp01(v("Amplitude", fullAmplitude) / fullAmplitude)},
            {"feedback", r9(v("FeedBack", 0.5))},
            {"mix", r9(v("Amount", -1))},
            {"phase", r9(degrees(v("Dephase", std::numbers::pi / 4)))}};
}

Params phaser(const Settings& v) {
    // Sorted because the floor may be set above the ceiling, as the defaults are: 2000 and 20 give
    // a floor of 20 and a ceiling of 2000.
    const auto [low, high] = std::minmax({v("Floor", 2000), v("Ceilling", 20)});  // Renoise's spelling
    return {{"flanger", 0},
            {"mix", 0.5},
            {"rate", r9(v("LFORate", 0.5))},
            {"depth", r9(clamp01(v("Depth", 4) * 0.125))},
            {"floor", r9(low)},
            {"ceiling", r9(high)},
            {"feedback", r9(v("Feedback", 0.7))},
            {"stages", roundHalfUp(v("Stages", 6))},
            {"phase", r9(degrees(v("Phase", std::numbers::pi)))}};
}

// Mono is the one change carried here. unmapped turns away the other widths, except the neutral
// 0.5.
Params stereoExpander(const Settings& v) { return {{"mono", flag(v("StereoWidth", 0.5) < negligible)}}; }

Params chorus(const Settings& v) {
    return {{"rate", r9(v("LfoRate", 1))},
            {"depth", r9(clamp01(v("LfoDepth", 0.4)))},
            {"mix", r9(clamp01(v("DryWetMix", 0.5)))}};
}

Params drive(double addedDB, Levels levels) {
    // A gain goes to the drive and a loss to the output: 12 dB gives drive 12 and output 0, -3 dB
    // gives drive 0 and output -3.
    return {{"drive", std::max(r9(addedDB), 0.0)},
            {"output", std::min(r9(addedDB), 0.0)},
            {"tone", 20000},
            {"mix", r9(levels.mix())},
            {"level_comp", 0}};
}

Params distortion(const Settings& v) {
    // Type 3 is refused by unmapped. The clamp keeps the index inside the measured rows for any
    // number.
    const DriveLevels& levels =
        dist2DriveDB[std::clamp<ptrdiff_t>(v.selector("Type"), 0, std::ssize(dist2DriveDB) - 1)];
    return drive(tabSteps(levels, v("Drive", 0)), v.levels("WetOut", "DryOut"));
}

Params cabinet(const Settings& v) {
    // The cabinet's own level and the drive's add up in dB: 0.19 for Black Twin plus 3.976 at a
    // distortion of 0.1 gives 4.166.
    return drive(cabinetOf(v).level + tabSteps(cabinetDriveDB, v("Distortion", 0)), v.levels("Wet", "Dry"));
}

// The delay is absent because it also needs the lines per beat, and `params` calls it directly.
// Pure equalizers are absent because `eq` handles them.
constexpr std::pair<std::string_view, Params (*)(const Settings&)> translations[] = {
    {"GainerDevice", gainer},
    {"MaximizerDevice", maximizer},
    {"AnalogFilterDevice", analogFilter},
    {"DigitalFilterDevice", digitalFilter},
    {"Filter3Device", legacyFilter},
    {"CompressorDevice", compressor},
    {"BusCompressorDevice", busCompressor},
    {"Gate2Device", gate},
    {"GateDevice", legacyGate},
    {"Reverb3Device", reverb},
    {"ReverbDevice", legacyReverb},
    {"Lofi2Device", lofi},
    {"LofiDevice", legacyLofi},
    {"FlangerDevice", flanger},
    {"PhaserDevice", phaser},
    {"StereoExpanderDevice", stereoExpander},
    {"ChorusDevice", chorus},
    {"Distortion2Device", distortion},
    {"CabinetSimulatorDevice", cabinet},
};

// The setting that has no equal, or empty.
std::string expanderObstacle(const Settings& v) {
    const double width = v("StereoWidth", 0.5);
    const std::string monoMode = v.text("MonoMixMode", "L+R");
    // The first obstacle found is the one named. A neutral width of 0.5 passes, 0.75 is reported
    // as +50.
    if (v.isRaised("SurroundWidth")) return "surround setting";
    if (width < negligible && monoMode != "L+R") return fmt::format("mono mix of the {} channel only", monoMode);
    if (width > negligible && v.differs("StereoWidth", 0.5))
        return fmt::format("stereo width ({:+.0f})", (width - 0.5) * 200);
    return "";
}

}  // namespace

std::string unmapped(const Device& device) {
    const Settings v(device);
    const int type = v.selector("Type");
    // Band-stop is number 2 in the digital filter but 3 in the older one.
    if ((v.is("DigitalFilterDevice") && type == 2) || (v.is("Filter3Device") && type == 3)) {
        return "its band-stop type has no equal in the stock auto filter; not converted";
    }
    std::string obstacle;
    if (v.is("Distortion2Device") && type == 3) obstacle = "Shift type (a frequency shifter)";
    if (v.is("StereoExpanderDevice")) obstacle = expanderObstacle(v);
    return obstacle.empty() ? "" : fmt::format("its {} has no stock equal; not converted", obstacle);
}

// isEq comes first because the older filter is an EQ or not depending on its type setting, which
// the table's kind cannot tell.
std::string_view kindOf(const Device& device) { return isEq(device) ? "eq" : deviceType(device.type)->kind; }

std::string_view words(std::string_view kind) {
    return kind == "eq" ? "equalizer" : kind == "autofilter" ? "auto filter" : kind;
}

// Also called for each automation snapshot, so for one device type the same keys must come back
// whatever the values are.
Stock::Params params(const Device& device, int linesPerBeat) {
    const Settings v(device);
    if (v.is("DelayDevice")) return delay(v, linesPerBeat);
    const auto translate = lookUp(translations, device.type);
    return translate ? (*translate)(v) : Params();
}

std::optional<double> delayMakeupDB(const Device& device) {
    constexpr double audibleDB = 0.05;
    const Settings v(device);
    // With the dry signal muted the mix is 1 and nothing has to be made up.
    if (!v.is("DelayDevice") || v.isOn("MuteDrySignal")) return std::nullopt;
    // A send of 1 halves both parts, which takes about 6.02 dB to undo.
    const double gain = dbFromGain(v.delaySend() + 1);
    return gain >= audibleDB ? std::optional(r9(gain)) : std::nullopt;
}

}  // namespace trell::RenoiseFX
