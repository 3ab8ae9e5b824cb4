/*
 * Finishes the song once its tracks and devices exist, by editing the template's nodes in place.
 * The rack column and channel plan come first, then the root folder's count, then the tempo lane,
 * whose starting tempo feeds the length in milliseconds. Tempo, meter and length are then stored
 * in the transport, the song info and the text properties, and these copies have to agree. A
 * required node that is absent stops the write as a damaged template.
 */
#include "formats/reason/write/Song.h"

#include <fmt/format.h>

#include <set>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Numbers.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/SongParts.h"
#include "model/TempoMap.h"

namespace trell::ReasonWriter {

// One entry goes in per lost item, so repeats act as a count: three markers and two signatures
// give three "marker" entries and one "time signature change". The meter loop starts at 1 because
// the first signature is kept.
void loseTimeline(const Project& song, std::vector<std::string>& lost) {
    for (size_t i = 0; i < song.markers.size(); ++i) lost.push_back("marker");
    for (size_t i = 1; i < song.meter.size(); ++i) lost.push_back("time signature change");
}

void SongSettings::write(int64_t sequencerTracks, const std::vector<int64_t>& returnDevices) {
    writeRack(returnDevices);
    writePlan();
    if (doc_.rootFolder) {
        // Leaves among the track list's children are not tracks, so they stay out of the folder's
        // count.
        doc_.rootFolder->raw =
            tfdc("Root", std::ranges::count_if(kidsOf(doc_.trackList), [](const NodePtr& n) { return !n->isLeaf(); }),
                 true, std::nullopt);
    }
    // The result is above 0, with 120 as the fallback; the division by the tempo in
    // lengthInSeconds relies on that.
    const double tempo = writeTempo();
    const MeterPoint meter = song_.meter.empty() ? MeterPoint{0, 4, 4} : song_.meter.front();
    const int64_t milliTempo = clampToInteger<int64_t>(roundHalfEven(tempo * tempoScale));
    const int64_t milliseconds = clampToInteger<int64_t>(roundHalfEven(lengthInSeconds(tempo) * 1000));
    const NodePtr transport = need(doc_.sequencer, "TRDC", templateDamaged);
    // The stores below go to fixed offsets, so a shorter leaf has to be refused before the first
    // of them.
    if (std::ssize(transport->raw) < TransportLayout::size) throw templateIsDamaged();
    storeBytes(transport->raw, TransportLayout::tracks, u32Bytes(sequencerTracks));
    storeBytes(transport->raw, TransportLayout::ticks, u32Bytes(plan_.songTicks));
    storeBytes(transport->raw, TransportLayout::tempo, u32Bytes(milliTempo));
    transport->raw[TransportLayout::numerator] = static_cast<uint8_t>(meter.num & 0xFF);
    transport->raw[TransportLayout::denominator] = static_cast<uint8_t>(meter.den & 0xFF);
    if (const NodePtr arrangement = doc_.sequencer->child("SACT");
        arrangement && arrangement->kids && !arrangement->kids->empty()) {
        // The length takes bytes 6 to 9, hence the ten bytes asked for. Unlike the transport, this
        // block may be absent; the write then goes on without it.
        if (const NodePtr settings = arrangement->kids->front()->child("SADC");
            settings && settings->raw.size() >= 10) {
            storeBytes(settings->raw, 6, u32Bytes(plan_.songTicks));
        }
    }
    const NodePtr info = need(doc_.song, "SNGI", templateDamaged);
    if (std::ssize(info->raw) < SongSettingsLayout::size) throw templateIsDamaged();
    storeBytes(info->raw, SongSettingsLayout::milliseconds, u32Bytes(milliseconds));
    storeBytes(info->raw, SongSettingsLayout::tempo, u32Bytes(milliTempo));
    storeBytes(info->raw, SongSettingsLayout::ticks, u32Bytes(plan_.songTicks));
    info->raw[SongSettingsLayout::numerator] = static_cast<uint8_t>(meter.num & 0xFF);
    info->raw[SongSettingsLayout::denominator] = static_cast<uint8_t>(meter.den & 0xFF);
    const NodePtr wwwi = need(doc_.top.front(), "WWWI", templateDamaged);
    const std::string signature = fmt::format("{}/{}", meter.num, meter.den);
    wwwiSet(*wwwi, "SONGTEMPO", std::to_string(milliTempo));
    wwwiSet(*wwwi, "SONGSIGNATURE", signature);
    wwwiSet(*wwwi, "SONGTIMESIGNATURES", signature);
    wwwiSet(*wwwi, "SONGLENGTHPPQ", std::to_string(plan_.songTicks));
    wwwiSet(*wwwi, "SONGLENGTHMS", std::to_string(milliseconds));
    add45IL(*doc_.song, rack_.effectKinds, seeds_);
}

double SongSettings::lengthInSeconds(double tempo) const {
    const double beats = static_cast<double>(plan_.songTicks) / (ticksPerBar / 4);
    // With fewer than two points, or with one at 0 bpm or below, the whole length is taken at one
    // tempo: 8 beats at 120 bpm give 8 * 60 / 120 = 4 seconds.
    const bool changes = song_.tempo.size() >= 2 &&
                         std::ranges::all_of(song_.tempo, [](const TempoPoint& point) { return point.bpm > 0; });
    return changes ? TempoMap(song_.tempo).b2s(beats) : beats * 60 / tempo;
}

void SongSettings::writeRack(const std::vector<int64_t>& returnDevices) {
    const NodePtr rack = need(doc_.song, "RACK", templateDamaged);
    const ByteReader in(rack->raw, std::endian::big);
    const std::optional<uint32_t> count = in.tryAt<uint32_t>(5);
    if (!count) throw templateIsDamaged();
    std::vector<std::vector<int64_t>> columns;
    // After a 5-byte head and the count, a column is a size followed by that many ids, all of 32
    // bits. Columns of 3 and 2 ids take 16 and 12 bytes, so `at` ends at 9 + 28 = 37, where the
    // tail that is kept begins.
    int64_t at = 9;
    for (uint32_t i = 0; i < *count; ++i) {
        const std::optional<uint32_t> size = in.tryAt<uint32_t>(at);
        if (!size || !in.has(at + 4, 4 * int64_t{*size})) throw templateIsDamaged();
        std::vector<int64_t> column;
        for (uint32_t j = 0; j < *size; ++j) column.push_back(in.at<uint32_t>(at + 4 + 4 * j));
        // Moves on before the prototype check, so that a dropped column is still stepped over.
        at += 4 + 4 * int64_t{*size};
        if (std::ranges::any_of(column, isPrototype)) continue;
        if (!plan_.returnTracks.empty()) {
            const auto first = std::ranges::find(column, masterDevice);
            if (first != column.end()) {
                std::erase_if(column, [](int64_t id) { return id == 3 || id == 4; });
                // Erasing shifts the ids and invalidates the earlier iterator, so the master is
                // looked up again. With returns 20 and 21, a column of master, 3, 4, 7 becomes
                // master, 20, 21, 7.
                const auto master = std::ranges::find(column, masterDevice);
                column.insert(master + 1, returnDevices.begin(), returnDevices.end());
            }
        }
        columns.push_back(std::move(column));
    }
    append(columns, rack_.columns);
    // Reason's songs hold their rack in one column, which names only devices the song has: the template's returns
    // that the song lacks are gone.
    std::set<int64_t> present;
    for (const NodePtr& device : kidsOf(doc_.devices)) present.insert(descID(*device));
    std::vector<int64_t> column;
    for (const std::vector<int64_t>& group : columns) {
        for (const int64_t id : group) {
            if (present.contains(id)) column.push_back(id);
        }
    }
    Bytes raw(rack->raw.begin(), rack->raw.begin() + 5);
    append(raw, u32Bytes(column.empty() ? 0 : 1));
    if (!column.empty()) {
        append(raw, u32Bytes(std::ssize(column)));
        for (const int64_t id : column) append(raw, u32Bytes(id));
    }
    // The old leaf must stay untouched up to here, since `at` is an offset into it.
    raw.insert(raw.end(), rack->raw.begin() + at, rack->raw.end());
    rack->raw = std::move(raw);
}

void SongSettings::writePlan() {
    const NodePtr plan = need(doc_.song, "PLAN", templateDamaged);
    // A song without mixer channels has no plan node at all, and its routing leaf shrinks to its
    // first five bytes and four 0xFF bytes.
    if (rack_.channels.empty()) {
        std::erase(kidsOf(doc_.song), plan);
        const NodePtr routing = need(doc_.song, "MRBC", templateDamaged);
        routing->raw.resize(std::min<size_t>(routing->raw.size(), 5));
        routing->raw.resize(5, 0);
        append(routing->raw, Bytes(4, 0xFF));
        return;
    }
    plan->raw.resize(std::min<size_t>(plan->raw.size(), 5));
    plan->raw.resize(5, 0);
    append(plan->raw, u32Bytes(std::ssize(rack_.channels)));
    for (const int64_t id : rack_.channels) append(plan->raw, u32Bytes(id));
}

double SongSettings::writeTempo() {
    std::set<int64_t> distinct;
    for (const TempoPoint& point : song_.tempo)
        distinct.insert(clampToInteger<int64_t>(roundHalfEven(point.bpm * tempoScale)));
    // Tempos are compared after rounding to the stored unit, so points that differ by less than
    // it, or repeat one tempo, make no lane.
    if (distinct.size() >= 2) {
        NodePtr transportTrack;
        for (const NodePtr& track : kidsOf(doc_.trackList)) {
            if (!transportTrack && trackDevice(*track) == 0) transportTrack = track;
        }
        if (!transportTrack) throw templateIsDamaged();
        PastLastTick past;
        // Empty when every point lies past the last tick. The points left out are warned about
        // either way, and the code falls through to the constant tempo below.
        auto written = tempoLane(song_.tempo, plan_.songTicks, past);
        past.warn("the tempo", song_.warnings);
        if (written) {
            auto& [lane, settings] = *written;
            Nodes& lanes = kidsOf(need(transportTrack, "LNCT", templateDamaged));
            lanes.insert(lanes.begin(), lane);
            need(transportTrack, "TRSC", templateDamaged)->raw = std::move(settings);
            // A song whose tempo starts at 0 bpm has no length in time: it starts at 120 like a song without a tempo.
            const double first = std::ranges::min(song_.tempo, {}, &TempoPoint::beat).bpm;
            return first > 0 ? first : 120;
        }
    }
    return !song_.tempo.empty() && song_.tempo.front().bpm > 0 ? song_.tempo.front().bpm : 120;
}

}  // namespace trell::ReasonWriter
