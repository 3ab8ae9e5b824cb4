/*
 * Turns one stock lane into lanes for the parameters of the Logic device that the plug-in is
 * written as. A lane first passes the checks, which refuse what the table cannot express.
 * ChromaGlow lanes and the two cuts then go their own ways, since their parameters depend on one
 * another, and the rest goes through the general conversion. That conversion puts the value of a
 * point into a copy of the stock, runs the device's whole translation and reads the result back at
 * the table entry's index. What the translation complains about beyond its usual messages ends up
 * in the note of the written lane.
 */
#include "devices/stock/automation/LogicLaneWriter.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/LogicTranslation.h"
#include "devices/stock/automation/CutPair.h"
#include "devices/stock/automation/GlowLanes.h"
#include "devices/stock/automation/LogicLaneTable.h"
#include "devices/stock/automation/LogicParameter.h"
#include "devices/stock/automation/PointFitting.h"
#include "devices/stock/effects/Band.h"

namespace trell::StockAuto {
namespace {

using namespace StockFX;

template <class... Arguments>
LogicWriting refuse(fmt::format_string<Arguments...> why, Arguments&&... arguments) {
    return {.refusal = fmt::format(why, std::forward<Arguments>(arguments)...)};
}

// A key may have several entries, and a lane is then written for each of them. The pointers lead
// into the table itself, so they do not depend on the local vector.
std::vector<const LogicLane*> entriesOf(const LogicDevice& device, std::string_view key) {
    std::vector<const LogicLane*> found;
    for (const LogicLane& entry : logicEntries(device.key())) {
        if (contains(entry.keys, key)) found.push_back(&entry);
    }
    return found;
}

// Null when nothing was written for that parameter. writeHighCut dereferences the result, so it
// relies on the table listing the high cut's index under "high_cut".
AutomationPtr laneAt(const LogicWriting& writing, size_t index) {
    const auto found = std::ranges::find(writing.lanes, index, &LogicWriting::Lane::index);
    return found == writing.lanes.end() ? nullptr : found->lane;
}

// Writes the lanes of one plug-in that has a stock.
class LaneWriter {
public:
    // The plug-in and the other lanes are held by reference, so a writer must not outlive the
    // arguments it was made from. The plug-in must have a stock, which logicWriter tests first.
    LaneWriter(const Plugin& plugin, double bpm, std::span<const AutomationPtr> others)
        : plugin_(plugin), bpm_(bpm), others_(others), settings_(logicParamsFor(plugin, {}, bpm)) {}

    LogicWriting write(const Automation& lane) const {
        const std::string key = laneKey(lane.target);
        if (auto refusal = check(key)) return *refusal;
        if (device().key() == LogicKey::chromaGlow) {
            if (auto coupled = glowWriter(lane, plugin_, settings_.values, others_)) return *coupled;
        }
        // Null for a device whose cuts are not coupled; both keys then take the general way below.
        // So does a low cut without an automated high cut beside it.
        const CutSlots* cuts = lowCutIdx(device().key());
        if (cuts && key == "high_cut") return writeHighCut(lane, *cuts);
        if (cuts && key == "low_cut") {
            if (const AutomationPtr high = findLane(others_, plugin_, "high_cut"))
                return writeLowCut(lane, *high, *cuts);
        }
        return unlessStill(lane, convert(lane, basisOf(*plugin_.stock)));
    }

private:
    // The device that a lane's values are put into.
    struct Basis {
        Stock stock;
        std::vector<std::string> baseline;  // the messages that are not the lane's doing
        Flag flag;
    };

    const LogicDevice& device() const { return settings_.device; }

    // Gives the refusal, or nothing when the lane can go on. One entry whose switches do not match
    // refuses the whole lane, so that a key with two entries is not written by half.
    std::optional<LogicWriting> check(const std::string& key) const {
        const std::string& name = device().name;
        if (device().key() == LogicKey::retroSynth) return refuse("'{}' of {} has no measured lane scale", key, name);
        const auto entries = entriesOf(device(), key);
        if (entries.empty()) {
            return refuse(
                "Logic's {0} lane scale for '{1}' is not measured, or {0} has no such parameter (kept as a note)", name,
                key);
        }
        for (const LogicLane* entry : entries) {
            if (entry->appliesTo(settings_.values)) continue;
            return refuse("{} '{}' has a measured lane scale with the switch {} only", name, key, switchStates(*entry));
        }
        return std::nullopt;
    }

    // Translates the stock as it rests and remembers the messages. One that already appears here,
    // before any point of the lane is put in, is later not blamed on the lane.
    Basis basisOf(const Stock& stock) const {
        return {stock, notes([&](const Warn& collect) { logicParams(stock, device(), collect, bpm_); })};
    }

    // So that the device's writer leaves the low cut alone.
    Stock withHighCutOpen() const {
        Stock stock = *plugin_.stock;
        stock.params["high_cut"] = highestHertz;
        return stock;
    }

