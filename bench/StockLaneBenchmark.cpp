/*
 * Checks that converting automation lanes of stock devices to Live and Logic stays near linear in
 * the number of points. Each case describes its lanes as sine waves, builds a device from them at
 * two sizes, and compares the best times of one conversion function.
 */
#include <cmath>

#include "Benchmark.h"
#include "devices/stock/Schema.h"
#include "devices/stock/automation/LiveLanes.h"
#include "devices/stock/automation/LogicLaneWriter.h"

namespace trell {
namespace {

using namespace StockAuto;

struct Wobble {
    const char* key;
    double centre;
    double swing;
};

// A device with two lanes that keep crossing each other's range.
struct AutomatedDevice {
    PluginPtr plugin = std::make_shared<Plugin>("device");
    std::vector<AutomationPtr> lanes;

    AutomatedDevice(const Stock& stock, const std::vector<Wobble>& wobbles, int pointCount) {
        plugin->stock = stock;
        for (const Wobble& wobble : wobbles) {
            // The count of lanes so far sets the speed: 0.1 radians a point for the first lane,
            // 0.05 for the second, so two lanes drift out of step.
            const double speed = 0.1 / static_cast<double>(lanes.size() + 1);
            Points points;
            for (int i = 0; i < pointCount; ++i)
                points.push_back({i / 4.0, wobble.centre + wobble.swing * std::sin(i * speed)});
            lanes.push_back(std::make_shared<Automation>(target(plugin, wobble.key), std::move(points)));
        }
    }
};

void reportGrowth(const std::string& what, const Stock& stock, const std::vector<Wobble>& wobbles,
                  const std::function<void(const AutomatedDevice&)>& convert) {
    // The shorter work is timed more often, so that a busy machine disturbs both figures alike.
    const auto seconds = [&](int pointCount, int runs) {
        // Built before the timing starts, so only the conversion is measured.
        const AutomatedDevice device(stock, wobbles, pointCount);
        return bestSeconds([&] { convert(device); }, runs);
    };
    // Linear work would give about 10; the limit of 15 leaves room for noise.
    reportAtMost(what + ", 100,000 points: time against 10,000", seconds(100'000, 3) / seconds(10'000, 10), 15);
}

const Benchmark stockLanes("stock-lanes", [] {
    const auto throughLive = [](const AutomatedDevice& device) {
        const LiveEnvelope written = liveWriter(*device.lanes[0], *device.plugin, "AutoFilter2", 48000, 120);
        // The reader takes the lane and path that the writer has just made, so both directions
        // count in one figure.
        liveReader(*written.lane, device.plugin, {"AutoFilter2", written.path, [](auto) { return 0.0; }, 48000});
    };
    const auto toLogic = [](const AutomatedDevice& device) {
        logicWriter(*device.lanes[0], *device.plugin, 120, device.lanes);
    };
    using StockFX::newStock;
    reportGrowth("cutoff lane to Live and back", newStock("autofilter", "", {}), {{"cutoff", 5000, 4900}}, throughLive);
    // The cuts swing over 100 to 1,900 and 500 to 3,500, so their ranges overlap.
    reportGrowth("delay cut lanes to Logic", newStock("delay", "", {}),
                 {{"low_cut", 1000, 900}, {"high_cut", 2000, 1500}}, toLogic);
    reportGrowth("ChromaGlow lanes to Logic", newStock("drive", "logic.ChromaGlow", {}),
                 {{"drive", 15, 15}, {"output", 0, 6}}, toLogic);
});

}  // namespace
}  // namespace trell
