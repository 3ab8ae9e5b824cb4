/*
 * Translates a two-sided delay between Live's Delay and Echo, Logic's Stereo Delay and one neutral
 * set of keys. The readers turn a device into neutral values: times in ms, note lengths in beats,
 * feedback and mix as shares of 1, cuts in Hz. The writers turn those values into a device's own
 * parameters and note what it cannot hold. Both directions loop over the sides table, so left and
 * right run through the same code. A length of 0 beats marks a side without a note length, which
 * the writers check together with the sync flag.
 */
#include "devices/stock/effects/Delay.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "base/Collections.h"
#include "devices/stock/DelayNote.h"
#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/LiveLaws.h"

namespace trell::StockFX {
namespace {

// Ties the neutral keys of one side to its place in both programs. The suffix completes Live's
// parameter names, as in DelayLine_TimeL, and the three slots index Logic's parameter vector.
struct Side {
    const char* time;  // neutral keys
    const char* beats;
    const char* suffix;  // of Live's parameters
    size_t timeSlot;
    size_t noteSlot;
    size_t deviationSlot;
};
constexpr Side sides[] = {{"time_l", "beats_l", "L", StereoDelaySlot::timeLeft, 11, 12},
                          {"time_r", "beats_r", "R", StereoDelaySlot::timeRight, 13, 14}};

namespace Slot = StereoDelaySlot;

// The synced lengths of Live's Delay, and how far its Offset stretches one (a share of the length).
constexpr double delaySixteenths[] = {1, 2, 3, 4, 5, 6, 8, 16};
// An index into delaySixteenths, not a length: entry 3 is 4 sixteenths, or one beat. It is the
// default when Live's value is absent and the filler when a side is written unsynced.
constexpr int quarterNoteChoice = 3;
constexpr double mostDelayOffset = 0.333;

enum EchoChannels { stereoEcho, pingPongEcho, midSideEcho };

// In Hz. A cut at its end of the range is off.
struct Cuts {
    // The defaults are the two ends, so a default Cuts is inactive. The tests below leave a small
    // margin, so that a value stored a little inside an end, such as 20.3 Hz, still counts as off.
    static constexpr double lowest = 20, highest = 20000;

    double low = lowest;
    double high = highest;

