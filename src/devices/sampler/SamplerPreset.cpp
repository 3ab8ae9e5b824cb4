/*
 * Writes a sampler as an AUSampler property list and reads it back. `preset` builds the tree that
 * the Audio Unit loads, and beside it stores the sampler's fields under a key of its own. That
 * second copy is needed because the tree holds clamped, rounded and converted values, from which
 * the sampler could not be restored exactly. `sampler` rebuilds the object from the stored fields
 * and a resolver that finds the sample files. The main sample comes first and the zones follow in
 * order, in the tree and in the file references alike. The remaining functions decide which notes
 * a sampler plays, how loud and how tuned.
 */
#include "devices/sampler/SamplerPreset.h"

#include <fmt/core.h>

#include "base/Numbers.h"
#include "files/PropertyListText.h"
#include "platform/PropertyList.h"

namespace trell::SamplerPreset {
namespace {

using Dictionary = PropertyList::Dictionary;
using Array = PropertyList::Array;

// Sample k has the waveform number firstWaveform + k. auZone writes it into the zone and `preset`
// into the "Sample:" key of the file references, and the two must agree: zone 1 uses 268435458 and
// finds its file under "Sample:268435458".
constexpr int64_t firstWaveform = 268435457;
// The writer and the reader share this key. With another key, presets already written would read
// as null.
constexpr std::string_view ownKey = "tavrin-sampler";

// The modulation connections of the AUSampler's layer.
struct Connection {
    int64_t id;
    int64_t control;
    int64_t destination;
    bool inverse;
    // Each row of the table sets either a scale or a range, never both, and connectionOf leaves
    // out the key of whichever is empty.
    std::optional<double> scale;
    std::optional<std::pair<double, double>> range;
    int64_t source;
    int64_t transform;
};

// Built once, on the first call. The rows are written in this order, which is not the order of
// their IDs, so a row's position must not be taken for its ID.
const std::array<Connection, 9>& connections() {
    static const std::array<Connection, 9> table{{
        {0, 0, 816840704, false, 12800, {}, 300, 1},
        {1, 0, 1343225856, true, -96, {}, 301, 2},
        {2, 0, 1343225856, true, -96, {}, 7, 2},
        {3, 0, 1343225856, true, -96, {}, 11, 2},
        {4, 0, 1344274432, false, {}, {{-0.508, 0.508}}, 10, 1},
        {7, 241, 816840704, false, {}, {{-12800, 12800}}, 224, 1},
        {8, 0, 816840704, false, {}, {{-100, 100}}, 242, 1},
        {6, 1, 816840704, false, {}, {{-50, 50}}, 268435456, 1},
        {5, 0, 1343225856, true, -96, {}, 536870912, 1},
    }};
    return table;
}

PropertyList connectionOf(const Connection& row) {
    Dictionary entry{
        {"ID", row.id},           {"control", row.control}, {"destination", row.destination}, {"enabled", true},
        {"inverse", row.inverse}, {"source", row.source},   {"transform", row.transform}};
    if (row.scale) entry.emplace("scale", *row.scale);
    if (row.range) {
        entry.emplace("min value", row.range->first);
        entry.emplace("max value", row.range->second);
    }
    return entry;
}

// The nearest integer of a position, ties to even; 0 where it is not a number that fits.
int64_t nearestFrame(double position) {
    // Ties go to the even frame, so 2.5 becomes 2 and 3.5 becomes 4. An infinite position becomes
    // 0 and not the largest integer, because the test for finite values comes before the clamp.
    const double nearest = roundHalfEven(position);
    return std::isfinite(nearest) ? clampToInteger<int64_t>(nearest) : 0;
}

PropertyList stage(int64_t number, int64_t curve, double time) {
    return Dictionary{{"curve", curve}, {"stage", number}, {"time", time}};
}

// A gated sampler has no hold stage and sustains until the key is released. A one-shot ignores the
// sustain level: it holds, decays to 0, and takes hold + decay as its release, so that an early
// key release does not shorten the sound to nothing. A hold of 0.2 and a decay of 0.5 give a
// release of 0.7. Releases end at 60 seconds.
PropertyList envelope(const Sampler& sampler) {
    const double holdTime = sampler.gated ? 0 : sampler.hold;
    const double sustainLevel = sampler.gated ? sampler.sustain : 0;
    const double releaseTime = sampler.gated ? sampler.release : sampler.hold + sampler.decay;
    return Array{stage(0, 20, 0.0),
                 stage(1, 22, sampler.attack),
                 stage(2, 20, holdTime),
                 stage(3, 20, sampler.decay),
                 Dictionary{{"level", std::clamp(sustainLevel, 0.0, 1.0)}, {"stage", 4}},
                 stage(5, 20, std::min(releaseTime, 60.0)),
                 stage(6, 20, 0.005)};
}

Bytes globalData(double volume) {
    // The gain is kept between -90 and 12, and a volume that is not finite counts as 0. As -6, it
    // is stored as the float bits C0C00000.
    const float gain = std::isfinite(volume) ? static_cast<float>(std::max(std::min(volume, 12.0), -90.0)) : 0.0f;
    Bytes data;
    for (const uint32_t word : {0u, 0u, 4u, 900u, std::bit_cast<uint32_t>(gain), 901u, 0u, 902u, 0u, 903u, 0u}) {
        // Writes the highest byte first, whatever the byte order of the machine: 900 becomes 00 00
        // 03 84. The 11 words give 44 bytes.
        for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(word >> shift));
    }
    return data;
}

// Describes one sample to the Audio Unit. Positions in the sampler are fractions of the file and
// become frames here, so `frames` must be the length of this zone's own file.
PropertyList auZone(const Sampler& zone, int64_t index, int64_t frames, double gain) {
    const Tuning tuning = tuneSplit(zone.tune);
    Dictionary entry{{"ID", index},
                     {"enabled", true},
                     {"root key", std::clamp(zone.rootKey, 0, 127)},
                     {"waveform", firstWaveform + index},
                     {"coarse tune", tuning.coarse},
                     {"fine tune", tuning.fine},
                     {"pan", std::clamp(zone.pan, -1.0, 1.0) * 100}};
    // A zone that covers everything writes no limits; one that is narrower in any direction writes
    // all four.
    if (!fullRange(zone)) {
        entry.emplace("min key", zone.keyLo);
        entry.emplace("max key", zone.keyHi);
        entry.emplace("min vel", zone.velLo);
        entry.emplace("max vel", zone.velHi);
    }
    if (gain != 0) entry.emplace("gain", gain);

    // With 48000 frames, a start of 0.25 is frame 12000. The end is not limited from below,
    // because an end at or before the start makes the zone use the whole file: a start of 0.6 with
    // an end of 0.4 plays frames 0 to 48000.
    const int64_t first = std::clamp<int64_t>(nearestFrame(zone.start * static_cast<double>(frames)), 0, frames);
    const int64_t last = std::min(nearestFrame(zone.end * static_cast<double>(frames)), frames);
    const auto [windowStart, windowEnd] = last > first ? std::pair{first, last} : std::pair{int64_t{0}, frames};
    // The window is written only when it leaves out part of the file.
    if (windowStart != 0 || windowEnd < frames) {
        entry.emplace("sample start", windowStart);
        entry.emplace("sample end", windowEnd);
    }
    entry.emplace("loop enabled", zone.loop);
    if (zone.loop) {
        const int64_t loop = std::clamp<int64_t>(nearestFrame(zone.loopStart * static_cast<double>(frames)), 0, frames);
        // A loop start outside the window falls back to the window's start: in the window 12000 to
        // 36000, 40000 becomes 12000. The loop runs to the window's end.
        entry.emplace("loop start", loop >= windowStart && loop < windowEnd ? loop : windowStart);
        entry.emplace("loop end", windowEnd);
    }
    return entry;
}

// Keeps the zone's values as they are, without the rounding of auZone. The keys must match those
// that readZones looks up. Envelope and loop switch are missing here because they belong to the
// sampler as a whole.
PropertyList ownZone(const SampleZone& zone, const std::string& ref) {
    return Dictionary{{"file", ref},           {"root key", zone.rootKey}, {"tune", zone.tune},
                      {"start", zone.start},   {"end", zone.end},          {"loop start", zone.loopStart},
                      {"volume", zone.volume}, {"pan", zone.pan},          {"key lo", zone.keyLo},
                      {"key hi", zone.keyHi},  {"vel lo", zone.velLo},     {"vel hi", zone.velHi}};
}

// Stores what `sampler` reads back, so a key renamed or added here needs the same change there.
// Values go in unclamped, including those that the Audio Unit's tree does not express, such as
// reverse.
PropertyList settings(const Sampler& sampler, const std::string& mainRef, const std::vector<std::string>& zoneRefs) {
    Dictionary own{{"file", mainRef},
                   {"root key", sampler.rootKey},
                   {"tune", sampler.tune},
                   {"start", sampler.start},
                   {"end", sampler.end},
                   {"loop", sampler.loop},
                   {"loop start", sampler.loopStart},
                   {"reverse", sampler.reverse},
                   {"gated", sampler.gated},
                   {"attack", sampler.attack},
                   {"hold", sampler.hold},
                   {"decay", sampler.decay},
                   {"sustain", sampler.sustain},
                   {"release", sampler.release},
                   {"pan", sampler.pan},
                   {"mono", sampler.mono}};
    // Fields at their default are left out, and the reader fills in the same value: volume 0,
    // velocity amount -1 and the full key and velocity range.
    if (sampler.volume != 0) own.emplace("volume", sampler.volume);
    if (sampler.velVolume >= 0) own.emplace("vel volume", sampler.velVolume);
    if (!fullRange(sampler)) {
        own.emplace("key lo", sampler.keyLo);
        own.emplace("key hi", sampler.keyHi);
        own.emplace("vel lo", sampler.velLo);
        own.emplace("vel hi", sampler.velHi);
    }
    if (sampler.bendRange) own.emplace("bend range", *sampler.bendRange);
    if (!sampler.zones.empty()) {
        Array zones;
        // Zone i belongs to reference i. If the lists differ in length, the zones without a
        // partner are not stored.
        for (size_t i = 0; i < sampler.zones.size() && i < zoneRefs.size(); ++i) {
            zones.push_back(ownZone(*sampler.zones[i], zoneRefs[i]));
        }
        own.emplace("zones", std::move(zones));
    }
    return own;
}

// Look-ups in the own dictionary. A value of another type reads as the default.
double num(const PropertyList& own, std::string_view key, double fallback) {
    return own[key].number().value_or(fallback);
}
bool flag(const PropertyList& own, std::string_view key, bool fallback) {
    return own[key].boolean().value_or(fallback);
}
// A whole number as stored, without its fraction; what is not finite counts as missing.
int64_t whole(const PropertyList& own, std::string_view key, double fallback) {
    const double value = num(own, key, fallback);
    return clampToInteger<int64_t>(std::isfinite(value) ? std::trunc(value) : fallback);
}

struct Range {
    int keyLo, keyHi, velLo, velHi;
};
// Missing limits give the full range, which matches what `settings` leaves out. Each limit is held
// within 0 to 127 by itself and the pairs are not put in order; a range whose low key is above its
// high key matches no key in inRange.
Range rng(const PropertyList& own) {
    const auto limited = [&](std::string_view key, double fallback) {
        return static_cast<int>(std::clamp<int64_t>(whole(own, key, fallback), 0, 127));
    };
    return {limited("key lo", 0), limited("key hi", 127), limited("vel lo", 1), limited("vel hi", 127)};
}

// A template, since the sampler and its zones are separate types with the same four fields.
template <class Target>
void setRange(Target& target, const PropertyList& own) {
    const Range range = rng(own);
    target.keyLo = range.keyLo;
    target.keyHi = range.keyHi;
    target.velLo = range.velLo;
    target.velHi = range.velHi;
}

// The key is not limited to 0 to 127 here; auZone does that when it writes the Audio Unit's zone.
// A missing key reads as 60.
int rootKeyOf(const PropertyList& own) { return clampToInteger<int>(static_cast<double>(whole(own, "root key", 60))); }

void readZones(Sampler& sampler, const PropertyList& own, const Resolver& resolve, std::vector<std::string>* notes) {
    int index = 0;
    for (const PropertyList& element : own["zones"].elements()) {
        // Counts zones that are left out too, so the number in a note is the zone's place in the
        // stored list, from 1.
        ++index;
        const auto ref = element["file"].text();
        // The resolver is asked only when the zone names a sample. Both failures skip this zone
        // alone, and the zones that remain keep their order.
        const auto file = ref ? resolve(*ref) : std::nullopt;
        if (!file) {
            if (notes) {
                notes->push_back(
                    ref ? fmt::format("sampler zone {} left out: its sample '{}' cannot be found", index, *ref)
                        : fmt::format("sampler zone {} left out: it names no sample", index));
            }
            continue;
        }
        auto zone = std::make_shared<SampleZone>(*file);
        zone->rootKey = rootKeyOf(element);
        zone->tune = num(element, "tune", 0);
        zone->start = num(element, "start", 0);
        zone->end = num(element, "end", 1);
        zone->loopStart = num(element, "loop start", 0);
        zone->volume = num(element, "volume", 0);
        zone->pan = num(element, "pan", 0);
        setRange(*zone, element);
        sampler.zones.push_back(std::move(zone));
    }
}

}  // namespace

