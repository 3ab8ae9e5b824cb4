// The numbered parameters of Logic's samplers, and the number and byte fields that their files share.
#include <cmath>

#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/Exs.h"

namespace trell::Exs {
namespace {

constexpr int envelopeTop = 127;
constexpr double longestEnvelope = 10;  // seconds, at 127

// Clamping happens while the value still has 64 bits, so the narrowing to int can't wrap.
int limited(int64_t value, int low, int high) { return static_cast<int>(std::clamp<int64_t>(value, low, high)); }

int64_t valueOr(const Params& params, int64_t id, int64_t fallback) {
    const auto found = params.find(id);
    return found == params.end() ? fallback : found->second;
}

}  // namespace

int64_t wholeNumber(double value) {
    if (!std::isfinite(value)) return 0;
    return clampToInteger<int64_t>(roundHalfEven(value));
}

// The cents are measured from the nearest semitone, not the one below, so they stay within -50 to
// 50: 1.75 gives 2 and -25. An exact half goes to the even semitone, so 2.5 gives 2 and 50, but
// 1.5 gives 2 and -50.
Tuning tuneSplit(double semitones) {
    const int64_t coarse = wholeNumber(semitones);
    return {coarse, wholeNumber((semitones - static_cast<double>(coarse)) * 100)};
}

// `frames` must not be negative, as it is the upper bound of the clamp. Half of 44101 frames is
// 22050.5, which rounds to the even 22050.
int64_t framesOf(double fraction, int64_t frames) {
    return std::clamp<int64_t>(wholeNumber(fraction * static_cast<double>(frames)), 0, frames);
}

Bytes name(std::string_view text, int64_t width) {
    ByteWriter field;
    // The text gets one byte less than the width, which leaves room for the terminating zero: a
    // width of 64 holds at most 63 bytes of text.
    field.putPadded(prefixUTF8(text, static_cast<size_t>(std::max<int64_t>(width - 1, 0))), width);
    return field.take();
}

// The fourth root undoes the fourth power in readParams, so the two must change together. It gives
// short times most of the steps: 0.625 s is a share of 0.0625, whose root 0.5 gives 63.5 and so
// 64, which reads back as about 0.645 s.
int envValue(double seconds) {
    const double share = seconds < longestEnvelope ? std::max(seconds, 0.0) / longestEnvelope : 1;
    return limited(wholeNumber(envelopeTop * std::pow(share, 0.25)), 0, envelopeTop);
}

int writtenVolume(const Sampler& sampler) {
    if (!std::isfinite(sampler.volume)) return 0;
    if (sampler.volume >= mostVolume) return mostVolume;
    return static_cast<int>(wholeNumber(std::max(sampler.volume, double{leastVolume})));
}

// Holds what writtenVolume cuts off above +6, so the two add up to the sampler's level: 10 dB is
// written as 6 here and 4 in the zone. At or below +6 the boost is 0 and the master volume carries
// everything.
int zoneBoost(const Sampler& sampler) {
    if (!std::isfinite(sampler.volume) || sampler.volume <= mostVolume) return 0;
    return limited(wholeNumber(sampler.volume - mostVolume), 0, mostZoneBoost);
}

Params envelopeParams(const Sampler& sampler) {
    // An ungated sampler is written with no sustain, which is also what readParams gives a
    // one-shot.
    const double sustain = sampler.gated ? std::clamp(sampler.sustain, 0.0, 1.0) : 0;
    Params params{
        {7, writtenVolume(sampler)},    {5, sampler.mono ? 1 : 16},
        {82, envValue(sampler.attack)}, {83, envValue(sampler.attack)},
        {84, envValue(sampler.decay)},  {81, limited(wholeNumber(std::sqrt(sustain) * envelopeTop), 0, envelopeTop)},
        {85, envValue(sampler.release)}};
    // Without a bend range identifier 3 stays out of the set, and merged() then keeps the default
    // of 2.
    if (sampler.bendRange) params[3] = std::clamp(*sampler.bendRange, 0, 12);
    // readParams honours the hold time in 56 only when 363 is 3 or 5, so the two are written
    // together. Otherwise 363 keeps its default 2 and the hold reads as 0.
    if (!sampler.gated && envValue(sampler.hold) >= 1) {
        params[363] = 3;
        params[56] = envValue(sampler.hold);
    }
    return params;
}

// `own` is a copy because each identifier found in the defaults is erased from it; what remains is
// appended in the map's ascending order. Defaults {7, -6}, {3, 2} with own {3, 12}, {56, 40} give
// {7, -6}, {3, 12}, {56, 40}.
ParamList merged(const ParamList& defaults, Params own) {
    ParamList list;
    list.reserve(defaults.size() + own.size());
    for (const auto& [id, value] : defaults) {
        const auto found = own.find(id);
        if (found == own.end()) {
            list.emplace_back(id, value);
        } else {
            list.emplace_back(id, found->second);
            own.erase(found);
        }
    }
    list.insert(list.end(), own.begin(), own.end());
    return list;
}

ParamList params(const Sampler& sampler) { return merged(defaultParams(), envelopeParams(sampler)); }

void readParams(Sampler& sampler, const Params& params, bool oneShot, double zoneVolume) {
    const auto time = [&](int64_t id) {
        const double level = static_cast<double>(std::clamp<int64_t>(valueOr(params, id, 0), 0, envelopeTop));
        return longestEnvelope * std::pow(level / envelopeTop, 4);
    };
    // Without any parameters the stage times are 0 and the zone's volume stands alone. The bend
    // range is left as the caller set it.
    if (params.empty()) {
        sampler.attack = sampler.decay = sampler.hold = sampler.release = 0;
        sampler.mono = false;
        sampler.volume = zoneVolume;
        sampler.sustain = oneShot ? 0 : 1;
        return;
    }
    sampler.attack = time(82);
    sampler.decay = time(84);
    sampler.release = time(85);
    const int64_t holdMode = valueOr(params, 363, 2);
    sampler.hold = oneShot && (holdMode == 3 || holdMode == 5) ? time(56) : 0;
    // A missing sustain counts as full. The cap at 1 covers stored values above 127.
    const double sustain = static_cast<double>(valueOr(params, 81, envelopeTop)) / envelopeTop;
    sampler.sustain = oneShot ? 0 : std::min(sustain * sustain, 1.0);
    sampler.mono = valueOr(params, 5, 0) == 1;
    // Joins the parts that writtenVolume and zoneBoost split: master 6 and zone 4 give 10 dB
    // again.
    sampler.volume = zoneVolume + static_cast<double>(valueOr(params, 7, 0));
    // Upward pitch-bend range in semitones; every stored set holds it, the default 2 included.
    if (const auto range = params.find(3); range != params.end())
        sampler.bendRange = static_cast<int>(std::clamp<int64_t>(range->second, 0, 48));
}

// The order counts, since merged() keeps it in the written list. The -6 for identifier 7 never
// reaches params(), because envelopeParams sets 7 itself.
const ParamList& defaultParams() {
    static const ParamList list{
        {7, -6},     {8, 0},    {3, 2},     {4, -1},    {5, 16},     {20, 0},   {72, 0},     {73, 0},     {243, 0},
        {30, 1000},  {29, 0},   {75, 100},  {46, 0},    {90, -60},   {89, 0},   {60, 0},     {61, 98},    {62, 0},
        {64, 0},     {63, 34},  {76, 0},    {77, 0},    {78, 0},     {79, 0},   {80, 0},     {92, 0},     {91, 0},
        {82, 0},     {83, 0},   {84, 0},    {81, 127},  {85, 0},     {95, 0},   {98, 0},     {97, 0},     {165, 1},
        {167, 98},   {166, -1}, {172, 64},  {173, 2},   {174, -3},   {175, -1}, {176, 1000}, {177, 1000}, {179, 6},
        {180, -12},  {181, 1},  {182, 0},   {183, 343}, {185, 0},    {186, -1}, {187, -1},   {188, 0},    {189, 0},
        {191, 0},    {192, -1}, {193, -1},  {194, 0},   {195, 0},    {197, 0},  {198, -1},   {199, -1},   {200, 0},
        {201, 0},    {203, 0},  {204, -1},  {205, -1},  {206, 0},    {207, 0},  {209, 0},    {210, -1},   {211, -1},
        {212, 0},    {213, 0},  {215, 0},   {216, -1},  {217, -1},   {218, 0},  {219, 0},    {221, 0},    {222, -1},
        {223, -1},   {224, 0},  {225, 0},   {227, 0},   {228, -1},   {229, -1}, {230, 0},    {231, 0},    {378, 0},
        {375, 1000}, {376, 0},  {377, 100}, {389, 3},   {390, 3},    {363, 2},  {500, 0},    {362, 2},    {501, 0},
        {353, 2},    {354, 0},  {355, 0},   {357, 0},   {358, 0},    {359, 0},  {502, 0},    {503, 2},    {505, 0},
        {506, 0},    {509, 0},  {511, 0},   {512, 0},   {515, 0},    {516, 2},  {518, 0},    {519, 0},    {522, 0},
        {524, 0},    {525, 0},  {528, 0},   {335, 0},   {334, 0},    {336, 0},  {337, 0},    {341, 0},    {340, 0},
        {343, 0},    {344, 0},  {347, 0},   {349, 0},   {492, 0},    {491, 98}, {493, 0},    {496, 0},    {498, 0},
        {535, 1},    {282, 48}, {387, -10}, {388, 1},   {254, 1000},
    };
    return list;
}

}  // namespace trell::Exs
