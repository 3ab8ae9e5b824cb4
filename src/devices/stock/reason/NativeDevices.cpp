// MClass Maximizer and Stereo Compressor, Scream 4, CF-101, PH-90 and ECF-42, read through their measured curves and
// written back.
#include <cmath>

#include "base/Collections.h"
#include "base/Interpolation.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Knobs.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"
#include "fmt/format.h"

namespace trell::ReasonFX {

namespace {

// Translates six Reason devices to and from the model's Stock plugins, using closed-form curves
// and small tables of knob position against Hz or dB. On reading, nativeBStock decodes the PARM
// bytes into numbered entries and picks one reader by device name, while nativeBReadLoss decodes
// the same bytes again to word what that reader leaves out. On writing, nativeBDevice chooses a
// device by the stock's kind; its writer inverts the reader's formula, rounds to a whole knob
// position and collects notes where the result differs noticeably. A reader and its writer share
// constants and entry numbers, so a change to one side needs the same change on the other.
constexpr std::string_view nativeBTypes[] = {"MClass Maximizer",    "MClass Stereo Compressor",
                                             "Scream 4 Distortion", "CF-101 Chorus/Flanger",
                                             "PH-90 Phaser",        "ECF-42 Envelope Controlled Filter"};

// The first y is the exponential of phNotchHz at 80, 393.6 * 2^(16/12), so formula and table meet
// without a jump. The y values must stay positive and rising, because logLinearInverse searches
// them in order.
constexpr Knot phTable[] = {{80, 991.8098504772443}, {96, 2273.4},  {104, 3189.6},
                            {112, 4104.5},           {120, 4688.8}, {127, 4913.0}};
// Starts where the exponential of ecfCutoffHz ends: 619.6 * 2^(32/12.02) is 3922.13 at 96.
// Changing either constant there means recomputing this first y.
constexpr Knot ecfTable[] = {{96, 3922.13356607925}, {104, 6620}, {112, 11756}, {120, 20000}};
constexpr Knot screamOverdrive[] = {{0, -3.96}, {16, -2.43}, {32, -1.28}, {48, -0.49}, {64, 0},
                                    {80, 0.29}, {96, 0.45},  {112, 0.53}, {127, 0.57}};
constexpr Knot screamDamage1[] = {{0, 3.25},   {16, 10.22}, {32, 17.46}, {48, 24.71},
                                  {64, 31.71}, {80, 38.11}, {96, 43.42}};
// The three damage tables stop at 96, so damage from 97 to 127 is extrapolated along the last
// segment by linTable.
constexpr Knot screamDamage2[] = {{0, 9.67},   {16, 17.05}, {32, 24.17}, {48, 30.72},
                                  {64, 36.27}, {80, 40.38}, {96, 42.97}};
constexpr Knot screamDamage3[] = {{0, -6.63},  {16, 0.95},  {32, 8.52}, {48, 16.06},
                                  {64, 23.54}, {80, 30.89}, {96, 37.93}};
constexpr Knot screamP1Type1[] = {{0, -6.36}, {32, -2.5}, {64, 0}, {96, 1.15}, {127, 1.52}};
constexpr Knot screamP1Type2[] = {{0, 0.08}, {32, 0.14}, {64, 0}, {96, -0.05}, {127, -0.07}};
constexpr Knot screamP1Type3[] = {{0, -1.98}, {32, -0.48}, {64, 0}, {96, 0.11}, {127, 0.14}};
constexpr Knot screamTone1[] = {{0, 1562.4}, {32, 2308.3}, {64, 2616.6}, {96, 3022.3}, {127, 3466.8}};
constexpr Knot screamTone2[] = {{0, 1999.0}, {32, 2927.1}, {64, 4116.8}, {96, 4971.4}, {127, 4964.7}};
// Beats per LFO cycle, one entry for each eight knob positions; syncLabel relies on there being
// sixteen.
constexpr double syncedLengths[] = {16, 12, 8, 7, 6, 5, 4, 3, 2, 1.5, 1, 0.75, 0.5, 1.0 / 3, 0.25, 0.125};

// Straight lines through the points; `extend` carries the end segments on beyond them.
double linTable(std::span<const Knot> points, double x, bool extend) {
    const auto line = [&](const Knot& a, const Knot& b) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
    // Both ends are settled before interpolate is called, so it gets an x inside the table.
    // Extending needs at least two points. With screamDamage1 and x = 127, the last slope of 5.31
    // dB per 16 steps gives 43.42 + 31 * 0.331875 = 53.71.
    if (x <= points.front().x) return extend ? line(points[0], points[1]) : points.front().y;
    if (x > points.back().x) return extend ? line(points[points.size() - 2], points.back()) : points.back().y;
    return interpolate(points, x);
}

// Log-linear in y over points whose first y is given.
double logLinear(std::span<const Knot> points, double x) {
    // Finds the first segment whose right end reaches x and moves along it by ratio, not by
    // difference. On phTable, x = 88 is halfway from 80 to 96 and gives the geometric mean, about
    // 1501.6 Hz. An x below the first point continues the first segment; one beyond the last point
    // gets the last y.
    for (size_t i = 1; i < points.size(); ++i) {
        const Knot a = points[i - 1];
        const Knot b = points[i];
        if (x <= b.x) return a.y * std::pow(b.y / a.y, (x - a.x) / (b.x - a.x));
    }
    return points.back().y;
}

// Twelve positions make an octave up to 80, after which the measured points bend the curve until
// it ends at 4913 Hz. phNotchPosition is the inverse and must change with it.
double phNotchHz(double x) {
    if (x <= 80) return 393.6 * std::exp2((x - 64) / 12);
    if (x > 127) return 4913;
    return logLinear(phTable, x);
}

// An octave takes 12.02 positions here, up to 96. From 120 on the result stays at 20000 Hz, which
// is why ecfCutoffValue writes nothing above 120.
double ecfCutoffHz(double n) {
    if (n <= 96) return 619.6 * std::exp2((n - 64) / 12.02);
    if (n > 120) return 20000;
    return logLinear(ecfTable, n);
}

// The level that P1 adds in type 0, in dB and relative to position 64, where it is 0. The two
// early returns repeat the table's end values.
double screamP1At1kDB(double p1) {
    if (p1 <= 0) return -3.96;
    if (p1 > 127) return 0.57;
    return interpolate(screamOverdrive, p1);
}

// Adds two independent curves: damage, extended past its table, and P1, held at its ends. Type 1
// with damage 70 and P1 113 gives 34.11 + 1.35 = 35.46 dB. A type other than 1 or 2 uses the third
// pair, so type 0 has to be handled before this call, as scream does.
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
    // Type 3 has no tone curve and gets 20000 Hz. screamDevice treats a tone that high as no tone
    // setting and writes P1 at 64.
    if (type != 1 && type != 2) return 20000;
    const std::span<const Knot> tones =
        type == 1 ? std::span<const Knot>(screamTone1) : std::span<const Knot>(screamTone2);
    // Interpolates the logarithm of the frequency, so halfway between two points is their
    // geometric mean: type 1 at P1 48 gives about 2457.6 Hz from 2308.3 and 2616.6.
    std::vector<Knot> logs;
    for (const Knot& knot : tones) logs.push_back({knot.x, std::log(knot.y)});
    return std::exp(linTable(logs, p1, false));
}

// Doubles every twelve positions around 0.749 Hz at 64; position 40 is two octaves lower, about
// 0.187 Hz. Shared by the CF-101 and the PH-90, and inverted by lfoRateValue.
double lfoRate(double knob) { return 0.749 * std::exp2((knob - 64) / 12); }

std::string syncLabel(int64_t knob) {
    // Keeps the index within 0 to 15 whatever the entry holds. Position 40 gives index 5, \"5
    // beats\", and 127 gives 15, \"0.125 beats\".
    const int64_t index = knob < 8 ? 0 : std::min<int64_t>(knob / 8, 15);
    return fmt::format("{:g} beats", syncedLengths[index]);
}

std::optional<Stock> maximizer(const ParmTable& small) {
    // An absent entry takes the fallback 1 and is read on; a stored 0 yields no stock at all.
    if (smallOr(small, 2, 1) == 0) return std::nullopt;
    const double input = smallValue(small, 1, 64);
    const bool lookahead = smallOr(small, 3, 0) != 0;
    const int64_t mode = smallOr(small, 5, 0);
    const double output = smallValue(small, 6, 64);
    const bool softClip = smallOr(small, 7, 0) != 0;
    const double k = (output - 64) * 0.18825;
    // The limit lies at -0.71 dB with look-ahead and -2.02 dB without, and the output knob shifts
    // it by 0.18825 dB a step. maximizerLevels uses the same two bases.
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
    // Types above 3 have no curves here and yield no stock. An absent type counts as 1.
    if (smallOr(small, 1, 1) == 0 || smallOr(small, 3, 1) > 3) return std::nullopt;
    const double master = smallValue(small, 15, 85);
    // The master follows a cubic law with gain 2 at the top: 127 is +6.02 dB and the fallback 85
    // about -4.4 dB. Below 1 the level is set to silentDB directly.
    const double output = master < 1 ? silentDB : round9(dbFromGain(2 * std::pow(master / 127, 3), silentDB));
    const double p1 = smallValue(small, 4, 113);
    double drive = 0;
    double tone = 0;
    // Type 0 must be stored explicitly to get here, since a missing entry 3 means type 1. This is
    // the branch screamDevice writes for, and its formulas are the ones inverted there.
    if (small.contains(3) && small.at(3) == 0) {
        // 30.19 is what the formula gives at position 70 (33.18 - 2.99), the same fallback
        // position the other types use.
        const double damage = small.contains(2) ? smallValue(small, 2, 0) * 0.474 - 2.99 : 30.19;
        drive = round9(damage + screamP1At1kDB(p1));
        // A quadratic in P1 for the logarithm of the frequency, from about 2423 Hz at 0 to 4353 Hz
        // at 127. screamToneValue solves it for P1.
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
    // Feedback is stored as a byte whose upper half is negative: 224 is -32, which becomes -0.5
    // after the division by 64.
    const int64_t feedback = signedByte(smallOr(small, 2, 0));
    Stock::Params params{{"depth", round9(smallValue(small, 4, 64) / 127)}};
    // Rate is left out when the LFO is synced, since entry 3 then selects a beat length;
    // nativeBReadLoss reports it instead.
    if (smallOr(small, 6, 0) == 0) params["rate"] = round9(lfoRate(smallValue(small, 3, 40)));
    // Zero feedback decides the kind: the device becomes a chorus, and any other value a phaser
    // with the flanger flag set. nativeBDevice uses that flag to find the way back to the CF-101.
    if (feedback == 0) return StockFX::newStock("chorus", "reason.CF101", params);
    params["flanger"] = 1;
    params["feedback"] = static_cast<double>(feedback) / 64;
    return StockFX::newStock("phaser", "reason.CF101", params);
}

Stock phaser(const ParmTable& small) {
    const double frequency = smallValue(small, 1, 58);
    // Half the width, kept as a fraction, since the sweep reaches equally far to both sides of the
    // frequency knob.
    const double width = smallValue(small, 5, 70) / 2;
    // Both edges are held within 0 to 127 before conversion. The fallbacks 58 and 70 give
    // positions 23 and 93, or about 37 Hz to 1946 Hz.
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
    // The fallback -1 makes an absent P1 or P2 count as moved from 64. The message then prints the
    // fallback 113 or 54 for it, so an absent value is still reported.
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
            // Cut bytes are signed: the fallback 245 is -11 and prints as -3.1 dB, while 10 prints
            // as +2.8 dB.
            return fmt::format("{:+.1f}", static_cast<double>(signedByte(smallOr(small, id, fallback))) * 0.2845);
        };
        parts.push_back("its Cut (Lo / Mid / Hi " + cut(7, 10) + " / " + cut(8, 245) + " / " + cut(9, 11) + " dB)");
    }
    if (smallOr(small, 10, 1) != 0) parts.emplace_back("its Body");
    return parts.empty() ? "" : "read as a distortion: " + join(parts, ", ") + " not carried over";
}

}  // namespace

