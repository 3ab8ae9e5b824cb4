/*
 * Ties the parameters of Live devices to neutral keys, each row with a taper and the switch states
 * under which it counts. `liveEntries` hands out the rows of one class. `liveEntry` walks them in
 * order and returns the first whose path matches and whose conditions agree with the device that
 * the reader describes. The writer and the reader in LiveLanes.cpp both pick from these rows, so a
 * changed row alters both directions. The table is constant, so the spans and pointers handed out
 * stay valid until the program ends.
 */
#include "devices/stock/automation/LiveLaneTable.h"

#include <map>

#include "base/Collections.h"

namespace trell::StockAuto {
namespace {

constexpr bool on = true;
constexpr bool off = false;

// Both columns rise from row to row, and a new row has to keep that order. The last two rows lie
// on second = first / 35 (-17.6 / 35 is about -0.50286, and 35 / 35 is 1), so no rows are needed
// between them. Below -17.6 the curve leaves that line: -50 / 35 would be -1.43, not -0.92194.
constexpr Taper::Row utilityGainRows[] = {
    {-50.0, -0.92194}, {-48.1, -0.91299}, {-46.6, -0.9052},  {-45.3, -0.89789}, {-44.2, -0.89127}, {-43.2, -0.88487},
    {-42.3, -0.8788},  {-41.5, -0.87313}, {-40.7, -0.86719}, {-38.9, -0.85281}, {-37.4, -0.83963}, {-36.1, -0.82727},
    {-34.9, -0.81501}, {-33.9, -0.80413}, {-33.1, -0.79497}, {-32.2, -0.78414}, {-31.5, -0.77534}, {-29.6, -0.74957},
    {-28.1, -0.72716}, {-26.8, -0.70612}, {-25.7, -0.68705}, {-24.7, -0.66865}, {-23.8, -0.65116}, {-23.0, -0.63484},
    {-22.2, -0.61776}, {-20.4, -0.57636}, {-18.9, -0.53844}, {-17.6, -0.50285}, {35.0, 1.0}};

// An empty optional, not a taper of its own kind. `liveLane` and `envelopeOf` test for it and hand
// such lanes to `mappedLane`, without fitting points to a bend.
constexpr std::optional<Taper> linear;
constexpr Taper logarithmic{Taper::Kind::log};
constexpr Taper fader{Taper::Kind::vol};
constexpr Taper utilityGain{.kind = Taper::Kind::tab, .tab = utilityGainRows};
// The exponent may be negative, as for the compressor's ratio with -1, and so may the offset, as
// for the limiter's ceiling with -24.
constexpr Taper power(double exponent, double offset = 0) { return {Taper::Kind::pow, exponent, offset}; }
constexpr Taper exponential(double rate) { return {Taper::Kind::exp, rate}; }

// Row order counts where a path appears twice. Delay's `DelayLine_TimeL` carries `time_l` with
// Link off, and both times with Link on; a lookup without a reader takes the first of the two.
// With `DelayLine_SyncL` on, neither row applies, and a lookup with a reader finds nothing. The
// first key in a row is the one written without a note, so swapping `time_l` and `time_r` would
// attach the note to the wrong lane.
const std::map<std::string_view, std::vector<LiveLane>> table = {
    {"AutoFilter2",
     {{"Filter_Frequency", {"cutoff"}, logarithmic},
      {"Filter_Resonance", {"resonance"}, linear},
      {"Lfo_Amount", {"lfo_amount"}, power(0.5)},
      {"Lfo_Frequency", {"lfo_rate"}, logarithmic, {{"Lfo_TimeMode", off}}},
      {"Envelope_Amount", {"env_amount"}, linear},
      {"Envelope_Attack", {"env_attack"}, power(0.3003)},
      {"Envelope_Release", {"env_release"}, power(0.3003)},
      {"Filter_Drive", {"drive"}, linear},
      {"Output", {"output"}, linear},
      {"DryWet", {"mix"}, linear}}},
    {"AutoPan2",
     {{"Modulation_Amount", {"depth"}, linear},
      {"Modulation_Frequency", {"rate"}, logarithmic, {{"Modulation_TimeMode", off}}}}},
    {"Chorus2",
     {{"Rate", {"rate"}, power(0.3, 0.1)},
      {"Amount", {"depth"}, linear},
      {"DryWet", {"mix"}, linear},
      {"Width", {"width"}, linear},
      {"OutputGain", {"level"}, power(0.5)}}},
    {"Compressor2",
     {{"Threshold", {"threshold"}, fader},
      {"Ratio", {"ratio"}, power(-1)},
      {"Attack", {"attack"}, logarithmic},
      {"Release", {"release"}, power(1.0 / 3)},
      {"Gain", {"makeup"}, linear},
      {"Knee", {"knee"}, linear},
      {"DryWet", {"mix"}, linear}}},
    {"Delay",
     {{"DryWet", {"mix_l", "mix_r"}, linear},
      {"Feedback", {"feedback_l", "feedback_r"}, linear, {{"DelayLine_PingPong", off}}},
      {"DelayLine_TimeL", {"time_l"}, power(0.2, 0.001), {{"DelayLine_SyncL", off}, {"DelayLine_Link", off}}},
      {"DelayLine_TimeL",
       {"time_l", "time_r"},
       power(0.2, 0.001),
       {{"DelayLine_SyncL", off}, {"DelayLine_Link", on}},
       "approximated: the right delay time lane written as Live's TimeL (Link on: both sides follow it)"},
      {"DelayLine_TimeR", {"time_r"}, power(0.2, 0.001), {{"DelayLine_SyncR", off}, {"DelayLine_Link", off}}}}},
    {"Echo",
     {{"DryWet", {"mix_l", "mix_r"}, linear},
      {"Feedback", {"feedback_l", "feedback_r"}, linear, {{"ChannelMode", off}}},
      {"Delay_TimeL", {"time_l"}, power(0.3003, 0.001), {{"Delay_SyncL", off}, {"Delay_TimeLink", off}}},
      {"Delay_TimeL",
       {"time_l", "time_r"},
       power(0.3003, 0.001),
       {{"Delay_SyncL", off}, {"Delay_TimeLink", on}},
       "approximated: the right delay time lane written as Echo's left time (Link on: both sides follow it)"},
      {"Delay_TimeR", {"time_r"}, power(0.3003, 0.001), {{"Delay_SyncR", off}, {"Delay_TimeLink", off}}},
      {"Filter_HighPassFrequency", {"low_cut"}, logarithmic, {{"Filter_On", on}}},
      {"Filter_LowPassFrequency", {"high_cut"}, logarithmic, {{"Filter_On", on}}}}},
    {"Gate",
     {{"Threshold", {"threshold"}, fader},
      {"Return", {"hysteresis"}, linear},
      {"Gain", {"reduction"}, linear},
      {"Attack", {"attack"}, linear},
      {"Hold", {"hold"}, logarithmic},
      {"Release", {"release"}, logarithmic}}},
    {"GlueCompressor",
     {{"Threshold", {"threshold"}, linear},
      {"Makeup", {"makeup"}, linear},
      {"DryWet", {"mix"}, linear},
      {"Range", {"range"}, exponential(0.06857143)}}},
    {"Limiter",
     {{"Gain", {"gain"}, linear},
      {"Ceiling", {"ceiling"}, power(2.409638, -24)},
      {"Release", {"release"}, logarithmic}}},
    {"Overdrive", {{"Drive", {"drive"}, linear}, {"Tone", {"tone"}, linear}, {"DryWet", {"mix"}, linear}}},
    {"PhaserNew",
     {{"Modulation_Frequency", {"rate"}, logarithmic, {{"Modulation_Sync", off}}},
      {"Feedback", {"feedback"}, linear},
      {"Modulation_Amount", {"depth"}, linear}}},
    {"Redux2", {{"DryWet", {"mix"}, linear}}},
    {"Reverb",
     {{"PreDelay", {"predelay"}, logarithmic},
      {"DecayTime", {"decay"}, logarithmic},
      {"RoomSize", {"size"}, logarithmic},
      {"StereoSeparation", {"width"}, linear},
      {"ShelfHiFreq", {"damp_hi_freq"}, logarithmic},
      {"ShelfLoFreq", {"damp_lo_freq"}, logarithmic},
      {"SizeModFreq", {"mod_rate"}, logarithmic}}},
    {"Saturator", {{"PreDrive", {"drive"}, linear}, {"PostDrive", {"output"}, linear}, {"DryWet", {"mix"}, linear}}},
    {"StereoGain", {{"Gain", {"gain"}, utilityGain}, {"Balance", {"balance"}, linear}}},
};

}  // namespace

// A row without conditions applies in each mode, since `all_of` is true for an empty list. Switch
// values are numbers, split at 0.5: 0 is off, while 1 and 2 both count as on.
bool LiveLane::appliesTo(const ParameterReader& read) const {
    return std::ranges::all_of(cond, [&](const Condition& wanted) {
        const std::optional<double> value = read(wanted.path);
        return !value || (*value >= 0.5) == wanted.on;
    });
}

std::span<const LiveLane> liveEntries(std::string_view deviceClass) {
    const auto* entries = findValue(table, deviceClass);
    return entries ? std::span(*entries) : std::span<const LiveLane>();
}

// The empty reader has to be tested before `appliesTo`, which calls it. A null result with a
// reader can mean either that the path has no row or that its rows belong to other modes.
const LiveLane* liveEntry(std::string_view deviceClass, std::string_view path, const ParameterReader& read) {
    for (const LiveLane& entry : liveEntries(deviceClass)) {
        if (entry.path == path && (!read || entry.appliesTo(read))) return &entry;
    }
    return nullptr;
}

}  // namespace trell::StockAuto
