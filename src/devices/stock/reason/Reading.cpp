/*
 * Turns a device's raw settings into a neutral description, choosing the translator by the
 * device's type name. The gain and delay translators here decode the bytes into a table, fill
 * absent entries with defaults and convert knob positions to dB, beats, milliseconds or fractions.
 * Two companions to that dispatch put into words what the description can't hold.
 */
#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"

namespace trell::ReasonFX {

std::optional<Stock> gainToolStock(ByteView patch) {
    const ReasonProperties v = xmlValues(patch);
    double gain = 0;
    // With its gain switched off the device passes at 0 dB; without a "Gain On" value it counts as
    // on.
    if (!v.empty() && !(v.contains("Gain On") && v.at("Gain On") < 0.5)) {
        const double knob = valueOr(v, "Gain", 0.5);
        // Knob 0.25 gives 8 · 0.25³ = 0.125, about -18.06 dB.
        gain = dbFromGain(gainToolTop * knob * knob * knob, silentDB);
    }
    // Comes after the knob so that muting wins over both the gain and its switch.
    if (valueOr(v, "Mute", 0) >= 0.5) gain = silentDB;
    gain = roundHalfAway(gain * 1e6) / 1e6;
    return StockFX::newStock("gain", "reason.GainTool",
                             {{"gain", gain},
                              {"phase_l", valueOr(v, "Invert Left", 0)},
                              {"phase_r", valueOr(v, "Invert Right", 0)},
                              {"swap", valueOr(v, "Swap L-R", 0)},
                              {"mono", valueOr(v, "Mono", 0)}});
}

Stock ddlStock(ByteView ptchParm) {
    const ParmTables tables = parmTables(ptchParm);
    const ParmTable& small = tables.small;
    const bool synced = smallOr(small, 1, 1) == 1;
    const double step = stepBeats[smallOr(small, 2, 0) == 1 ? 1 : 0];
    const double steps = static_cast<double>(std::clamp<int64_t>(smallOr(small, 3, 3), 1, 16));
    const double time = static_cast<double>(lookUp(tables.big, 0).value_or(500));
    // Nine decimals turn one step of 1/8T into 0.333333333 beats, which ddlSteps still takes as a
    // whole step within its tolerance. The defaults give 3 · 0.25 = 0.75 beats.
    const double beats = round9(steps * step);
    const double feedback = round9(static_cast<double>(smallOr(small, 4, 40)) / 127);
    const double mix = round9(static_cast<double>(smallOr(small, 6, 127)) / 127);
    // The device has one delay, so both sides get the same values, and link at 1 makes
    // ddlRightSide skip its comparison when the stock is written back.
    return StockFX::newStock("delay", "reason.DDL1",
                             {{"sync", synced ? 1 : 0},
                              {"time_l", time},
                              {"time_r", time},
                              {"beats_l", beats},
                              {"beats_r", beats},
                              {"feedback_l", feedback},
                              {"feedback_r", feedback},
                              {"mix_l", mix},
                              {"mix_r", mix},
                              {"link", 1}});
}

// A branch tests just the bytes its translator can't do without. The device's own leaf may be
// empty: parmTables then returns empty tables, and the RV7000's mix falls back to its default.
std::optional<Stock> stockFrom(const DeviceBytes& device) {
    const std::string_view type = device.type;
    if (type == "DDL Digital Delay Line")
        return device.ptchParm.empty() ? std::nullopt : std::optional(ddlStock(device.ptchParm));
    if (type == "The Echo") {
        return device.ptchParm.empty() ? std::nullopt : std::optional(echoStock(device.ptchParm, device.parm));
    }
    if (type == "se.propellerheads.ChannelDynamics")
        return device.patch.empty() ? std::nullopt : cdynStock(device.patch);
    if (isNativeBType(type)) return device.ptchParm.empty() ? std::nullopt : nativeBStock(type, device.ptchParm);
    if (type == "RV7000 Reverb")
        return device.ptchParm.empty() ? std::nullopt : rv7000Stock(device.ptchParm, device.parm);
    if (type == "Alligator") return device.ptchParm.empty() ? std::nullopt : alligatorStock(device.ptchParm);
    if (type == "se.propellerheads.GainTool") return device.patch.empty() ? std::nullopt : gainToolStock(device.patch);
    return std::nullopt;
}

std::string filterMovedBy(const DeviceBytes& device) {
    if (device.type != "ECF-42 Envelope Controlled Filter") return "";
    // A missing Env Amount counts as 32, so the empty answer needs a stored 0.
    const int64_t amount = smallOr(parmTables(device.ptchParm).small, 7, 32);
    return amount == 0 ? "" : fmt::format("its envelope (Env Amount {})", amount);
}

std::string readLoss(const DeviceBytes& device) {
    if (isNativeBType(device.type)) return nativeBReadLoss(device.type, device.ptchParm);
    if (device.type == "RV7000 Reverb") return rv7000ReadLoss(device.ptchParm);
    if (device.type == "The Echo") return echoReadLoss(device.ptchParm, device.parm);
    if (device.type == "se.propellerheads.ChannelDynamics" && !device.patch.empty()) return cdynReadLoss(device.patch);
    return "";
}

}  // namespace trell::ReasonFX
