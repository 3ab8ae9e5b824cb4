// Choosing the Reason device that replaces a plug-in, and the two simple devices: Gain Tool and DDL-1.
#include <cmath>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/ReasonFX.h"
#include "fmt/format.h"

namespace trell::ReasonFX {

namespace {

bool fromOrFor(const Stock& stock, std::string_view device) { return stock.source == device || stock.target == device; }

}  // namespace

std::optional<DeviceChoice> device(const Plugin& plugin) {
    if (plugin.stock) {
        const Stock& stock = *plugin.stock;
        const std::string_view kind = stock.kind;
        if (kind == "gain") return gainTool(stock.params);
        // The Echo is taken just for a stock that names it; other delays go to the simpler DDL-1.
        if (kind == "delay") return fromOrFor(stock, "reason.TheEcho") ? echo(stock.params) : ddl(stock.params);
        if (kind == "gate") return cdyn(kind, stock.params);
        // Must stand before the list below, which also holds "compressor" and would send this one
        // to nativeBDevice.
        if (kind == "compressor" && fromOrFor(stock, "reason.ChannelDynamics")) return cdyn(kind, stock.params);
        if (contains(
                std::array<std::string_view, 6>{"limiter", "compressor", "drive", "chorus", "phaser", "autofilter"},
                kind)) {
            return nativeBDevice(stock);
        }
        if (kind == "reverb") return rv7000(stock);
        if (kind == "tremolo") return alligator(stock.params);
        return std::nullopt;
    }
    if (plugin.eq) return ceq(*plugin.eq);
    return std::nullopt;
}

DeviceChoice gainTool(const Stock::Params& params) {
    std::vector<std::string> notes;
    const double gain = valueOr(params, "gain", 0);
    // The margin keeps a gain at the very top from being noted because of rounding.
    if (gain > gainMaxDB + 1e-9) {
        notes.push_back(fmt::format("gain {:.1f} dB is above the Gain Tool's {:+.1f} dB: set to {:+.1f} dB", gain,
                                    gainMaxDB, gainMaxDB));
    }
    const double balance = valueOr(params, "balance", 0);
    if (std::abs(balance) > 1e-9) {
        notes.push_back(
            fmt::format("balance {:+.0f} % not carried over (the Gain Tool is at its centre)", balance * 100));
    }
    // Undoes the cube in gainToolStock: -18.06 dB is a factor of 0.125, and the cube root of 0.125
    // / 8 is 0.25. Silence is knob 0, and a gain above the top stops at 1.
    const double knob = gain <= silentDB ? 0 : std::min(std::cbrt(gainFromDB(gain) / gainToolTop), 1.0);
    const auto on = [&](std::string_view name) { return valueOr(params, name, 0) >= 0.5 ? 1.0 : 0.0; };
    return {DeviceKey::gainTool,
            XMLValues{{"Gain", knob},
                      {"Invert Left", on("phase_l")},
                      {"Invert Right", on("phase_r")},
                      {"Swap L-R", on("swap")},
                      {"Mono", on("mono")}},
            std::move(notes)};
}

namespace {

// Synced: a number of steps of 1/16 or of 1/8T, 1 to 16 of them.
void ddlSteps(double beats, ParmValues& values, std::vector<std::string>& notes) {
    int unit = 0;
    int64_t steps = 0;
    // Gives the step count when the beats are a whole number of steps from 1 to 16. The tolerance
    // admits rounded values: 0.333333333 beats still count as one step of 1/8T.
    const auto whole = [&](double step) {
        const double n = roundHalfEven(beats / step);
        return std::abs(beats / step - n) < 1e-6 && n >= 1 && n <= 16 ? std::optional(toInteger<int64_t>(n))
                                                                      : std::nullopt;
    };
    // Sixteenths are tried first, so 1 beat is written as 4 steps of 1/16 rather than 3 of 1/8T. A
    // time that fits both comes back the same in beats. 5 beats would take 20 sixteenths, too
    // many, and becomes 15 steps of 1/8T.
    if (const auto sixteenths = whole(stepBeats[0])) {
        steps = *sixteenths;
    } else if (const auto triplets = whole(stepBeats[1])) {
        unit = 1;
        steps = *triplets;
    } else {
        // Neither unit fits, so the nearest count of sixteenths is used: 0.3 beats becomes 1 step,
        // or 0.25 beats. 6 beats would need 24, or 18 of 1/8T, and stops at 16 steps, or 4 beats.
        const double wanted = roundHalfEven(beats * 4);
        steps = clampToInteger<int64_t>(wanted, 1, 16);
        notes.push_back(fmt::format(
            "delay of {:g} beats set to {} step{} of 1/16 ({:g} beats): the DDL-1 counts 1 to 16 steps of 1/16 or "
            "1/8T",
            beats, steps, wanted >= 2 ? "s" : "", static_cast<double>(steps) * 0.25));
    }
    // These are the numbers that ddlStock reads back as sync, step unit and step count, so the two
    // functions must change together.
    values.patchSmall[1] = 1;
    values.patchSmall[2] = unit;
    values.patchSmall[3] = steps;
}

// The DDL-1 is one delay for both sides.
void ddlRightSide(const Stock::Params& p, bool synced, std::vector<std::string>& notes) {
    if (p.contains("link") && p.at("link") >= 0.5) return;
    const auto value = [&](std::string_view name, double fallback) { return valueOr(p, name, fallback); };
    std::vector<std::string> own;
    // The fallbacks differ between the sides, 0.5 against 1 beats and 250 against 500 ms, so an
    // unlinked stock that stores neither time still counts as differing. Just the time in use,
    // synced or free, is compared.
    const bool timeDiffers = synced ? std::abs(value("beats_r", 0.5) - value("beats_l", 1)) > 1e-9
                                    : std::abs(value("time_r", 250) - value("time_l", 500)) > 1e-6;
    if (timeDiffers) own.emplace_back("time");
    if (std::abs(value("feedback_r", 0.35) - value("feedback_l", 0.35)) > 1e-6) own.emplace_back("feedback");
    if (std::abs(value("mix_r", 0.3) - value("mix_l", 0.3)) > 1e-6) own.emplace_back("mix");
    if (!own.empty()) {
        notes.push_back("the right side's own " + join(own, ", ") +
                        " not carried over (the DDL-1 is one delay for both sides; it uses the left side's)");
    }
}

}  // namespace

DeviceChoice ddl(const Stock::Params& p) {
    std::vector<std::string> notes;
    ParmValues values;
    const auto value = [&](std::string_view name, double fallback) { return valueOr(p, name, fallback); };
    // The fraction becomes a knob of 0 to 127: the default 0.35 gives 44.45, so 44.
    values.patchSmall[4] = clampToInteger<int64_t>(roundHalfEven(value("feedback_l", 0.35) * 127), 0, 127);
    values.patchSmall[6] = clampToInteger<int64_t>(roundHalfEven(value("mix_l", 0.3) * 127), 0, 127);
    // An absent sync counts as on, the same default that ddlStock uses.
    const bool synced = !p.contains("sync") || p.at("sync") >= 0.5;
    if (synced) {
        ddlSteps(value("beats_l", 1), values, notes);
    } else {
        const double time = value("time_l", 500);
        const int64_t ms = clampToInteger<int64_t>(roundHalfEven(time), 1, 2000);
        // Rounding alone moves the time by at most half a millisecond, so a larger gap means that
        // the range cut it: 2500 ms becomes 2000 and is noted, 333.3 becomes 333 without a word.
        if (std::abs(static_cast<double>(ms) - time) > 0.5) {
            notes.push_back(fmt::format("delay {:g} ms set to {} ms (the DDL-1 holds 1 to 2000 ms)", time, ms));
        }
        values.patchSmall[1] = 0;
        // Milliseconds go to the big table because a one-byte value ends at 255. The step unit and
        // count aren't set for a free time.
        values.patchBig[0] = ms;
    }
    ddlRightSide(p, synced, notes);
    if (!p.empty()) {
        // Crossfeed on either side is enough for the note, even with ping-pong off.
        if (value("ping_pong", 0) >= 0.5 || value("crossfeed_l", 0) > 1e-6 || value("crossfeed_r", 0) > 1e-6) {
            notes.emplace_back("ping-pong / crossfeed not carried over (the DDL-1 has none)");
        }
        if (value("low_cut", 20) > 20.000001 || value("high_cut", 20000) < 19999.999999) {
            notes.emplace_back("the delay's low / high cut filters not carried over (the DDL-1 has none)");
        }
    }
    return {DeviceKey::ddl, std::move(values), std::move(notes)};
}

}  // namespace trell::ReasonFX
