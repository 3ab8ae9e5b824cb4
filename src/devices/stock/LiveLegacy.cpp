/*
 * Rewrites the stored settings of an older Live device under the parameter names and units of its
 * successor, so that the successor's reader can take them. A table picks one restating function by
 * class name; each pulls values from the source with a fallback for a missing one, rescales them,
 * and fixes the settings the older device did not have. What cannot be carried over is reported
 * through the source's `warn` on the way.
 */
#include "devices/stock/LiveLegacy.h"

#include "base/Collections.h"

namespace trell::StockFX {
namespace {

// The stored phase counts only in stereo mode 0; in the other modes the result is 0, whatever
// phase is stored.
double lfoPhase(const LiveSource& older) {
    return code(older.value("Lfo/StereoMode", 0)) == 0 ? older.value("Lfo/Phase", 180) : 0;
}

bool lfoIsSynced(const LiveSource& older) { return code(older.value("Lfo/RateType", 0)) != 0; }

// The link is on, so only the left side's time is given. Times go from milliseconds to seconds:
// 250 becomes 0.25.
Params pingPongDelay(const LiveSource& older) {
    return {
        {"DelayLine_Link", 1},
        {"DelayLine_PingPong", 1},
        {"DelayLine_SyncL", flag(!older.off("DelayModeSwitch"))},
        {"DelayLine_SyncedSixteenthL", older.value("BeatDelayTime", 3)},
        {"DelayLine_OffsetL", older.value("BeatDelayOffset", 0)},
        {"DelayLine_TimeL", older.value("MsDelayTime", 250) / 1000},
        {"Feedback", older.value("Feedback", 0.5)},
        {"DryWet", std::min(older.value("DryWet", 0.5), 1.0)},
        {"Filter_On", 1},
        {"Filter_Frequency", older.value("MidFreq", 1000)},
        {"Filter_Bandwidth", older.value("BandWidth", 4)},
        {"Freeze", older.value("Freeze", 0)},
    };
}

Params simpleDelay(const LiveSource& older) {
    Params values{
        {"DelayLine_Link", flag(older.on("Linked"))},
        {"DelayLine_PingPong", 0},
        {"Filter_On", 0},
        {"Feedback", older.value("Feedback", 0.5)},
        {"DryWet", older.value("DryWet", 0.5)},
    };
    // The older names mark a side in two ways, as in `BeatDelayEnumL` and `SyncModeLeft`, so both
    // the letter and the word are needed. Both sides are written even when they are linked.
    const std::pair<std::string, std::string> sides[] = {{"L", "Left"}, {"R", "Right"}};
    for (const auto& [letter, word] : sides) {
        values["DelayLine_Sync" + letter] = flag(!older.off("SyncMode" + word));
        values["DelayLine_SyncedSixteenth" + letter] = older.value("BeatDelayEnum" + letter, 3);
        values["DelayLine_Offset" + letter] = older.value("NoteOffset" + word, 0);
        values["DelayLine_Time" + letter] = older.value("MsDelay" + word, 250) / 1000;
    }
    return values;
}

Params chorus(const LiveSource& older) {
    if (older.exceeds("HighPassFreq", 21)) older.warn("Chorus (Legacy) high-pass filter not converted");
    // The older amount is scaled so that 6.5 and above become 1; the fallback of 2 gives about
    // 0.31.
    return {
        {"Mode", 0},
        {"Rate", older.value("ModFreq", 0.9)},
        {"Amount", std::min(older.value("ModAmount", 2) / 6.5, 1.0)},
        {"DryWet", older.value("DryWet", 0.5)},
        {"Width", 1},
        {"OutputGain", 1},
        {"Feedback", older.value("Feedback", 0)},
    };
}

Params phaser(const LiveSource& older) {
    if (older.exceeds("EnvelopeFollower/Amount")) older.warn("Phaser (Legacy) envelope follower not converted");
    // One notch takes two poles, so 4 poles give 2 notches, and the result is held at 1 or more.
    return {
        {"Mode", 0},
        {"Modulation_Amount", older.value("LfoAmount", 0.5)},
        {"CenterFrequency", older.value("CenterFrequency", 1000)},
        {"DryWet", older.value("DryWet", 1)},
        {"InvertWet", 0},
        {"Modulation_Frequency", older.value("Lfo/Frequency", 0.5)},
        {"Notches", std::max(older.value("PoleCount", 4) / 2, 1.0)},
        {"Feedback", older.value("Feedback", 0)},
        {"Modulation_PhaseOffset", lfoPhase(older)},
        {"Modulation_Sync", flag(lfoIsSynced(older))},
    };
}

// The older Auto Filter had two generations of filters. A set from before the second has no switch between them.
Params autoFilter(const LiveSource& older) {
    // Pairs of older and current waveform numbers. The two orders differ, so a number can't be
    // passed through; one that is not listed becomes 0.
    constexpr std::pair<int, int> afLegacyWaves[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {4, 2}, {5, 7}};
    const bool switchedBack = older.on("LegacyMode");
    // There are three cases: the switch is on, and the `Legacy` settings apply; it is present but
    // off, and the newer filter applies; or it is absent, and the plain names hold values on the
    // first generation's scale. Slope, drive and morph are looked at only in the second case.
    const bool newer = !switchedBack && older.read("LegacyMode").has_value();
    const int type = code(older.value(switchedBack ? "LegacyFilterType" : "FilterType", 0));
    const bool typeCarries = type < 3;
    // The newer scale ends at 1.25. The older one runs from 0.2 to 3, so its fallback of 0.7 gives
    // about 0.18. Values beyond either end are clamped below.
    const double resonance = newer ? older.value("Resonance", 0) / 1.25
                                   : (older.value(switchedBack ? "LegacyQ" : "Resonance", 0.7) - 0.2) / 2.8;

    if (!typeCarries)
        older.warn("approximated: the older Auto Filter's type other than low / high / band-pass as a low-pass");
    if (newer && older.exceeds("Morph")) older.warn("the older Auto Filter's morph not converted");
    if (lfoIsSynced(older)) older.warn("the older Auto Filter's synced LFO not converted (its Hz rate is used)");
    // Key 69 is 440 Hz and 12 keys make an octave, so the fallback cutoff of 135 is 5.5 octaves
    // up, about 19.9 kHz. An LFO amount of 15 out of 30 becomes 0.5.
    return {
        {"Filter_Type", typeCarries ? type : 0},
        {"Lfo_TimeMode", 0},
        {"Filter_Frequency", 440 * std::pow(2.0, (older.value("Cutoff", 135) - 69) / 12)},  // from a MIDI key
        {"Filter_Resonance", std::clamp(resonance, 0.0, 1.0)},
        {"Filter_Slope", flag(newer && older.on("Slope"))},
        {"Lfo_Amount", older.off("Lfo/IsOn") ? 0 : std::min(older.value("LfoAmount", 0) / 30, 1.0)},
        {"Lfo_Frequency", older.value("Lfo/Frequency", 1)},
        {"Lfo_Waveform", lookUp(afLegacyWaves, code(older.value("Lfo/Type", 0))).value_or(0)},
        {"Lfo_Phase", lfoPhase(older)},
        {"Envelope_Amount", older.value("ModHub", 0) / 127},
        {"Envelope_Attack", older.value("Attack", 6) / 1000},
        {"Envelope_Release", older.value("Release", 200) / 1000},
        {"Filter_Drive", newer ? older.value("Drive", 0) : 0},
        {"Output", 1},
        {"DryWet", 1},
    };
}

Params dynamicTube(const LiveSource& older) {
    if (older.differs("Tone", 0) || older.differs("Bias", 0)) older.warn("Dynamic Tube tone / bias not converted");
    return {
        {"Type", 0},
        {"PreDrive", older.value("PreDrive", 0)},
        {"PostDrive", older.value("PostDrive", 0)},
        {"DryWet", older.value("DryWet", 1)},
    };
}

Params redux(const LiveSource& older) {
    // The factor divides the sample rate: 4 at 44100 Hz gives 11025 Hz. Holding it at 1 or more
    // keeps a stored 0 from dividing by zero and a fraction from raising the rate.
    const double factor = older.value(older.on("SampleResMode") ? "SampleResSoft" : "SampleResRough", 1);
    return {
        {"BitDepth", older.off("BitDepthOn") ? 16 : older.value("BitDepth", 16)},
        {"SampleRate", older.sampleRate / std::max(factor, 1.0)},
        {"DryWet", 1},
    };
}

// An older device's settings as those of its successor, by their Live names.
using Restate = Params(const LiveSource& older);

// Needs a row for each class in `liveLegacy`. Without one the result is empty, and `stockFromLive`
// would still read the successor from those empty settings.
constexpr std::pair<std::string_view, Restate*> restaters[] = {
    {"PingPongDelay", pingPongDelay}, {"CrossDelay", simpleDelay}, {"Chorus", chorus}, {"Phaser", phaser},
    {"AutoFilter", autoFilter},       {"Tube", dynamicTube},       {"Redux", redux},
};

}  // namespace

Params legacyValues(std::string_view olderClass, const LiveSource& older) {
    const auto restate = lookUp(restaters, olderClass);
    return restate ? (*restate)(older) : Params();
}

}  // namespace trell::StockFX