    // The basis is taken by value because the conversion overwrites the stock's keys point by
    // point and fills the flag. A shared one would carry the last value and the note of one entry
    // into the next.
    LogicWriting::Lane convertFor(const LogicLane& entry, const Automation& lane, Basis basis) const {
        const std::string key = laneKey(lane.target);
        const LogicParameter parameter{device(), entry, settings_.values};
        const Warn warn = watch(basis.baseline, basis.flag);
        const auto through = [&](auto laneValueOf) {
            return [&, laneValueOf](double value) {
                // Sets the entry's keys together, including those that the lane was not drawn for,
                // since they share this one parameter.
                setKeys(basis.stock, entry.keys, value);
                const double raw = logicParams(basis.stock, device(), warn, bpm_).at(entry.idx);
                parameter.noteRange(raw, entry.grid, key, basis.flag);
                return laneValueOf(entry, raw);
            };
        };
        // An entry marked for inversion is solved through the device's reader. For the others vOf
        // gives the values to write and vCont the curve on which bends are measured, so that
        // rounding to steps is not taken for a bend.
        AutomationPtr converted = entry.inv() ? parameter.invLane(lane, key, basis.flag)
                                              : mappedLane(lane, lane.target, through(vOf), through(vCont));
        return {entry.idx, std::move(converted), basis.flag.note};
    }

    LogicWriting convert(const Automation& lane, const Basis& basis) const {
        LogicWriting writing;
        for (const LogicLane* entry : entriesOf(device(), laneKey(lane.target))) {
            writing.lanes.push_back(convertFor(*entry, lane, basis));
        }
        return writing;
    }

    // Refuses a lane that moves while what was written stands still. A source lane that is itself
    // flat passes, since a flat result is then right. An empty list of lanes counts as still, so a
    // moving lane without any result is refused too.
    LogicWriting unlessStill(const Automation& lane, LogicWriting writing) const {
        const bool still = std::ranges::all_of(writing.lanes, [](const auto& written) { return flat(*written.lane); });
        if (!still || flat(lane)) return writing;
        return refuse("{} does not follow '{}' in its current mode", device().name, laneKey(lane.target));
    }

    LogicWriting writeHighCut(const Automation& lane, const CutSlots& cuts) const {
        Basis basis = basisOf(*plugin_.stock);
        // Added to the known messages, so that watch does not report the low cut's yielding as a
        // change to the high cut.
        basis.baseline.emplace_back(lowCutNote);
        LogicWriting writing = convert(lane, basis);
        // With a low cut lane of its own, the yielding is left to writeLowCut, and two lanes for
        // the same parameter are avoided.
        if (!findLane(others_, plugin_, "low_cut")) append(writing.lanes, yieldingLowCuts(*laneAt(writing, cuts.high)));
        return unlessStill(lane, std::move(writing));
    }

    // Lanes that take an unautomated low cut down with the high cut, where that sinks below it.
    std::vector<LogicWriting::Lane> yieldingLowCuts(const Automation& high) const {
        // Read with the high cut open, as the translation would otherwise give a low cut already
        // lowered by the resting high cut.
        const std::vector<double> params = logicParams(withHighCutOpen(), device(), {}, bpm_);
        const double start = high.points.empty() ? 0 : high.points.front().time;
        std::vector<LogicWriting::Lane> lanes;
        for (const LogicLane* entry : entriesOf(device(), "low_cut")) {
            const double value = vOf(*entry, params.at(entry->idx));
            // A single point at the start of the high cut stands for the unmoving low cut, so that
            // capLane can treat it like a drawn lane. Where capLane returns null, nothing is added
            // and the device's own setting stays.
            const Automation resting(high.target, {{start, value}}, value);
            if (AutomationPtr capped = capLane(resting, high)) lanes.push_back({entry->idx, std::move(capped)});
        }
        return lanes;
    }

    // Capped twice: in Hz, and again in lane values, because each lane is rounded and subdivided on its own.
    LogicWriting writeLowCut(const Automation& lane, const Automation& high, const CutSlots& cuts) const {
        const AutomationPtr capped = capLane(lane, high);
        const Automation& played = capped ? *capped : lane;
        Basis basis = basisOf(withHighCutOpen());
        // Set before convert, which copies the basis for each entry, so the note reaches the
        // written low cut lanes.
        if (capped) basis.flag.keep(lowCutNote);

        LogicWriting writing = convert(played, basis);
        // Writes the high cut anew to get the values that it will really have. This cannot go
        // round in circles, because writeHighCut never calls write. If the high cut is refused
        // there is no lane to compare with, and the cap in Hz stands alone.
        if (const AutomationPtr writtenHigh = laneAt(write(high), cuts.high)) {
            for (LogicWriting::Lane& written : writing.lanes) {
                if (AutomationPtr lower = capLane(*written.lane, *writtenHigh)) written.lane = std::move(lower);
            }
        }
        // Judged against the capped lane, not the drawn one: a low cut that the high cut holds
        // flat throughout is a proper result and no reason to refuse.
        return unlessStill(played, std::move(writing));
    }

    const Plugin& plugin_;
    double bpm_;
    std::span<const AutomationPtr> others_;
    LogicSettings settings_;
};

}  // namespace

LogicWriting logicWriter(const Automation& lane, const Plugin& plugin, double bpm,
                         std::span<const AutomationPtr> others) {
    if (!plugin.stock) return refuse("'{}' is not written as a Logic effect", plugin.name);
    return LaneWriter(plugin, bpm, others).write(lane);
}

}  // namespace trell::StockAuto
