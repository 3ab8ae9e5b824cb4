// MClass Maximizer and Stereo Compressor, Scream 4, CF-101, PH-90, ECF-42 and RV7000, read through their measured
// curves.
#include <cmath>

#include "base/Collections.h"
#include "base/Interpolation.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"
#include "fmt/format.h"

namespace trell::ReasonFX {

namespace {

constexpr std::string_view nativeBTypes[] = {"MClass Maximizer",    "MClass Stereo Compressor",
                                             "Scream 4 Distortion", "CF-101 Chorus/Flanger",
                                             "PH-90 Phaser",        "ECF-42 Envelope Controlled Filter"};

constexpr Knot phTable[] = {{80, 991.8098504772443}, {96, 2273.4},  {104, 3189.6},
                            {112, 4104.5},           {120, 4688.8}, {127, 4913.0}};
constexpr Knot ecfTable[] = {{96, 3922.13356607925}, {104, 6620}, {112, 11756}, {120, 20000}};
constexpr Knot screamOverdrive[] = {{0, -3.96}, {16, -2.43}, {32, -1.28}, {48, -0.49}, {64, 0},
                                    {80, 0.29}, {96, 0.45},  {112, 0.53}, {127, 0.57}};
constexpr Knot screamDamage1[] = {{0, 3.25},   {16, 10.22}, {32, 17.46}, {48, 24.71},
                                  {64, 31.71}, {80, 38.11}, {96, 43.42}};
constexpr Knot screamDamage2[] = {{0, 9.67},   {16, 17.05}, {32, 24.17}, {48, 30.72},
                                  {64, 36.27}, {80, 40.38}, {96, 42.97}};
constexpr Knot screamDamage3[] = {{0, -6.63},  {16, 0.95},  {32, 8.52}, {48, 16.06},
                                  {64, 23.54}, {80, 30.89}, {96, 37.93}};
constexpr Knot screamP1Type1[] = {{0, -6.36}, {32, -2.5}, {64, 0}, {96, 1.15}, {127, 1.52}};
constexpr Knot screamP1Type2[] = {{0, 0.08}, {32, 0.14}, {64, 0}, {96, -0.05}, {127, -0.07}};
constexpr Knot screamP1Type3[] = {{0, -1.98}, {32, -0.48}, {64, 0}, {96, 0.11}, {127, 0.14}};
constexpr Knot screamTone1[] = {{0, 1562.4}, {32, 2308.3}, {64, 2616.6}, {96, 3022.3}, {127, 3466.8}};
constexpr Knot screamTone2[] = {{0, 1999.0}, {32, 2927.1}, {64, 4116.8}, {96, 4971.4}, {127, 4964.7}};
constexpr double syncedLengths[] = {16, 12, 8, 7, 6, 5, 4, 3, 2, 1.5, 1, 0.75, 0.5, 1.0 / 3, 0.25, 0.125};

int64_t smallOr(const ParmTable& table, int id, int64_t fallback) { return lookUp(table, id).value_or(fallback); }
double smallValue(const ParmTable& table, int id, int64_t fallback) {
    return static_cast<double>(smallOr(table, id, fallback));
}
int64_t signedByte(int64_t value) { return value > 127 ? value - 256 : value; }

// Straight lines through the points; `extend` carries the end segments on beyond them.
double linTable(std::span<const Knot> points, double x, bool extend) {
    const auto line = [&](const Knot& a, const Knot& b) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
    if (x <= points.front().x) return extend ? line(points[0], points[1]) : points.front().y;
    if (x > points.back().x) return extend ? line(points[points.size() - 2], points.back()) : points.back().y;
    return interpolate(points, x);
}

// Log-linear in y over points whose first y is given.
double logLinear(std::span<const Knot> points, double x) {
    for (size_t i = 1; i < points.size(); ++i) {
        const Knot a = points[i - 1];
        const Knot b = points[i];
        if (x <= b.x) return a.y * std::pow(b.y / a.y, (x - a.x) / (b.x - a.x));
    }
    return points.back().y;
}

double phNotchHz(double x) {
    if (x <= 80) return 393.6 * std::exp2((x - 64) / 12);
    if (x > 127) return 4913;
    return logLinear(phTable, x);
}

double ecfCutoffHz(double n) {
    if (n <= 96) return 619.6 * std::exp2((n - 64) / 12.02);
    if (n > 120) return 20000;
    return logLinear(ecfTable, n);
}

double screamP1At1kDB(double p1) {
    if (p1 <= 0) return -3.96;
    if (p1 > 127) return 0.57;
    return interpolate(screamOverdrive, p1);
}

double screamTypeDriveDB(int64_t type, double damage, double p1) {
    const std::span<const Knot> damages = type == 1   ? std::span<const Knot>(screamDamage1)
                                          : type == 2 ? std::span<const Knot>(screamDamage2)
                                                      : std::span<const Knot>(screamDamage3);
    const std::span<const Knot> levels = type == 1   ? std::span<const Knot>(screamP1Type1)
                                         : type == 2 ? std::span<const Knot>(screamP1Type2)
                                                     : std::span<const Knot>(screamP1Type3);
    return linTable(damages, damage, true) + linTable(levels, p1, false);
}

double screamTypeToneHz(int64_t type, double p1) {
    if (type != 1 && type != 2) return 20000;
    const std::span<const Knot> tones =
        type == 1 ? std::span<const Knot>(screamTone1) : std::span<const Knot>(screamTone2);
    std::vector<Knot> logs;
    for (const Knot& knot : tones) logs.push_back({knot.x, std::log(knot.y)});
    return std::exp(linTable(logs, p1, false));
}

double lfoRate(double knob) { return 0.749 * std::exp2((knob - 64) / 12); }

std::string syncLabel(int64_t knob) {
    const int64_t index = knob < 8 ? 0 : std::min<int64_t>(knob / 8, 15);
    return fmt::format("{:g} beats", syncedLengths[index]);
}

std::optional<Stock> maximizer(const ParmTable& small) {
    if (smallOr(small, 2, 1) == 0) return std::nullopt;
    const double input = smallValue(small, 1, 64);
    const bool lookahead = smallOr(small, 3, 0) != 0;
    const int64_t mode = smallOr(small, 5, 0);
    const double output = smallValue(small, 6, 64);
    const bool softClip = smallOr(small, 7, 0) != 0;
    const double k = (output - 64) * 0.18825;
    const double j = k + (lookahead ? -0.71 : -2.02);
    return StockFX::newStock("limiter", "reason.MClassMaximizer",
                             {{"gain", round9(k + (input - 64) * 0.18825 - 0.087 - (softClip ? 0.175 : 0))},
                              {"ceiling", round9(softClip ? std::min(j - 0.175, -0.175) : j)},
                              {"release", mode == 1 ? 400 : 150},
                              {"auto_release", mode == 2 ? 1 : 0},
                              {"lookahead", lookahead ? 4 : 0},
                              {"true_peak", 0},
                              {"soft_knee", softClip && (!small.contains(8) || small.at(8) > 0) ? 1 : 0}});
}

Stock compressor(const ParmTable& small) {
    const double ratioKnob = smallValue(small, 4, 64);
    return StockFX::newStock("compressor", "reason.MClassCompressor",
                             {{"threshold", round9(smallValue(small, 2, 64) * 36 / 127 - 36)},
                              {"ratio", ratioKnob > 126 ? 100000 : round9(std::pow(127 / (127 - ratioKnob), 2))},
                              {"attack", round9(smallValue(small, 6, 64) * 99 / 127 + 1)},
                              {"release", round9(smallValue(small, 7, 64) * 550 / 127 + 50)},
                              {"auto_release", smallOr(small, 8, 0) != 0 ? 1 : 0},
                              {"knee", smallOr(small, 3, 0) != 0 ? 0.7 : 0},
                              {"input_gain", (smallValue(small, 1, 64) - 64) * 12 / 64},
                              {"output_gain", (smallValue(small, 9, 64) - 64) * 12 / 64},
                              {"makeup", 0},
                              {"auto_gain", 0},
                              {"rms", 0},
                              {"mix", 1}});
}

std::optional<Stock> scream(const ParmTable& small) {
    if (smallOr(small, 1, 1) == 0 || smallOr(small, 3, 1) > 3) return std::nullopt;
    const double master = smallValue(small, 15, 85);
    const double output = master < 1 ? -144 : round9(std::max(20 * std::log10(2 * std::pow(master / 127, 3)), -144.0));
    const double p1 = smallValue(small, 4, 113);
    double drive = 0;
    double tone = 0;
    if (small.contains(3) && small.at(3) == 0) {
        const double damage = small.contains(2) ? smallValue(small, 2, 0) * 0.474 - 2.99 : 30.19;
        drive = round9(damage + screamP1At1kDB(p1));
        tone = round9(std::exp(7.79294 + 0.003639 * p1 + 7.66e-6 * p1 * p1));
    } else {
        const int64_t type = smallOr(small, 3, 1);
        drive = round9(screamTypeDriveDB(type, smallValue(small, 2, 70), p1));
        tone = round9(screamTypeToneHz(type, p1));
    }
    return StockFX::newStock("drive", "reason.Scream4", {{"drive", drive}, {"tone", tone}, {"output", output}});
}

std::optional<Stock> chorusFlanger(const ParmTable& small) {
    if (smallOr(small, 5, 0) == 1) return std::nullopt;
    const int64_t feedback = signedByte(smallOr(small, 2, 0));
    Stock::Params params{{"depth", round9(smallValue(small, 4, 64) / 127)}};
    if (smallOr(small, 6, 0) == 0) params["rate"] = round9(lfoRate(smallValue(small, 3, 40)));
    if (feedback == 0) return StockFX::newStock("chorus", "reason.CF101", params);
    params["flanger"] = 1;
    params["feedback"] = static_cast<double>(feedback) / 64;
    return StockFX::newStock("phaser", "reason.CF101", params);
}

Stock phaser(const ParmTable& small) {
    const double frequency = smallValue(small, 1, 58);
    const double width = smallValue(small, 5, 70) / 2;
    const double floor = phNotchHz(std::max(frequency - width, 0.0));
    const double ceiling = phNotchHz(std::min(frequency + width, 127.0));
    Stock::Params params{
        {"floor", round9(floor)},
        {"ceiling", round9(ceiling)},
        {"depth", round9(std::clamp(std::log2(std::max(ceiling, 1.0) / std::max(floor, 1.0)) / 8, 0.0, 1.0))},
        {"feedback", round9(smallValue(small, 6, 100) / 127)},
    };
    if (smallOr(small, 7, 0) == 0) params["rate"] = round9(lfoRate(smallValue(small, 4, 32)));
    return StockFX::newStock("phaser", "reason.PH90", params);
}

Stock envelopeFilter(const ParmTable& small) {
    const int64_t mode = smallOr(small, 8, 1);
    return StockFX::newStock("autofilter", "reason.ECF42",
                             {{"filter", mode == 0 ? 2 : 0},
                              {"slope", mode == 2 ? 24 : 12},
                              {"resonance", round9(smallValue(small, 6, 0) / 127)},
                              {"cutoff", round9(ecfCutoffHz(smallValue(small, 5, 64)))}});
}

std::string screamLoss(const ParmTable& small) {
    std::vector<std::string> parts;
    const int64_t type = smallOr(small, 3, -1);
    if (type == 3 && (smallOr(small, 4, -1) != 64 || smallOr(small, 5, -1) != 64)) {
        parts.push_back(
            fmt::format("its Contour / Bias (P1 {}, P2 {}: Contour is a high-pass, only its 1 kHz level is read)",
                        smallOr(small, 4, 113), smallOr(small, 5, 54)));
    } else if (type != 3 && smallOr(small, 5, -1) != 64) {
        parts.push_back(
            type == 0 ? fmt::format("its Presence (P2 {}: a peak near 1.8 kHz, tabled only)", smallOr(small, 5, 54))
                      : fmt::format("its Presence (P2 {}: measured at 0 and 127 only)", smallOr(small, 5, 54)));
    }
    if (smallOr(small, 6, 1) != 0) {
        const auto cut = [&](int id, int64_t fallback) {
            return fmt::format("{:+.1f}", static_cast<double>(signedByte(smallOr(small, id, fallback))) * 0.2845);
        };
        parts.push_back("its Cut (Lo / Mid / Hi " + cut(7, 10) + " / " + cut(8, 245) + " / " + cut(9, 11) + " dB)");
    }
    if (smallOr(small, 10, 1) != 0) parts.emplace_back("its Body");
    return parts.empty() ? "" : "read as a distortion: " + join(parts, ", ") + " not carried over";
}

}  // namespace

bool isNativeBType(std::string_view type) { return contains(nativeBTypes, type); }

std::optional<Stock> nativeBStock(std::string_view type, ByteView ptchParm) {
    const ParmTable small = parmTables(ptchParm).small;
    if (type == "MClass Maximizer") return maximizer(small);
    if (type == "MClass Stereo Compressor") return compressor(small);
    if (type == "Scream 4 Distortion") return scream(small);
    if (type == "CF-101 Chorus/Flanger") return chorusFlanger(small);
    if (type == "PH-90 Phaser") return phaser(small);
    if (type == "ECF-42 Envelope Controlled Filter") return envelopeFilter(small);
    return std::nullopt;
}

std::string nativeBReadLoss(std::string_view type, ByteView ptchParm) {
    const ParmTable small = parmTables(ptchParm).small;
    if (type == "MClass Maximizer") {
        const int64_t amount = smallOr(small, 8, 0);
        if (smallOr(small, 7, 0) == 0 || amount == 0 || amount == 64) return "";
        const double u = static_cast<double>(amount) / 127;
        return fmt::format("read as a limiter; its Soft Clip Amount {} (a knee {:.1f} dB wide) not carried over",
                           amount, 4.8225 * u * u + 1.4268 * u);
    }
    if (type == "Scream 4 Distortion") return screamLoss(small);
    if (type == "CF-101 Chorus/Flanger") {
        const double delayKnob = smallValue(small, 1, 40);
        const bool synced = smallOr(small, 6, 0) != 0;
        std::string line = fmt::format("delay {:.1f} ms (the model's chorus and flanger have no delay time)",
                                       delayKnob < 1 ? 0.0 : delayKnob * 0.1573 + 0.045);
        if (synced) line += ", its synced rate (" + syncLabel(smallOr(small, 3, 40)) + ")";
        return line + " not carried over; depth, feedback" + (synced ? "" : " and rate") + " read";
    }
    if (type == "PH-90 Phaser") {
        std::vector<std::string> parts;
        if ((small.contains(2) && small.at(2) != 64) || (small.contains(3) && small.at(3) != 100)) {
            parts.push_back(fmt::format("split {} and width {} (the notch spacing; the sweep was measured at 64 / 100)",
                                        smallOr(small, 2, 64), smallOr(small, 3, 100)));
        }
        const bool synced = smallOr(small, 7, 0) != 0;
        if (synced) parts.push_back("its synced rate (" + syncLabel(smallOr(small, 4, 32)) + ")");
        if (parts.empty()) return "";
        return join(parts, ", ") + " not carried over; sweep, feedback" + (synced ? "" : " and rate") + " read";
    }
    if (type == "ECF-42 Envelope Controlled Filter") {
        if (smallOr(small, 7, 32) == 0) return "";
        return fmt::format("its envelope (Env Amount {}) not carried over; read as a static filter",
                           smallOr(small, 7, 32));
    }
    return "";
}

// RV7000: the Hall and the Plate algorithms.
namespace {

double rvDecayS(double knob, bool plate, double size) {
    if (knob >= 126) return plate ? 28.2 : size * 3.1;
    if (knob >= 125) return plate ? 20.5 : size * 1.57;
    return plate ? 68.84 / (128.25 - knob) + 0.0508 : size * (3.0616 / (126.85 - knob) + 0.00155);
}

double rvDampRatio(double knob, double decay) {
    const double k = 0.0112 + 0.0056 * std::clamp((decay - 64) / 32, 0.0, 1.0);
    return 1 / (k * std::max(knob - 20, 0.0) + 1);
}

}  // namespace

std::optional<Stock> rv7000Stock(ByteView ptchParm, ByteView parm) {
    const ParmTable small = parmTables(ptchParm).small;
    const ParmTable device = parmTables(parm).small;
    const int64_t algorithm = smallOr(small, 10, 4);
    if (algorithm != 2 && algorithm != 4) return std::nullopt;
    const bool plate = algorithm == 4;
    const double decayKnob = smallValue(small, 2, 96);
    const double usable = std::min(decayKnob, 126.0);
    const double wet = smallValue(device, 1, 127);
    const double room = plate ? 26.5 : smallValue(small, 25, 25) * 26.4 / 127 + 13.2;
    Stock::Params params{
        {"decay", round9(rvDecayS(usable, plate, room))},
        {"freeze", decayKnob >= 127 ? 1 : 0},
        {"damp_hi_ratio", round9(rvDampRatio(smallValue(small, 3, 4), usable))},
        {"damp_hi_freq", 4000},
        {"damp_lo_ratio", 1},
        {"dry", round9(1 - wet / 127)},
        {"wet", round9(wet / 127)},
        {"low_cut", 20},
        {"high_cut", 20000},
    };
    if (plate) {
        params["predelay"] = round9(smallValue(small, 37, 16) * 250 / 127);
        params["mod_depth"] = 0;
        return StockFX::newStock("reverb", "reason.RV7000Plate", params);
    }
    params["predelay"] = round9(smallValue(small, 30, 14) * 250 / 127);
    params["size"] = round9(smallValue(small, 25, 25) / 127);
    params["mod_depth"] = round9(smallValue(small, 31, 20) / 127);
    return StockFX::newStock("reverb", "reason.RV7000", params);
}

std::string rv7000ReadLoss(ByteView ptchParm) {
    const ParmTable small = parmTables(ptchParm).small;
    std::vector<std::string> parts;
    if (smallOr(small, 4, 0) != 0) {
        const auto b = static_cast<double>(signedByte(small.at(4)));
        parts.push_back(
            fmt::format("Hi EQ {} (a high shelf of {:+.1f} dB above about 960 Hz)", b, 20 * std::log10(b / 134.8 + 1)));
    }
    parts.emplace_back(smallOr(small, 10, 4) == 2 ? "the Hall's Diffusion, Room Shape and early reflections"
                                                  : "the Plate's LF Damp");
    if (smallOr(small, 6, 0) != 0) parts.emplace_back("its EQ");
    if (smallOr(small, 5, 0) != 0) parts.emplace_back("its Gate");
    return "read as a reverb: " + join(parts, ", ") + " not carried over";
}

}  // namespace trell::ReasonFX
