/*
 * Converts a plain gain stage between Live's Utility and Logic's Gain through neutral keys: gain
 * in dB, balance from -1 to 1, and flags for phase, swap and mono. The Live side has to reconcile
 * a gain stored in one of two units and a channel mode that covers more cases than the neutral
 * flags.
 */
#include "devices/stock/effects/Gain.h"

namespace trell::StockFX {
namespace {

// The order is Live's numbering of ChannelMode, read and written as a plain number, so the entries
// must not be rearranged.
enum ChannelMode { leftOnly, stereo, rightOnly, swapped };

namespace Slot = GainSlot;

}  // namespace

Readings gainFromLive(const LiveSource& live) {
    const int channels = code(live.value("ChannelMode", stereo));
    const bool oneSide = channels == leftOnly || channels == rightOnly;
    if (oneSide) live.warn("approximated: Utility Left/Right channel mode as mono");
    if (live.differs("StereoWidth", 1) || live.on("BassMono")) live.warn("Utility width / bass mono not converted");
    if (live.on("Mute")) live.warn("Utility Mute not converted");

    // Some sets store the gain in decibels, which shows only in its range.
    const bool inDecibels = live.value("Gain/MidiControllerRange/Min", 0) < 0;
    // A linear gain of 1 becomes 0 dB, while a gain already in decibels is passed on unchanged. A
    // one-sided channel mode forces mono on, whatever the Mono switch says.
    return {
        {"gain", inDecibels ? live.value("Gain", 0) : level(live.value("Gain", 1))},
        {"phase_l", live.value("PhaseInvertL", 0)},
        {"phase_r", live.value("PhaseInvertR", 0)},
        {"swap", flag(channels == swapped)},
        {"mono", oneSide ? 1 : live.value("Mono", 0)},
        {"balance", live.value("Balance", 0)},
    };
}

LiveValues gainLiveValues(const ParamView& p, LiveTarget& live) {
    // At -200 dB or below the gain is written as an exact 0, so silence does not end up as the
    // small remainder that the clamp to silentLevel would give.
    const bool audible = p["gain"] > -200;
    return {
        {"Gain", audible ? gainFromDB(live.clamp(p["gain"], silentLevel, 35, "gain")) : 0.0},
        {"PhaseInvertL", p.on("phase_l")},
        {"PhaseInvertR", p.on("phase_r")},
        {"ChannelMode", int{p.on("swap") ? swapped : stereo}},
        {"Mono", p.on("mono")},
        {"Balance", live.clamp(p["balance"], -1, 1, "balance")},
        {"StereoWidth", 1.0},
        {"MidSideBalance", 1.0},
        {"BassMono", false},
        {"Mute", false},
        {"DcFilter", false},
    };
}

Params gainFromLogic(const LogicSource& logic) {
    return {
        {"gain", logic[Slot::gain]},
        {"balance", logic.percent(Slot::balance)},
        {"phase_l", flag(logic.on(Slot::invertLeft))},
        {"phase_r", flag(logic.on(Slot::invertRight))},
        {"swap", flag(logic.on(Slot::swap))},
        {"mono", flag(logic.on(Slot::mono))},
    };
}

void gainLogicParams(const ParamView& p, LogicTarget& logic) {
    // Logic's vector holds the gain twice, and both slots get the same clamped value.
    logic[Slot::gain] = logic[Slot::gainCopy] = logic.clamp(p["gain"], -50, 50, "gain");
    logic[Slot::balance] = logic.clamp(p["balance"] * 100, -100, 100, "balance");
    logic[Slot::invertLeft] = flag(p.on("phase_l"));
    logic[Slot::invertRight] = flag(p.on("phase_r"));
    logic[Slot::swap] = flag(p.on("swap"));
    logic[Slot::mono] = flag(p.on("mono"));
}

}  // namespace trell::StockFX
