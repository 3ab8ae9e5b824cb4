/*
 * Brings volumes that exceed the target's fader down to its maximum. For each channel, fit finds
 * the highest level of the fader and its volume lanes, lowers them all by what a Gain device can
 * take over, and clips what is still too high. The part on the device gives a warning, and the
 * clipped part a to-do entry. The master gets no device, so its whole excess is clipped.
 */
#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "devices/stock/Schema.h"
#include "passes/panlaw/PanLaw.h"

namespace trell::PanLaw {
namespace {

constexpr const char* headroomID = "tavrin.headroom";

struct Strip {
    std::string name;
    Channel& channel;
    double mostGainDB;
};

// Passes references, so the same walk serves to measure the peak and to change the levels.
template <class Visit>
void forEachLevel(Channel& channel, Visit visit) {
    visit(channel.volume);
    for (const AutomationPtr& lane : channel.automation) {
        if (lane->target.kind != AutoKind::volume) continue;
        for (AutoPoint& point : lane->points) visit(point.value);
        if (lane->defaultValue) visit(*lane->defaultValue);
    }
}

void lowerFader(Channel& channel, double decibels, double top) {
    const double factor = gainFromDB(-decibels);
    // With a maximum of 1, a level of 4 is 12.04 dB too high. If 6 dB are moved, it falls to about
    // 2 and is then clipped to 1, which leaves 6.04 dB to report.
    forEachLevel(channel, [&](double& level) { level = std::min(level * factor, top); });
    for (const AutomationPtr& lane : channel.automation) {
        if (lane->target.kind == AutoKind::volume) lane->livePoints.reset();
    }
}

void addGainDevice(Channel& channel, double decibels) {
    // A pre-fader send taps the signal after the new device.
    for (Send& send : channel.sends) {
        // Lowering the send by the same amount cancels the new device's gain. Other sends need no
        // change, because the device and the lowered fader already cancel out.
        if (send.preFader()) send.gain *= gainFromDB(-decibels);
    }
    const auto device = std::make_shared<Plugin>("Gain");
    device->pluginID = headroomID;
    device->stock = StockFX::newStock("gain", headroomID, {{"gain", roundHalfAway(decibels * 1e6) / 1e6}});
    channel.plugins.push_back(device);
}

bool fit(Project& song, const Strip& strip, double top) {
    double peak = 0;
    forEachLevel(strip.channel, [&](double level) { peak = std::max(peak, level); });
    // An infinite level gives no usable factor, so such a channel is left as it is.
    if (!std::isfinite(peak) || !aboveFader(peak, top)) return false;

    const double excess = dbFromGain(peak / top);
    const double moved = std::min(strip.mostGainDB, excess);
    lowerFader(strip.channel, moved, top);
    // Skips a device that would do nothing, as for the master, where nothing is moved. lowerFader
    // has still clipped the levels.
    if (moved > 1e-9) {
        addGainDevice(strip.channel, moved);
        song.warnings.push_back(fmt::format(
            "{}: volume {:+.2f} dB is above the fader's {:+.1f} dB: {:.2f} dB of it on a Gain device after the inserts",
            strip.name, dbFromGain(peak), dbFromGain(top), moved));
    }
    if (excess - moved > 1e-6) {
        const std::string problem = fmt::format(
            "the level needs {:+.1f} dB, above the fader's {:+.1f} dB maximum (the source's pan law is louder at the "
            "sides, or its volume is higher): {:.1f} dB of it is not played",
            dbFromGain(peak), dbFromGain(top), excess - moved);
        Todo::add(song, {strip.name, "track", "Volume", problem,
                         "Raise the level by hand (a gain plug-in), or lower the other tracks."});
    }
    return true;
}

}  // namespace

// Without a fader maximum there is nothing to fit. A channel counts as too loud even if a Gain
// device took its whole excess.
int fitFader(Project& song, const WriterHolds& target) {
    const std::optional<double> top = target.faderMax;
    if (!top) return 0;
    const double mostGainDB = target.gainDeviceDb;
    int tooLoud = 0;
    for (const TrackPtr& track : song.allTracks())
        tooLoud += fit(song, {track->name, *track->channel, mostGainDB}, *top);
    return tooLoud + fit(song, {"Master", *song.master, 0}, *top);
}

}  // namespace trell::PanLaw