// Gives one more entry than there are zones: the sampler with its own sample, then a copy per zone
// that takes over that zone's fields. Everything else, such as the envelope, stays the sampler's.
// `preset` relies on this order.
std::vector<SamplerPtr> zoneCopies(const Sampler& sampler) {
    if (sampler.zones.empty()) return {};
    std::vector<SamplerPtr> list{sampler.copyOne()};
    for (const SampleZonePtr& zone : sampler.zones) {
        SamplerPtr single = sampler.copyOne();
        single->takeZone(*zone);
        list.push_back(std::move(single));
    }
    return list;
}

Bytes preset(const Sampler& sampler, const SampleEntry& main, std::string_view name,
             const std::vector<SampleEntry>& zoneFiles) {
    std::vector<SampleEntry> samples{main};
    samples.insert(samples.end(), zoneFiles.begin(), zoneFiles.end());
    const std::vector<SamplerPtr> copies = zoneCopies(sampler);
    // These pointers do not own anything. Without zones the list points to the sampler itself,
    // otherwise into `copies`, which has to live as long as the list is used.
    std::vector<const Sampler*> zones{&sampler};
    if (!copies.empty()) zones.clear();
    for (const SamplerPtr& copy : copies) zones.push_back(copy.get());

    Array auZones;
    // Entry k of both lists describes the same sample, with the main one at 0. The loop ends with
    // the shorter list.
    for (size_t k = 0; k < zones.size() && k < samples.size(); ++k) {
        // The sampler's volume is already the gain of the whole preset, so a zone gets just the
        // difference: -3 in a sampler at -6 writes 3. Rounding to a millionth removes
        // floating-point residue, so that equal volumes give exactly 0 and auZone writes no gain.
        const double gain = k == 0 ? 0 : roundHalfEven((zones[k]->volume - sampler.volume) * 1e6) / 1e6;
        auZones.push_back(auZone(*zones[k], static_cast<int64_t>(k), samples[k].frames, gain));
    }
    Dictionary references;
    for (size_t k = 0; k < samples.size(); ++k) {
        // The Audio Unit gets the plain path here, while the sampler's own fields carry the
        // reference text where there is one.
        references.emplace(fmt::format("Sample:{}", firstWaveform + static_cast<int64_t>(k)), samples[k].path);
    }
    Array ownConnections;
    for (const Connection& row : connections()) ownConnections.push_back(connectionOf(row));

    const Dictionary layer{
        {"Amplifier", Dictionary{{"ID", 0}, {"enabled", true}}},
        {"Connections", std::move(ownConnections)},
        {"Envelopes", Array{Dictionary{{"ID", 0}, {"Stages", envelope(sampler)}, {"enabled", true}}}},
        {"Filters", Dictionary{{"ID", 0}, {"cutoff", 20000.0}, {"enabled", false}, {"resonance", -3.0}}},
        {"ID", 0},
        {"LFOs", Array{Dictionary{{"ID", 0}, {"enabled", true}}}},
        {"Oscillator", Dictionary{{"ID", 0}, {"enabled", true}}},
        {"Zones", std::move(auZones)},
    };
    std::vector<std::string> zoneRefs;
    for (const SampleEntry& entry : zoneFiles) zoneRefs.push_back(entry.ref.value_or(entry.path));

    // An empty name is replaced by a placeholder, with different words for the instrument and the
    // preset. A mono sampler is limited to one voice, so that a new note ends the one before.
    const Dictionary top{
        {"AU version", 1.0},
        {"Instrument",
         Dictionary{{"Layers", Array{layer}}, {"name", name.empty() ? "Default Instrument" : std::string(name)}}},
        {"coarse tune", 0},
        {"data", globalData(sampler.volume)},
        {"file-references", std::move(references)},
        {"fine tune", 0.0},
        {"gain", sampler.volume},
        {"manufacturer", 1634758764},
        {"name", name.empty() ? "Untitled" : std::string(name)},
        {"output", 0},
        {"pan", 0.0},
        {"subtype", 1935764848},
        {std::string(ownKey), settings(sampler, main.ref.value_or(main.path), zoneRefs)},
        {"type", 1635085685},
        {"version", 0},
        {"voice count", sampler.mono ? 1 : 64},
    };
    return toBytes(PropertyListText::document(top));
}