// The name list must agree with the comparisons in nativeBStock: a name listed here but not
// handled there is accepted and then gives no stock.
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

// An empty string means there is nothing to report. The fallbacks for absent entries should match
// those of the readers, or the text will describe other values than the ones read.
std::string nativeBReadLoss(std::string_view type, ByteView ptchParm) {
    const ParmTable small = parmTables(ptchParm).small;
    if (type == "MClass Maximizer") {
        const int64_t amount = smallOr(small, 8, 0);
        if (smallOr(small, 7, 0) == 0 || amount == 0 || amount == 64) return "";
        const double u = static_cast<double>(amount) / 127;
        // The knee width is a quadratic in the amount; 127 gives u = 1 and 6.2 dB.
        return fmt::format("read as a limiter; its Soft Clip Amount {} (a knee {:.1f} dB wide) not carried over",
                           amount, 4.8225 * u * u + 1.4268 * u);
    }
    if (type == "Scream 4 Distortion") return screamLoss(small);
    if (type == "CF-101 Chorus/Flanger") {
        const double delayKnob = smallValue(small, 1, 40);
        const bool synced = smallOr(small, 6, 0) != 0;
        // Position 0 is taken as no delay, without the 0.045 ms offset. The fallback 40 gives 6.3
        // ms, the figure chorusFlangerDevice quotes for the delay it leaves alone.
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
        // The closing words drop the rate when synced, because the phaser reader then sets none.
        return join(parts, ", ") + " not carried over; sweep, feedback" + (synced ? "" : " and rate") + " read";
    }
    if (type == "ECF-42 Envelope Controlled Filter") {
        // An absent entry 7 counts as 32 and is reported. envelopeFilterDevice therefore stores an
        // explicit 0, which reads back without a message.
        if (smallOr(small, 7, 32) == 0) return "";
        return fmt::format("its envelope (Env Amount {}) not carried over; read as a static filter",
                           smallOr(small, 7, 32));
    }
    return "";
}

