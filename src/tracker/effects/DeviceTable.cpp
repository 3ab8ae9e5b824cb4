/*
 * Describes Renoise's devices as data: for each type, the effect that stands for it, a display
 * name, and its parameters with their native ranges and the effect parameters they bear on. A
 * caller looks up a type with `deviceType`, picks a parameter from the list, and turns its
 * normalised value into the device's own units with `native`. The table is built once and shared
 * by all lookups.
 */
#include "tracker/effects/DeviceTable.h"

#include <algorithm>
#include <map>
#include <numbers>

#include "base/Collections.h"

namespace trell::RenoiseFX {
namespace {

using Law = Parameter::Law;

// All gains, then all frequencies, then all bandwidths.
std::vector<Parameter> eqParameters(int bands) {
    // The list has three entries for each band, grouped by kind and not by band. With 5 bands,
    // band 2 has its gain at index 2, its frequency at 7 and its bandwidth at 12; with 10 bands,
    // the same band is at 2, 12 and 22. Names count from 0, so the first is "Gain0". Changing the
    // order of the loops would move every parameter to another index.
    std::vector<Parameter> parameters;
    // The range is symmetric, so a normalised 0.5 is a gain of 0. These entries name no effect
    // parameter and give only a name and a range.
    for (int band = 0; band < bands; ++band) parameters.push_back({"Gain" + std::to_string(band), -20, 20});
    // `native` runs straight through this range: 0.5 gives 10010, not a frequency halfway by ear.
    for (int band = 0; band < bands; ++band) parameters.push_back({"Frequency" + std::to_string(band), 20, 20000});
    for (int band = 0; band < bands; ++band) {
        // The outermost bands have a narrower bandwidth range. With 5 bands, bands 0 and 4 end at
        // 1 and bands 1 to 3 at 4, so the same normalised value means a different width: 1.0 is 1
        // on a shelf and 4 on an inner band.
        const bool isShelf = band == 0 || band == bands - 1;
        parameters.push_back({"BandWidth" + std::to_string(band), 0.0001, isShelf ? 1.0 : 4.0});
    }
    return parameters;
}

// A static inside a function is built at the first call, so the table is ready even for a caller
// that runs during static initialisation. The keys are views of string literals, which live as
// long as the program.
const std::map<std::string_view, DeviceType>& deviceTypes() {
    // A parameter's place in its list matters as well as its name: the two empty entries of
    // "DelayDevice" keep "LTapPan" at index 8. The names in the inner braces are the effect
    // parameters it bears on. There can be several, as "TrackSend" has "mix_l" and "mix_r", and
    // two parameters can share one, as "LSyncTime" and "LSyncOffset" share "beats_l". Without such
    // names an entry only records the range. `Law::curved` marks a parameter whose value does not
    // carry over in a straight line.
    static const std::map<std::string_view, DeviceType> types{
        {"GainerDevice",
         {"gain",
          "Gainer",
          {
              {"Volume", 0, 4, {"gain"}, Law::curved},
              {"Panning", 0, 1, {"balance"}},
          }}},
        {"DelayDevice",
         {"delay",
          "Delay",
          {
              {"LDelay", 1, 2000, {"time_l"}},
              {"RDelay", 1, 2000, {"time_r"}},
              {"LFeedback", 0, 1, {"feedback_l"}},
              {"RFeedback", 0, 1, {"feedback_r"}},
              {"TrackSend", 0, 127, {"mix_l", "mix_r"}, Law::curved},
              {"LineSync", 0, 1},
              {},
              {},
              {"LTapPan", 0, 1},
              {"RTapPan", 0, 1},
              {"MuteDrySignal", 0, 1},
              {"LSyncTime", 0, 255, {"beats_l"}},
              {"RSyncTime", 0, 255, {"beats_r"}},
              {"LSyncOffset", -1, 1, {"beats_l"}},
              {"RSyncOffset", -1, 1, {"beats_r"}},
          }}},
        {"MaximizerDevice",
         {"limiter",
          "Maximizer",
          {
              {"InputGain", 0, 18, {"gain"}},
              {"Threshold", -60, 0},
              {"TransientRelease", 1, 160},
              {"LongTermRelease", 60, 400, {"release"}},
              {"Ceiling", -6, 3, {"ceiling"}},
          }}},
        {"AnalogFilterDevice",
         {"autofilter",
          "Analog Filter",
          {
              {"Type", 0, 2},
              {"Cutoff", 0, 1, {"cutoff"}, Law::curved},
              {"Resonance", 0, 1, {"resonance"}},
              {"Inertia", 0x1p-14, 0x1p-7},
              {"Drive", 0, 1, {"drive"}},
          }}},
        {"DigitalFilterDevice",
         {"autofilter",
          "Digital Filter",
          {
              {"Type", 0, 3},
              {"Cutoff", 0, 1, {"cutoff"}, Law::curved},
              {"Q", 0, 1, {"resonance"}},
              {"Ripple", 0, 1},
              {"Inertia", 0x1p-14, 0x1p-7},
          }}},
        {"CompressorDevice",
         {"compressor",
          "Compressor",
          {
              {"LogThreshold", 0, 15, {"threshold"}},
              {"Ratio", 1, 16, {"ratio"}},
              {"Attack", 0.001, 10, {"attack"}},
              {"Release", 0.001, 100, {"release"}},
              {"Gain", 0, 6, {"makeup"}, Law::curved},
          }}},
        {"BusCompressorDevice",
         {"compressor",
          "Bus Compressor",
          {
              {"Threshold", -60, 0, {"threshold"}},
              {"Ratio", 0, 1, {"ratio"}, Law::curved},
              {"Attack", 0, 1, {"attack"}, Law::curved},
              {"Release", 0, 1, {"release"}, Law::curved},
              {"MakeUp", 0, 18, {"makeup"}},
              {"Knee", 0, 30, {"knee"}},
          }}},
        {"Gate2Device",
         {"gate",
          "Gate",
          {
              {"Threshold", -60, 0, {"threshold"}},
              {"Attack", 0.01, 200, {"attack"}},
              {"Hold", 0, 250, {"hold"}},
              {"Release", 5, 1500, {"release"}},
              {"Floor", 0, 1, {"reduction"}, Law::curved},
              {"SideChainHpFreq", 0, 127},
              {"SideChainLpFreq", 0, 127},
              {"Type", 0, 1},
              {"MixMode", 0, 1},
          }}},
        {"GateDevice",
         {"gate",
          "Gate",
          {
              {"Threshold", 0, 1, {"threshold"}, Law::curved},
              {"AttackInMs", 1, 200, {"attack"}},
              {"HoldInMs", 0, 250, {"hold"}},
              {"ReleaseInMs", 5, 1500, {"release"}},
              {"GatedVolume", 0, 1, {"reduction"}, Law::curved},
          }}},
        {"Reverb3Device",
         {"reverb",
          "mpReverb 2",
          {
              {"ReverbTime", 1, 99, {"decay"}},
              {"PreDelay", 0, 249, {"predelay"}},
              {"LPFilter", 10, 4999},
              {"LPGain", -18, 18},
              {"Color", 0, 1},
              {"Width", 0, 1, {"width"}},
              {"Pan", 0, 1},
              {"WetMix", 0, 1, {"wet"}},
              {"DryMix", 0, 1, {"dry"}},
          }}},
        {"ReverbDevice",
         {"reverb",
          "Reverb",
          {
              {"Send", 0, 1, {"wet"}},
              {"RoomSize", 0, 1, {"size"}},
              {"Width", 0, 1, {"width"}},
              {"Damp", 0, 1},
              {"DryMix", 0, 1, {"dry"}},
          }}},
        {"Lofi2Device",
         {"bitcrusher",
          "LofiMat",
          {
              {"Bits", 1, 16, {"bits"}},
              {"Rate", 0, 1, {"downsample"}, Law::curved},
              {"Noise", 0, 1},
              {"WetOut", 0, 1, {"mix"}, Law::curved},
              {"DryOut", 0, 1},
              {"Interpolate", 0, 1},
          }}},
        {"LofiDevice",
         {"bitcrusher",
          "LofiMat",
          {
              {"BitCrunsh", 0, 16, {"bits"}, Law::curved},
              {"Quality", 0, 1, {"downsample"}, Law::curved},
              {"Noise", 0, 100},
              {"WetOut", 0, 100},
              {"DryOut", 0, 100},
              {"Interpolate", 0, 1},
          }}},
        {"FlangerDevice",
         {"phaser",
          "Flanger",
          {
              {"Amount", -1, 1, {"mix"}},
              {"Rate", 0.000001, 1.5, {"rate"}},
              {"Amplitude", 0, 0.04, {"depth"}},
              {"FeedBack", -1, 1, {"feedback"}},
              {"Delay", 0, 100},
              {"Dephase", 0, std::numbers::pi, {"phase"}},
              {"FilterType", 0, 19},
              {"FilterFreq", 0, 127},
              {"FilterResonance", 0, 127},
          }}},
        {"PhaserDevice",
         {"phaser",
          "Phaser",
          {
              {"Ceilling", 20, 20000},
              {"Floor", 20, 20000},
              {"LFORate", 0.0099999997764826, 4, {"rate"}},
              {"Depth", 0, 8, {"depth"}},
              {"Feedback", 0, 1, {"feedback"}},
              {"Phase", 0, 6.2831802368164, {"phase"}},
              {"Stages", 1, 24},
          }}},
        {"StereoExpanderDevice",
         {"gain",
          "Stereo Expander",
          {
              {"StereoWidth", 0, 1},
              {"SurroundWidth", 0, 1},
          }}},
        {"Filter3Device",
         {"autofilter",
          "Filter",
          {
              {"Type", 0, 5},
              {"Frequency", 0, 1, {"cutoff"}, Law::curved},
              {"Q", 0, 14, {"resonance"}},
              {"Gain", -60, 0},
              {"Inertia", 0x1p-14, 0x1p-7},
          }}},
        {"ChorusDevice",
         {"chorus",
          "Chorus",
          {
              {"LfoRate", 0.0099999997764826, 10, {"rate"}},
              {"LfoDepth", 0, 1, {"depth"}},
              {"Feedback", -1, 1},
              {"Delay", 0, 1},
              {"DryWetMix", 0, 1, {"mix"}},
              {"Phase", 0, std::numbers::pi},
              {"FilterType", 0, 19},
              {"FilterFreq", 0, 127},
              {"FilterResonance", 0, 127},
          }}},
        {"Distortion2Device",
         {"drive",
          "Distortion",
          {
              {"Type", 0, 3},
              {"Drive", 0, 1, {"drive"}, Law::curved},
              {"Tone", 0, 1},
              {"WetOut", 0, 1},
              {"DryOut", 0, 1},
          }}},
        {"CabinetSimulatorDevice",
         {"drive",
          "Cabinet Simulator",
          {
              {"Cabinet", 0, 17},
              {"Routing", 0, 5},
              {"Distortion", 0, 1, {"drive"}, Law::curved},
              {"Wet", 0, 1},
              {"Dry", 0, 1},
              {"Gain0", -10, 10},
              {"Gain1", -10, 10},
              {"Gain2", -10, 10},
              {"Gain3", -10, 10},
              {"Gain4", -10, 10},
          }}},
        {"Eq5Device", {"eq", "EQ 5", eqParameters(5)}},
        {"Eq10Device", {"eq", "EQ 10", eqParameters(10)}},
        {"MixerEqDevice",
         {"eq",
          "Mixer EQ",
          {
              {"LowGain", -18, 18},
              {"MidGain", -18, 18},
              {"MidFreq", 0, 1},
              {"MidQ", 0, 1},
              {"HiGain", -18, 18},
          }}},
    };
    // Returned by reference, so that pointers into the table stay valid after the call; a copy
    // would leave `deviceType` with a pointer to a map that is gone.
    return types;
}

}  // namespace

double Parameter::native(double normalised) const { return low + std::clamp(normalised, 0.0, 1.0) * (high - low); }

// Null for a type without an entry, such as "ConvolverDevice", so the caller has to check. The
// full type name is the key, because generations of a device differ in their units: "Threshold"
// runs from -60 to 0 in "Gate2Device" but from 0 to 1 in "GateDevice". The pointer belongs to the
// table and must not be deleted.
const DeviceType* deviceType(std::string_view type) { return findValue(deviceTypes(), type); }

}  // namespace trell::RenoiseFX