// The main sample is required: without a readable dictionary, a file text or a resolved file the
// result is null. Lost zones only shorten the list of zones.
SamplerPtr sampler(ByteView bytes, const Resolver& resolve, std::vector<std::string>* notes) {
    const auto top = PropertyList::parse(bytes);
    if (!top || !top->isDictionary()) return nullptr;
    const PropertyList& own = (*top)[ownKey];
    if (!own.isDictionary()) return nullptr;
    const auto ref = own["file"].text();
    if (!ref) return nullptr;
    const auto file = resolve(*ref);
    if (!file) return nullptr;

    auto result = std::make_shared<Sampler>(*file);
    Sampler& s = *result;
    s.rootKey = rootKeyOf(own);
    // The defaults for missing values describe the sample played plainly: its whole length,
    // untuned, at full sustain while the key is held.
    s.tune = num(own, "tune", 0);
    s.start = num(own, "start", 0);
    s.end = num(own, "end", 1);
    s.loop = flag(own, "loop", false);
    s.loopStart = num(own, "loop start", 0);
    s.reverse = flag(own, "reverse", false);
    s.gated = flag(own, "gated", true);
    s.attack = num(own, "attack", 0);
    s.hold = num(own, "hold", 0);
    s.decay = num(own, "decay", 0);
    s.sustain = num(own, "sustain", 1);
    s.release = num(own, "release", 0);
    s.pan = num(own, "pan", 0);
    s.mono = flag(own, "mono", false);
    s.volume = num(own, "volume", 0);
    // A negative amount means that none was set, and velGain then uses its squared curve. Zero
    // would mean something else: all velocities equally loud.
    s.velVolume = num(own, "vel volume", -1);
    // Presence is tested by itself, because no bend range and a bend range of 0 are different
    // settings. A stored 60 becomes 48.
    if (own.members().contains("bend range")) {
        s.bendRange = static_cast<int>(std::clamp<int64_t>(whole(own, "bend range", 0), 0, 48));
    }
    setRange(s, own);
    readZones(s, own, resolve, notes);
    return result;
}