    bool cutsLows() const { return low > 20.5; }
    bool cutsHighs() const { return high < 19999; }
    bool active() const { return cutsLows() || cutsHighs(); }
};

// Where Delay and Echo differ in how they store their times.
struct LiveTiming {
    // The device name appears in warnings only. The prefix and a side's suffix build the parameter
    // names, link is a full name, and syncedBeats gives the length before the Offset is applied.
    std::string_view device;
    std::string prefix;
    std::string_view link;
    double defaultSeconds;
    double (*syncedBeats)(const LiveSource& live, const std::string& suffix);
};

// Live stores an index into the list, and a quarter of the sixteenths gives beats: choice 6 is 8
// sixteenths, so 2 beats.
double delayLength(const LiveSource& live, const std::string& suffix) {
    return choice(delaySixteenths, live.value("DelayLine_SyncedSixteenth" + suffix, quarterNoteChoice)) * 0.25;
}

double echoLength(const LiveSource& live, const std::string& suffix) {
    const EchoSync usual;
    return echoBeats(code(live.value("Delay_SyncMode" + suffix, usual.mode)),
                     live.value("Delay_SyncedDivision" + suffix, usual.division),
                     live.value("Delay_SyncedSixteenth" + suffix, usual.sixteenths));
}

// Reads the times of both sides for Delay and Echo alike. The time in ms is kept even for a synced
// side, while the beats stay 0 unless its sync is on.
Readings readTimes(const LiveSource& live, const LiveTiming& timing) {
    const bool linked = live.on(timing.link);
    Readings params{{"link", flag(linked)}};
    int syncedSides = 0;
    for (const Side& side : sides) {
        // With the link on, the left parameters serve both sides, so whatever is stored for the
        // right is ignored. Both sides then have the same sync state, and the warning about one
        // synced side cannot arise.
        const std::string suffix = linked ? "L" : side.suffix;
        params[side.time] = 1000 * live.value(timing.prefix + "Time" + suffix, timing.defaultSeconds);
        params[side.beats] = 0;
        if (!live.on(timing.prefix + "Sync" + suffix)) continue;

        ++syncedSides;
        const double offset = live.value(timing.prefix + "Offset" + suffix, 0);
        // The offset stretches the length by a share of itself: one beat with an offset of 0.25
        // becomes 1.25 beats.
        params[side.beats] = timing.syncedBeats(live, suffix) * (1 + offset);
        if (std::abs(offset) > 1e-9) {
            live.warn(fmt::format("{} Offset taken as a deviation of the note length (unverified)", timing.device));
        }
    }
    // There is one sync flag for the two sides, so it is on as soon as either is synced. A side
    // left in ms is still recognisable by its 0 beats.
    params["sync"] = flag(syncedSides > 0);
    if (syncedSides == 1) {
        live.warn(
            fmt::format("{}: one side synced, the other in ms; both written synced (the ms side at its note length)",
                        timing.device));
    }
    return params;
}

// Live has one feedback for both sides. In ping-pong it feeds the other side.
struct Feedback {
    double amount;
    bool pingPong;
};

// Sets either the feedback or the crossfeed of both sides and zeroes the other pair. A ping-pong
// delay at 0.5 gives crossfeeds of 0.5 and feedbacks of 0, which sharedFeedback turns back into
// ping-pong at 0.5.
void readFeedback(const LiveSource& live, Feedback feedback, Readings& params) {
    const double own = feedback.pingPong ? 0 : feedback.amount;
    const double crossed = feedback.pingPong ? feedback.amount : 0;
    params["feedback_l"] = own;
    params["feedback_r"] = own;
    params["crossfeed_l"] = crossed;
    params["crossfeed_r"] = crossed;
    params["ping_pong"] = flag(feedback.pingPong);
    if (feedback.pingPong) live.warn("approximated: ping-pong as crossfeed");
}

// A template because the Live readers fill Readings and the Logic reader fills Params.
template <class Values>
void setCuts(Values& params, Cuts cuts) {
    params["low_cut"] = cuts.low;
    params["high_cut"] = cuts.high;
}

Cuts readDelayCuts(const LiveSource& live) {
    if (live.off("Filter_On")) return {};
    const double centre = live.value("Filter_Frequency", 1000);
    // Half the bandwidth lies on each side of the centre. The defaults, 1000 Hz and 8 octaves,
    // give a reach of 2^4 = 16 and so cuts at 62.5 and 16000 Hz. The results may pass the ends of
    // the range; cutsOf limits them when Live's values are written.
    const double reach = std::pow(2.0, live.value("Filter_Bandwidth", 8) / 2);  // the bandwidth is in octaves
    return {centre / reach, centre * reach};
}

Cuts readEchoCuts(const LiveSource& live) {
    if (live.off("Filter_On")) return {};
    if (live.exceeds("Filter_HighPassResonance") || live.exceeds("Filter_LowPassResonance")) {
        live.warn("Echo filter resonance not converted");
    }
    const Cuts cuts{live.value("Filter_HighPassFrequency", Cuts::lowest),
                    live.value("Filter_LowPassFrequency", Cuts::highest)};
    // A cut that counts as off is moved to the exact end of the range, so the small margin in the
    // tests does not leave a stray frequency in the neutral values.
    return {cuts.cutsLows() ? cuts.low : Cuts::lowest, cuts.cutsHighs() ? cuts.high : Cuts::highest};
}

// Adds warnings only and changes no reading. Noise and wobble count only if switched on and above
// their amount, so an amount left behind by a disabled section stays silent.
void reportEchoCharacter(const LiveSource& live) {
    if (live.exceeds("Reverb_Level")) live.warn("Echo reverb not converted");
    if ((live.on("Noise_On") && live.exceeds("Noise_Amount")) ||
        (live.on("Wobble_On") && live.exceeds("Wobble_Amount"))) {
        live.warn("Echo noise / wobble not converted");
    }
    if (live.on("Gate_On") || live.on("Ducking_On")) live.warn("Echo gate / ducking not converted");
    if (live.exceeds("Modulation_AmountDelay") || live.exceeds("Modulation_AmountFilter"))
        live.warn("Echo modulation not converted");
    if (live.differs("InputGain", 0) || live.differs("OutputGain", 1))
        live.warn("Echo input / output gain not converted");
    if (live.differs("StereoWidth", 1)) live.warn("Echo stereo width not converted");
}

bool isLiveEcho(const ParamView& p) { return p.stock().source == "live.Echo"; }
// A setting in the context takes precedence; liveSuite() is asked only when the context holds
// none.
bool hasSuite(const LiveTarget& live) { return live.context.suite ? *live.context.suite : liveSuite(); }
// The flag alone is not enough, since it is shared by both sides. A side with 0 beats is written
// to Live in ms even when sync is on.
bool asksForSync(const ParamView& p, const Side& side) { return p.on("sync") && p[side.beats] > 0; }

// Compares the times as well as the beats, so two synced sides with equal note lengths but
// different stored times do not count as equal.
bool sidesAgree(const ParamView& p) {
    return std::abs(p["time_l"] - p["time_r"]) < 1e-6 && std::abs(p["beats_l"] - p["beats_r"]) < 1e-9;
}

// Seconds, for a side whose note length Live cannot sync to. A synced delay's stored time is whatever it was before
// sync was switched on, so the length in beats is what it plays.
double unsyncedSeconds(const ParamView& p, const Side& side, double bpm) { return p[side.beats] * 60000 / bpm / 1000; }

// A synced length of Live's Delay: a choice of its list, and the offset that stretches it.
struct DelaySync {
    int choice;
    double offset;
};

// The choice that needs the smallest offset, if one is within Live's reach. A length within a thousandth of a
// sixteenth of a choice is that choice.
std::optional<DelaySync> delaySync(double beats) {
    const double sixteenths = 4 * beats;
    if (!std::isfinite(sixteenths) || sixteenths <= 0) return std::nullopt;
    const int exact = nearest(delaySixteenths, sixteenths);
    if (std::abs(delaySixteenths[exact] - sixteenths) <= 0.001) return DelaySync{exact, 0};
    std::optional<DelaySync> best;
    for (int choice = 0; choice < static_cast<int>(std::size(delaySixteenths)); ++choice) {
        const double offset = sixteenths / delaySixteenths[choice] - 1;
        if (std::abs(offset) <= mostDelayOffset && (!best || std::abs(offset) < std::abs(best->offset)))
            best = DelaySync{choice, offset};
    }
    return best;
}

// Writes a side as synced if delaySync finds a fit, and in ms otherwise. A length without a fit is
// converted at the project's tempo: at 120 bpm, one beat is 0.5 s.
LiveValues delaySide(const ParamView& p, const Side& side, LiveTarget& live) {
    const std::optional<DelaySync> synced = asksForSync(p, side) ? delaySync(p[side.beats]) : std::nullopt;
    double seconds = p[side.time] / 1000;
    if (asksForSync(p, side) && !synced) {
        live.approximated("note length not in Live's sync list: written in ms");
        seconds = unsyncedSeconds(p, side, live.context.bpm);
    } else if (synced && synced->offset != 0 && p.stock().source != "live.Delay") {
        live.approximated("note length as Live's nearest synced note and an offset");
    }
    const std::string suffix = side.suffix;
    return {
        {"DelayLine_Sync" + suffix, synced.has_value()},
        {"DelayLine_SyncedSixteenth" + suffix, synced ? synced->choice : quarterNoteChoice},
        {"DelayLine_Time" + suffix, live.clamp(seconds, 0.001, 5, "delay time")},
        {"DelayLine_Offset" + suffix, synced ? synced->offset : 0.0},
    };
}

LiveValues echoSide(const ParamView& p, const Side& side, LiveTarget& live) {
    std::optional<EchoSync> synced;
    double seconds = p[side.time] / 1000;
    if (asksForSync(p, side)) {
        synced = echoSync(p[side.beats]);
        // A length with an offset is tried only for a delay that came from Echo itself. From other
        // devices, a length that echoSync cannot match goes to ms instead.
        if (!synced && isLiveEcho(p)) synced = echoSyncOffset(p[side.beats]);
        if (!synced) {
            live.approximated("note length not in Echo's sync list: written in ms");
            seconds = unsyncedSeconds(p, side, live.context.bpm);
        }
    }
    const EchoSync setting = synced.value_or(EchoSync{});
    const std::string suffix = side.suffix;
    return {
        {"Delay_Sync" + suffix, synced.has_value()},
        {"Delay_SyncMode" + suffix, setting.mode},
        {"Delay_SyncedDivision" + suffix, setting.division},
        {"Delay_SyncedSixteenth" + suffix, setting.sixteenths},
        {"Delay_Offset" + suffix, setting.offset},
        {"Delay_Time" + suffix, live.clamp(seconds, 0.001, 2.5, "delay time")},
    };
}

double mean(const ParamView& p, std::string_view left, std::string_view right) { return (p[left] + p[right]) / 2; }

// Reduces four gains to the one feedback and the ping-pong switch that Live has. Ping-pong is
// chosen if it is flagged, if both crossfeeds reach 0.5, or if equal crossfeeds are all the
// feedback there is.
Feedback sharedFeedback(const ParamView& p, Notes& notes) {
    constexpr double slight = 1e-6;
    const double cross = mean(p, "crossfeed_l", "crossfeed_r");
    const double own = mean(p, "feedback_l", "feedback_r");
    const bool onlyCrosses = cross > slight && std::abs(p["crossfeed_l"] - p["crossfeed_r"]) < slight &&
                             p["feedback_l"] < slight && p["feedback_r"] < slight;
    const bool pingPong = p.on("ping_pong") || (p["crossfeed_l"] >= 0.5 && p["crossfeed_r"] >= 0.5) || onlyCrosses;

    if (std::abs(p["feedback_l"] - p["feedback_r"]) > slight) notes.approximated("left/right feedback as one");
    if (cross > slight) notes.approximated(pingPong ? "crossfeed as ping-pong" : "crossfeed left out");
    // In ping-pong the larger of the two means wins: feedback 0.2 with crossfeed 0.6 gives 0.6.
    // Without ping-pong the crossfeed is dropped, so feedback 0.4 with crossfeed 0.2 on each side
    // gives 0.4.
    return {pingPong && own <= cross ? cross : own, pingPong};
}

double sharedMix(const ParamView& p, Notes& notes) {
    if (std::abs(p["mix_l"] - p["mix_r"]) > 1e-6) notes.approximated("left/right mix as one");
    return notes.clamp(mean(p, "mix_l", "mix_r"), 0, 1, "mix");
}

// Keeps the high cut within 20 to 20000 Hz but only raises the low cut to 20. The low cut may
// therefore lie above the high one, which the callers must allow for.
Cuts cutsOf(const ParamView& p) {
    return {std::max(Cuts::lowest, p["low_cut"]), std::min(Cuts::highest, std::max(Cuts::lowest, p["high_cut"]))};
}

// The vector of an older Stereo Delay ends before the cuts of each side.
bool isOlderLayout(const LogicSource& logic) { return !logic.holds(Slot::lowCutRight); }

// Returns 0 when sync is off or no note is stored, which the rest of the code takes as no note
// length. In the older layout the groove is rescaled first: 50 becomes a deviation of 0, and 60
// becomes 20, before the limits of DelayNote apply.
double readLogicBeats(const LogicSource& logic, const Side& side) {
    DelayNote length{logic[side.noteSlot], logic[side.deviationSlot]};
    if (!logic.on(Slot::sync) || length.note <= 0) return 0;
    if (isOlderLayout(logic)) {
        // There it is a groove, on which 50 is straight.
        length.deviation =
            std::clamp((length.deviation / 50 - 1) * 100, DelayNote::leastDeviation, DelayNote::mostDeviation);
    }
    return length.beats();
}

Cuts readLogicCuts(const LogicSource& logic) {
    if (isOlderLayout(logic)) {
        const Cuts stored{logic[Slot::olderLowCut], logic[Slot::olderHighCut]};
        // In the older layout a stored 0 means that the cut is off, so it becomes the end of the
        // range rather than 0 Hz.
        return {stored.low == 0 ? Cuts::lowest : stored.low, stored.high == 0 ? Cuts::highest : stored.high};
    }
    const Cuts left{logic[Slot::lowCutLeft], logic[Slot::highCutLeft]};
    if (std::abs(logic[Slot::highCutRight] - left.high) > 0.001 ||
        std::abs(logic[Slot::lowCutRight] - left.low) > 0.001) {
        logic.warn("Stereo Delay: the right channel's cut filters differ from the left's; the left's are used");
    }
    // The low cut is held at or below the high cut, so the pair never crosses.
    return {std::min(left.low, left.high), left.high};
}

// Writes the time in ms even for a synced side. Without sync it returns early and leaves the note
// and deviation slots as they were.
void writeLogicSide(const ParamView& p, const Side& side, LogicTarget& logic) {
    logic[side.timeSlot] = logic.clamp(p[side.time], 1, 10000, "delay time");
    if (!p.on("sync")) return;
    // Logic has one sync switch for both sides, so a side known only in ms needs a note length
    // too: 500 ms at 120 bpm is 120 * 500 / 60000 = 1 beat.
    const double beats = p[side.beats] > 0 ? p[side.beats] : logic.bpm * p[side.time] / 60000;
    const DelayNote length = delayNote(beats);
    logic[side.noteSlot] = length.note;
    logic[side.deviationSlot] = length.deviation;
    // The chosen note is turned back into beats to see whether it really matches. Negating the
    // test makes a NaN count as a mismatch, since a comparison with NaN is false.
    if (!(std::abs(length.beats() - beats) <= 1e-6)) logic.approximated("note length beyond Logic's range");
}

}  // namespace

Readings delayFromLive(const LiveSource& live) {
    Readings params = readTimes(live, {"Delay", "DelayLine_", "DelayLine_Link", 0.5, delayLength});
    readFeedback(live, {live.value("Feedback", 0.5), live.on("DelayLine_PingPong")}, params);
    // Delay's dry / wet passes through a conversion of its own, undone by liveDelayDryWet on the
    // way back, whereas Echo's is taken as it stands.
    const double mix = delayMixFromLive(live.value("DryWet", 0.5));
    params["mix_l"] = mix;
    params["mix_r"] = mix;
    setCuts(params, readDelayCuts(live));
    if (live.on("Freeze")) live.warn("Delay Freeze not converted");
    if (live.exceeds("Modulation_AmountTime") || live.exceeds("Modulation_AmountFilter"))
        live.warn("Delay modulation not converted");
    return params;
}

LiveValues delayLiveValues(const ParamView& p, LiveTarget& live) {
    // Only an Echo that falls back to Delay is reported. If Delay was chosen as the target, or
    // Suite is present, there is nothing to explain.
    if (isLiveEcho(p) && p.stock().target != "live.Delay" && !hasSuite(live)) {
        live.warn("Echo needs Live Suite, which is not installed: written as Live's Delay");
    }
    LiveValues values;
    for (const Side& side : sides) append(values, delaySide(p, side, live));

    const Feedback feedback = sharedFeedback(p, live);
    const Cuts cuts = cutsOf(p);
    append(values, LiveValues{
                       {"DelayLine_Link", sidesAgree(p)},
                       {"DelayLine_PingPong", feedback.pingPong},
                       {"Feedback", live.clamp(feedback.amount, 0, 0.95, "feedback")},
                       {"DryWet", liveDelayDryWet(sharedMix(p, live))},
                       {"Freeze", false},
                       {"Filter_On", cuts.active()},
                       {"Modulation_AmountTime", 0.0},
                       {"Modulation_AmountFilter", 0.0},
                   });
    if (cuts.active()) {
        // Keeps the high cut just above the low one, so the logarithm below stays positive even
        // for crossed cuts. The centre is the geometric mean and the bandwidth the octaves between
        // them: 62.5 and 16000 Hz give 1000 Hz and 8 octaves, the inverse of readDelayCuts.
        const double high = std::max(cuts.high, cuts.low * 1.0001);
        values.push_back({"Filter_Frequency", live.clamp(std::sqrt(cuts.low * high), 50, 18000, "filter")});
        values.push_back({"Filter_Bandwidth", live.clamp(std::log2(high / cuts.low), 0.5, 9, "filter bandwidth")});
        live.approximated("cut filters as Live's band-pass");
    }
    return values;
}

Readings echoFromLive(const LiveSource& live) {
    Readings params = readTimes(live, {"Echo", "Delay_", "Delay_TimeLink", 0.375, echoLength});
    const int channels = code(live.value("ChannelMode", stereoEcho));
    readFeedback(live, {live.value("Feedback", 0.5), channels == pingPongEcho}, params);
    if (channels == midSideEcho) live.warn("approximated: Echo Mid/Side mode as stereo");
    if (live.on("FeedbackInvert")) live.warn("Echo feedback invert not converted");
    const double mix = live.value("DryWet", 0.5);
    params["mix_l"] = mix;
    params["mix_r"] = mix;
    setCuts(params, readEchoCuts(live));
    reportEchoCharacter(live);
    return params;
}

LiveValues echoLiveValues(const ParamView& p, LiveTarget& live) {
    if (!isLiveEcho(p) || !hasSuite(live)) live.warn("Echo needs Live Suite (Live Standard shows it as unavailable)");
    if (!isLiveEcho(p)) live.approximated("dry / wet as a linear crossfade (Echo's law not measured)");
    LiveValues values;
    for (const Side& side : sides) append(values, echoSide(p, side, live));

    const Feedback feedback = sharedFeedback(p, live);
    const Cuts cuts = cutsOf(p);
    // An Echo that had equal but unlinked sides stays unlinked, while equal sides from another
    // device are linked. The fixed values that follow put the sections without a neutral key into
    // a neutral state, so that nothing left in them colours the sound.
    append(values, LiveValues{
                       {"Delay_TimeLink", sidesAgree(p) && (p.on("link") || !isLiveEcho(p))},
                       {"ChannelMode", int{feedback.pingPong ? pingPongEcho : stereoEcho}},
                       {"Feedback", live.clamp(feedback.amount, 0, 1.5, "feedback")},
                       {"FeedbackInvert", false},
                       {"DryWet", sharedMix(p, live)},
                       {"Filter_On", cuts.active()},
                       {"Filter_HighPassFrequency", live.clamp(cuts.low, Cuts::lowest, Cuts::highest, "low cut")},
                       {"Filter_HighPassResonance", 0.0},
                       {"Filter_LowPassFrequency", cuts.high},
                       {"Filter_LowPassResonance", 0.0},
                       {"InputGain", 0.0},
                       {"OutputGain", 1.0},
                       {"Clipper_Dry", false},
                       {"Gate_On", false},
                       {"Ducking_On", false},
                       {"Modulation_AmountDelay", 0.0},
                       {"Modulation_AmountFilter", 0.0},
                       {"Modulation_AmountDelayTimesFour", false},
                       {"Reverb_Level", 0.0},
                       {"Noise_On", false},
                       {"Wobble_On", false},
                       {"StereoWidth", 1.0},
                   });
    return values;
}

// Sets no ping_pong key. Strong or lone crossfeeds are instead recognised by sharedFeedback when
// the result is written to Live.
Params stereoDelayFromLogic(const LogicSource& logic) {
    Params params{
        {"sync", flag(logic.on(Slot::sync))},
        {"feedback_l", logic.percent(Slot::feedbackLeft)},
        {"feedback_r", logic.percent(Slot::feedbackRight)},
        {"mix_l", logic.percent(Slot::mixLeft)},
        {"mix_r", logic.percent(Slot::mixRight)},
        {"crossfeed_l", logic.percent(Slot::crossfeedLeft)},
        {"crossfeed_r", logic.percent(Slot::crossfeedRight)},
        {"link", flag(logic.on(Slot::link))},
    };
    for (const Side& side : sides) {
        params[side.time] = logic[side.timeSlot];
        params[side.beats] = readLogicBeats(logic, side);
    }
    setCuts(params, readLogicCuts(logic));
    return params;
}

// Expects shares of 1 for the gains and multiplies them by 100 for Logic's percent.
void stereoDelayLogicParams(const ParamView& p, LogicTarget& logic) {
    const auto percent = [&](std::string_view key, std::string_view name) {
        return logic.clamp(p[key] * 100, 0, 100, name);
    };
    const auto hertz = [&](std::string_view key, std::string_view name) {
        return logic.clamp(p[key], Cuts::lowest, Cuts::highest, name);
    };
    logic[Slot::sync] = flag(p.on("sync"));
    for (const Side& side : sides) writeLogicSide(p, side, logic);
    logic[Slot::feedbackLeft] = percent("feedback_l", "feedback");
    logic[Slot::feedbackRight] = percent("feedback_r", "feedback");
    logic[Slot::mixLeft] = percent("mix_l", "mix");
    logic[Slot::mixRight] = percent("mix_r", "mix");
    logic[Slot::crossfeedLeft] = percent("crossfeed_l", "crossfeed");
    logic[Slot::crossfeedRight] = percent("crossfeed_r", "crossfeed");
    // Both channels get the same cuts, because the neutral form has one pair. Read back, they
    // therefore raise no warning about differing channels.
    logic[Slot::highCutLeft] = logic[Slot::highCutRight] = hertz("high_cut", "high cut");
    logic[Slot::lowCutLeft] = logic[Slot::lowCutRight] = hertz("low_cut", "low cut");
    logic[Slot::link] = flag(p.on("link"));
}

}  // namespace trell::StockFX