namespace {

// The inverse of a log-linear stretch of the curve.
double logLinearInverse(std::span<const Knot> points, double y) {
    // Needs positive y values that rise from point to point, which phTable and ecfTable have. A y
    // above the last point gives the last x.
    for (size_t i = 1; i < points.size(); ++i) {
        const Knot a = points[i - 1];
        const Knot b = points[i];
        if (y <= b.y) return a.x + (b.x - a.x) * std::log(y / a.y) / std::log(b.y / a.y);
    }
    return points.back().x;
}

double phNotchPosition(double frequency) {
    // The floor of 1e-6 keeps the logarithm finite for zero or negative input. Very low
    // frequencies give negative positions, which phaserDevice clamps to 0.
    if (frequency <= phTable[0].y) return 64 + 12 * std::log2(std::max(frequency, 1e-6) / 393.6);
    if (frequency > 4913) return 127;
    return logLinearInverse(phTable, frequency);
}

int64_t ecfCutoffValue(double frequency) {
    if (frequency <= ecfTable[0].y) {
        // The wide bounds let knob do the rounding and the conversion alone; the negative side is
        // then cut to 0 here. The default 640 Hz comes out at 64.56 and is stored as 65.
        return std::max<int64_t>(0,
                                 knob(64 + 12.02 * std::log2(std::max(frequency, 1e-6) / 619.6), INT32_MIN, INT32_MAX));
    }
    if (frequency > 20000) return 120;
    return knob(logLinearInverse(ecfTable, frequency), INT32_MIN, INT32_MAX);
}

// 12 dB would be 128 and is held at 127, which stands for 11.8125 dB; gainNote reports such cuts.
int64_t mclassGainValue(double decibels) { return knob(decibels * 64 / 12 + 64); }

int64_t compRatioValue(double ratio) {
    if (ratio >= 100000) return 127;
    // Ratios below 100000 stop at 126, because 127 reads back as 100000. Ratio 4 gives 63.5, which
    // rounds to the even 64 and reads back as about 4.06. Ratios under 1 are treated as 1 and give
    // 0.
    return knob((1 - 1 / std::sqrt(std::max(ratio, 1.0))) * 127, 0, 126);
}

int64_t screamToneValue(double frequency) {
    // The discriminant of the tone quadratic: 3.064e-5 is four times 7.66e-6, and 1.3242321e-5 is
    // 0.003639 squared. The three constants must change together with the reader's formula. A tone
    // of 3000 Hz gives about 52.8, stored as 53.
    const double u = (std::log(std::max(frequency, 1.0)) - 7.79294) * 3.064e-5 + 1.3242321e-5;
    // Written as a negated comparison so that NaN also ends at 0. Tones far below 2423 Hz, such as
    // the default 980, make u negative and stop here before the square root.
    if (!(u > 0)) return 0;
    return knob((std::sqrt(u) - 0.003639) / 1.532e-5);
}

int64_t screamMasterValue(double decibels) {
    if (decibels <= silentDB) return 0;
    // Inverts the cubic law, with the 0.5 cancelling the reader's gain of 2. An output of 0 dB
    // gives 100.8, stored as 101.
    return knob(std::cbrt(gainFromDB(decibels) * 0.5) * 127);
}

int64_t lfoRateValue(double rate) { return knob(12 * std::log2(std::max(rate, 1e-6) / 0.749) + 64); }

void gainNote(std::vector<std::string>& notes, std::string_view name, double decibels, std::string_view device) {
    // The bounds are those of positions 0 and 127, widened slightly so that exact end values draw
    // no note.
    if (decibels >= -12.000000001 && decibels <= 11.812500001) return;
    notes.push_back(fmt::format("{} {:.1f} dB set to {:.1f} dB (the {} holds -12 to +11.8 dB)", name, decibels,
                                static_cast<double>(mclassGainValue(decibels) - 64) * 12 / 64, device));
}

void rateNote(std::vector<std::string>& notes, double rate, int64_t value, std::string_view device) {
    // Inside the range the error is rounding alone, so only the two end positions can hide a
    // clamped rate.
    if (value != 0 && value != 127) return;
    const double written = lfoRate(static_cast<double>(value));
    // The tolerance is ln 2 / 24, half a knob step. A rate that merely rounds to an end passes,
    // while 40 Hz, held at 127, is reported as 28.5 Hz.
    if (std::abs(std::log(std::max(rate, 1e-6) / written)) <= 0.028881132523331052) return;
    notes.push_back(
        fmt::format("rate {:g} Hz set to {:.3g} Hz (the {}'s LFO runs 0.0234 to 28.5 Hz)", rate, written, device));
}

DeviceChoice written(int key, ParmTable small, std::vector<std::string> notes) {
    return {key, ParmValues{.patchSmall = std::move(small)}, std::move(notes)};
}

// The Maximizer's look-ahead (on or off) and release (150 ms, 400 ms or Auto).
void maximizerTiming(const Stock& stock, ParmTable& small, std::vector<std::string>& notes) {
    const double lookahead = param(stock, "lookahead", 5);
    small[3] = lookahead > 1e-9 ? 1 : 0;
    // Any look-ahead above zero turns the switch on and reads back as 4 ms, so the default 5 is
    // noted.
    if (small[3] == 1 && std::abs(lookahead - 4) > 1e-6) {
        notes.push_back(
            fmt::format("look-ahead {:g} ms set to 4 ms (the Maximizer's look-ahead is on or off)", lookahead));
    }
    if (param(stock, "auto_release", 0) >= 0.5) {
        small[5] = 2;
    } else {
        const double release = param(stock, "release", 250);
        // 275 ms is the midpoint between the two fixed times, so the nearer one is chosen: the
        // default 250 becomes 150 and is noted.
        small[5] = release > 275 ? 1 : 0;
        const double mode = small[5] == 1 ? 400 : 150;
        if (std::abs(release - mode) > 1e-6) {
            notes.push_back(fmt::format("release {:g} ms set to {:g} ms (the Maximizer has 150 ms, 400 ms and Auto)",
                                        release, mode));
        }
    }
}

// The Maximizer's output gain, which moves its limit, and its input gain; the look-ahead sets where the limit lies.
void maximizerLevels(const Stock& stock, ParmTable& small, std::vector<std::string>& notes) {
    const double ceiling = param(stock, "ceiling", 0);
    // Reads entry 3, so maximizerTiming has to run first, as maximizerDevice arranges.
    const double base = small[3] == 1 ? -0.71 : -2.02;
    int64_t output = knob((ceiling - base) / 0.18825 + 64);
    // Half a step of 0.18825 dB plus 0.01, so ordinary rounding gives no note.
    double tolerance = 0.104125;
    // Rounding must not lift the limit above 0 dB when the requested ceiling is not above it. With
    // ceiling 0 and look-ahead, 67.77 rounds to 68, a limit of +0.043 dB, so 67 is used and gives
    // -0.145 dB. The tolerance grows to a full step plus 0.01 to match.
    if (ceiling <= 1e-9 && base + static_cast<double>(output - 64) * 0.18825 > 1e-9) {
        --output;
        tolerance = 0.19825;
    }
    small[6] = output;
    const double outputDB = static_cast<double>(output - 64) * 0.18825;
    const double gain = param(stock, "gain", 0);
    // The reader adds the output shift to the gain, so it is taken out first, using the rounded
    // knob and not the requested ceiling. For gain 0 and output 67 this gives 61.46, stored as 61,
    // which reads back as -0.087 dB.
    small[1] = knob((gain - outputDB + 0.087) / 0.18825 + 64);
    if (ceiling > 1e-9) {
        notes.push_back(fmt::format(
            "ceiling {:+.1f} dB written above 0 dBFS (the Maximizer's limit level was measured up to 0 dBFS only)",
            ceiling));
    }
    if (std::abs(base + outputDB - ceiling) > tolerance) {
        notes.push_back(fmt::format(
            "ceiling {:.1f} dB set to {:.1f} dB (the Maximizer's Output Gain moves its {:.2f} dBFS limit by -12.0 to "
            "+11.9 dB)",
            ceiling, base + outputDB, base));
    }
    const double writtenGain = outputDB + static_cast<double>(small[1] - 64) * 0.18825 - 0.087;
    if (std::abs(writtenGain - gain) > 0.104125) {
        notes.push_back(fmt::format(
            "gain {:.1f} dB set to {:.1f} dB (the Maximizer's Input Gain holds -12.0 to +11.9 dB)", gain, writtenGain));
    }
}

DeviceChoice maximizerDevice(const Stock& stock) {
    std::vector<std::string> notes;
    // Entry 7, soft clip, is written as off, so the 0.175 dB corrections of the reader play no
    // part in the levels computed below.
    ParmTable small{{2, 1}, {7, 0}};
    maximizerTiming(stock, small, notes);
    maximizerLevels(stock, small, notes);
    return written(DeviceKey::maximizer, std::move(small), std::move(notes));
}

// What the compressor does that the MClass Compressor cannot.
std::vector<std::string> compressorExtras(const Stock& stock) {
    std::vector<std::string> features;
    if (const auto mix = lookUp(stock.params, "mix"); mix && *mix < 0.999999) features.emplace_back("mix");
    // Auto gain defaults to on, so a stock that does not mention it is reported as losing it.
    if (param(stock, "auto_gain", 1) >= 0.5) features.emplace_back("auto gain");
    if (param(stock, "limiter", 0) >= 0.5) features.emplace_back("limiter");
    if (param(stock, "distortion", 0) >= 0.5) features.emplace_back("output distortion");
    if (param(stock, "expand", 0) >= 0.5) features.emplace_back("expand mode");
    return features;
}

DeviceChoice compressorDevice(const Stock& stock) {
    std::vector<std::string> notes;
    const double threshold = param(stock, "threshold", -20);
    const double attack = param(stock, "attack", 15);
    const double release = param(stock, "release", 51);
    const double input = param(stock, "input_gain", 0);
    // The device has one output knob, so make-up and output gain are summed and their sum is what
    // gets limited and noted.
    const double makeup = param(stock, "makeup", 0) + param(stock, "output_gain", 0);
    ParmTable small{
        {1, mclassGainValue(input)},
        {2, knob((threshold + 36) * 127 / 36)},
        {3, param(stock, "knee", 1) >= 0.5 ? 1 : 0},
        {4, compRatioValue(param(stock, "ratio", 2.1))},
        {5, 0},
        {6, knob((attack - 1) * 127 / 99)},
        {7, knob((release - 50) * 127 / 550)},
        {8, param(stock, "auto_release", 1) >= 0.5 ? 1 : 0},
        {9, mclassGainValue(makeup)},
    };
    // One row for each linear knob, with the limits its formula reaches at 0 and 127, so the table
    // must follow any change to those formulas.
    struct Range {
        const char* name;
        double value;
        double low;
        double high;
        const char* unit;
    };
    for (const Range& range : {Range{"threshold", threshold, -36, 0, "dB"}, Range{"attack", attack, 1, 100, "ms"},
                               Range{"release", release, 50, 600, "ms"}}) {
        if (range.value < range.low - 1e-9 || range.value > range.high + 1e-9) {
            notes.push_back(fmt::format("{} {:g} {} set to {:g} {} (the MClass Compressor holds {:g} to {:g} {})",
                                        range.name, range.value, range.unit,
                                        std::clamp(range.value, range.low, range.high), range.unit, range.low,
                                        range.high, range.unit));
        }
    }
    const double ratio = param(stock, "ratio", 2.1);
    if (ratio < 0.999999999) notes.push_back(fmt::format("ratio {:g}:1 set to 1:1", ratio));
    gainNote(notes, "input gain", input, "MClass Compressor");
    gainNote(notes, "make-up and output gain", makeup, "MClass Compressor");
    if (const std::vector<std::string> features = compressorExtras(stock); !features.empty())
        notes.push_back(join(features, ", ") + " not carried over (the MClass Compressor has none)");
    return written(DeviceKey::mclassCompressor, std::move(small), std::move(notes));
}

DeviceChoice screamDevice(const Stock& stock) {
    std::vector<std::string> notes;
    const double tone = param(stock, "tone", 980);
    // Position 64 is where P1 adds 0 dB, the neutral choice when the tone is fully open.
    const int64_t p1 = tone >= 19999 ? 64 : screamToneValue(tone);
    // P1 is fixed before Damage, because its level counts in the drive and has to be subtracted
    // from it.
    const double level = screamP1At1kDB(static_cast<double>(p1));
    const double drive = param(stock, "drive", 6);
    const double output = param(stock, "output", 0);
    // Stored as type 0 whichever type the stock came from. With the defaults, drive 6 and P1 0
    // give (6 + 3.96 + 2.99) / 0.474 = 27.3, stored as 27. Entries 6 and 10 at 0 keep screamLoss
    // from reporting Cut and Body when the result is read back.
    ParmTable small{{1, 1},  {2, knob((drive - level + 2.99) / 0.474)},
                    {3, 0},  {4, p1},
                    {5, 64}, {6, 0},
                    {10, 0}, {15, screamMasterValue(output)}};
    const double writtenDrive = level + static_cast<double>(small[2]) * 0.474 - 2.99;
    // Rounding costs at most 0.237 dB, half a Damage step, so a larger gap means the knob ran out
    // of range.
    if (std::abs(writtenDrive - drive) > 0.25) {
        notes.push_back(fmt::format(
            "drive {:g} dB set to {:+.1f} dB (Scream 4's Damage Control holds {:+.1f} to {:+.1f} dB at this tone)",
            drive, writtenDrive, level - 2.99, level + 57.208));
    }
    // The limit is 20 log10 of 2, the gain of the master knob at 127.
    if (output > 6.020600913279624) {
        notes.push_back(
            fmt::format("output {:+.1f} dB set to +6.0 dB (Scream 4's Master Level holds up to +6.0 dB)", output));
    }
    const auto p = static_cast<double>(p1);
    const double writtenTone = std::exp(7.79294 + 0.003639 * p + 7.66e-6 * p * p);
    if (tone < 19999 && std::abs(std::log(std::max(tone, 1.0) / writtenTone)) > 0.02) {
        notes.push_back(fmt::format("tone {:g} Hz set to {:.0f} Hz (Scream 4's Overdrive is a band-pass; its Tone "
                                    "moves the upper edge from 2423 "
                                    "to 4353 Hz and it cuts under 0.5 … 1.1 kHz)",
                                    tone, writtenTone));
    }
    if (lookUp(stock.params, "mix").value_or(1) < 0.999999)
        notes.emplace_back("mix not carried over (Scream 4 has none)");
    return written(DeviceKey::scream, std::move(small), std::move(notes));
}

DeviceChoice chorusFlangerDevice(const Stock& stock, bool flanger) {
    std::vector<std::string> notes;
    int64_t feedback = 0;
    if (flanger) {
        // Signed feedback spans -64 to 63, so 1.0 is held at 63. Adding 256 restores the stored
        // byte form: -0.5 becomes -32 and then 224, which the reader turns back into -0.5.
        feedback = clampToInteger<int64_t>(roundHalfEven(param(stock, "feedback", 0.5) * 64), -64, 63);
        if (feedback < 0) feedback += 256;
    }
    const double rate = param(stock, "rate", flanger ? 0.24 : 0.5);
    const double depth = param(stock, "depth", flanger ? 0.5 : 0.1);
    // Entry 2 at 0 makes the reader return a chorus. A flanger whose feedback rounds to 0
    // therefore reads back as a chorus too.
    ParmTable small{{2, feedback}, {3, lfoRateValue(rate)}, {4, knob(depth * 127)}, {5, 0}, {6, 0}};
    rateNote(notes, rate, small[3], "CF-101");
    notes.emplace_back("mix not carried over (the CF-101 has none): Delay left at the library's 40 (6.3 ms)");
    return written(DeviceKey::cf101, std::move(small), std::move(notes));
}

DeviceChoice phaserDevice(const Stock& stock) {
    std::vector<std::string> notes;
    const double feedback = param(stock, "feedback", 0.5);
    const double rate = param(stock, "rate", 0.24);
    const double floor = param(stock, "floor", 550);
    const double ceiling = param(stock, "ceiling", 13200);
    // Accepts floor and ceiling in either order, so the sweep width below cannot be negative.
    const double low = std::min(floor, ceiling);
    const double high = std::max(floor, ceiling);
    const double pl = std::clamp(phNotchPosition(low), 0.0, 127.0);
    const double ph = std::clamp(phNotchPosition(high), 0.0, 127.0);
    // The knobs hold centre and width, computed from positions and not from Hz. The defaults 550
    // and 13200 Hz lie at 69.8 and 127, giving frequency 98 and sweep 57.
    const int64_t frequency = knob((pl + ph) / 2);
    const int64_t sweep = knob(ph - pl);
    ParmTable small{
        {1, frequency}, {2, 64}, {3, 100}, {4, lfoRateValue(rate)}, {5, sweep}, {6, knob(std::abs(feedback) * 127)},
        {7, 0}};
    if (feedback < -1e-9) notes.emplace_back("negative feedback set to positive (the PH-90 has no inverted feedback)");
    rateNote(notes, rate, small[4], "PH-90");
    const double half = static_cast<double>(sweep) / 2;
    // Repeats the reader's arithmetic on the rounded knobs, so the note quotes the frequencies
    // that reading back would give.
    const double a = phNotchHz(std::max(static_cast<double>(frequency) - half, 0.0));
    const double b = phNotchHz(std::min(static_cast<double>(frequency) + half, 127.0));
    // Rounding centre and width can shift an edge by 0.75 of a position, at most about 0.043 in
    // the logarithm, which stays under the 0.06 limit.
    if (std::abs(std::log(std::max(low, 1.0) / a)) > 0.06 || std::abs(std::log(std::max(high, 1.0) / b)) > 0.06) {
        notes.push_back(
            fmt::format("sweep {:g} … {:g} Hz set to {:.0f} … {:.0f} Hz (the PH-90's first notch sweeps 9.7 … 4913 Hz)",
                        low, high, a, b));
    }
    if (stock.source == "logic.Microphaser") {
        notes.push_back(fmt::format("intensity {:.0f} % not carried over (the Microphaser has no sweep range; the "
                                    "PH-90 sweeps the model's {:g} … "
                                    "{:g} Hz)",
                                    param(stock, "depth", 0.5) * 100, low, high));
    }
    notes.emplace_back("mix, stages and stereo phase not carried over (the PH-90 has none)");
    return written(DeviceKey::ph90, std::move(small), std::move(notes));
}

std::optional<DeviceChoice> envelopeFilterDevice(const Stock& stock) {
    const double filter = roundHalfEven(param(stock, "filter", 0));
    // Filter 1 has no counterpart among the three modes, so no device is offered.
    if (filter == 1) return std::nullopt;
    std::vector<std::string> notes;
    const int64_t mode =
        filter == 2 ? 0 : (!stock.params.contains("slope") || stock.params.at("slope") >= 23.999999999 ? 2 : 1);
    const double cutoff = param(stock, "cutoff", 640);
    ParmTable small{{5, ecfCutoffValue(cutoff)}, {6, knob(param(stock, "resonance", 0) * 127)}, {7, 0}, {8, mode}};
    // The limit is 97 % of the frequency at position 0, about 15.46 Hz, so a cutoff slightly under
    // the lowest gives no note.
    if (cutoff < 14.998961938123921) {
        notes.push_back(
            fmt::format("cutoff {:g} Hz set to {:.1f} Hz (the ECF-42's lowest)", cutoff, 15.462847358890642));
    }
    std::vector<std::string> features;
    if (param(stock, "lfo_amount", 0) > 1e-6) features.emplace_back("LFO");
    if (param(stock, "env_amount", 0) > 1e-6) features.emplace_back("envelope follower");
    if (param(stock, "drive", 0) > 1e-6) features.emplace_back("drive");
    if (lookUp(stock.params, "mix").value_or(1) < 0.999999) features.emplace_back("mix");
    if (!features.empty())
        notes.push_back(join(features, ", ") + " not carried over (the ECF-42 has none in an insert)");
    return written(DeviceKey::ecf42, std::move(small), std::move(notes));
}

}  // namespace

std::optional<DeviceChoice> nativeBDevice(const Stock& stock) {
    const std::string_view kind = stock.kind;
    if (kind == "limiter") return maximizerDevice(stock);
    if (kind == "compressor") return compressorDevice(stock);
    if (kind == "drive") return screamDevice(stock);
    // A flanger is stored as a phaser with a flag, so it has to be told apart before the plain
    // phaser test below, or it would go to the PH-90.
    const bool flanger = kind == "phaser" && param(stock, "flanger", 0) >= 0.5;
    if (kind == "chorus" || flanger) return chorusFlangerDevice(stock, flanger);
    if (kind == "phaser") return phaserDevice(stock);
    if (kind == "autofilter") return envelopeFilterDevice(stock);
    return std::nullopt;
}

}  // namespace trell::ReasonFX