// Without zones the list holds the very same object, so a change made through it reaches the
// caller's sampler. With zones it holds copies.
std::vector<SamplerPtr> zoneList(const SamplerPtr& sampler) {
    if (sampler->zones.empty()) return {sampler};
    return zoneCopies(*sampler);
}

// Velocities count from 1, so a lower limit of 0 is as full as one of 1.
bool fullRange(const Sampler& sampler) {
    return sampler.keyLo <= 0 && sampler.keyHi >= 127 && sampler.velLo <= 1 && sampler.velHi >= 127;
}

bool inRange(const Sampler& sampler, int key, int velocity) {
    if (key < sampler.keyLo || key > sampler.keyHi) return false;
    // The velocity is clamped but the key is not: velocity 0 is treated as 1, while key 130 fails
    // against an upper limit of 127.
    const int clamped = std::clamp(velocity, 1, 127);
    return sampler.velLo <= clamped && clamped <= sampler.velHi;
}

// Tries three curves in turn: linear, squared, then an amount in decibels. Velocity 64 gives about
// 0.504 on the linear curve and 0.254 on the squared one. The linear flag wins over an amount that
// is also set.
double velGain(const Sampler& sampler, int velocity) {
    const double share = std::clamp(velocity, 1, 127) / 127.0;
    if (sampler.velLinear) return share;
    // Written as a negation so that an amount that is not a number takes the squared curve too.
    if (!(sampler.velVolume >= 0)) return share * share;
    const double amount = std::min(sampler.velVolume, 1.0);
    // Each step below 127 costs 0.4 dB at full amount: velocity 64 is 63 steps down, which is
    // -25.2 dB, or -12.6 dB at an amount of 0.5.
    return gainFromDB(amount * 0.4 * (std::clamp(velocity, 1, 127) - 127));
}

// Splits to the nearest semitone, so the cents stay between -50 and 50: 3.27 gives 3 and 27, and
// 2.7 gives 3 and -30. Ties go to the even semitone: 1.5 gives 2 and -50, 2.5 gives 2 and 50.
Tuning tuneSplit(double semitones) {
    const double coarse = roundHalfEven(semitones);
    const double fine = roundHalfEven((semitones - coarse) * 100 * 100) / 100;
    // An infinite tuning makes the difference above not a number, so both parts are tested and
    // each falls back to 0.
    return {clampToInteger<int>(std::isfinite(coarse) ? coarse : 0), std::isfinite(fine) ? fine : 0};
}

}  // namespace trell::SamplerPreset
