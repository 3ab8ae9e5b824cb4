/*
 * Finds the envelope a pattern holds for one parameter and converts its nodes to automation points
 * in beats. A caller asks for the envelope slot by slot and passes the result on with the same
 * slot, because a node's beat depends on which lines that slot plays and how long they last. Both
 * steps cope with slots that start late in their pattern or stop early.
 */
#include "tracker/building/Envelopes.h"

namespace trell::Tracker {
namespace {

constexpr double positionsPerLine = 256;

// None for a position on a line that the slot does not play. The line after its last stands for its end.
std::optional<double> envBeat(const Slot& slot, double lines) {
    if (slot.lines.empty()) return std::nullopt;
    const double index = std::floor(lines);
    // The binary search needs the slot's lines in ascending order of index.
    const auto line =
        std::ranges::partition_point(slot.lines, [&](const TimedLine& each) { return each.index < index; });
    if (line != slot.lines.end() && line->index == index) return line->start + (lines - index) * line->adv;
    if (index == slot.lines.back().index + 1.0) return slot.end;
    return std::nullopt;
}

}  // namespace

const Envelope* envelopeIn(const Run& run, const Slot& slot, Record::ParameterKey parameter) {
    const auto [track, device, index] = parameter;
    run.rec.work.spend();
    if (!patternTrack(run.song, slot.pattern, track)) return nullptr;
    const std::vector<Envelope>& own = run.song.patterns[slot.pattern].tracks[track].envs;
    run.rec.work.spend(own.size());
    for (const Envelope& envelope : own) {
        // An envelope without points counts as absent, and the search goes on to the next one.
        if (envelope.dev != device || envelope.param != index || envelope.points.empty()) continue;
        run.rec.work.spend(Cost::line * envelope.points.size());
        return &envelope;
    }
    return nullptr;
}

std::vector<AutoPoint> envelopePoints(const Envelope& envelope, const Slot& slot) {
    if (slot.lines.empty()) return {};
    std::vector<Envelope::Node> nodes = envelope.points;
    // Sorts a copy, since the search below and the order of the points rely on ascending
    // positions.
    sortBy(nodes, &Envelope::Node::position);
    const bool hold = envelope.mode == Envelope::stepMode;
    std::vector<AutoPoint> points;

    // A slot that a break lets in part-way through its pattern starts where the envelope stands at its first line.
    const double first = slot.lines.front().index * positionsPerLine;
    const auto later =
        std::ranges::partition_point(nodes, [&](const Envelope::Node& node) { return node.position < first; });
    if (later != nodes.begin()) {
        const Envelope::Node& before = *std::prev(later);
        double value = before.value;
        if (!hold && later != nodes.end() && later->position > before.position)
            value += (later->value - before.value) * (first - before.position) / (later->position - before.position);
        points.push_back({slot.start, value, hold});
    }
    for (auto node = later; node != nodes.end(); ++node) {
        const auto beat = envBeat(slot, node->position / positionsPerLine);
        if (!beat) continue;
        if (points.empty() && isBefore(slot.start, *beat)) points.push_back({slot.start, node->value, hold});
        putPoint(points, *beat, node->value, hold);
    }
    // Without this the last point would ramp towards the first point of a later slot.
    if (!points.empty()) points.back().hold = true;
    return points;
}

}  // namespace trell::Tracker
