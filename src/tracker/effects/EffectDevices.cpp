/*
 * Walks the device chain of each track past its mixer device and turns each convertible device
 * into a plugin on the track's channel; for a device of a known type that cannot be converted, it
 * notes why. A DeviceConverter serves one device: it adds the plugin, then the lane of the on/off
 * switch, then one lane per automated neutral parameter, whose points come from running
 * RenoiseFX::params on the device as it stands at each moment. The converters of a track share its
 * DeviceEvents, and uncarried commands are counted after the chain is done.
 */
#include "tracker/effects/EffectDevices.h"

#include "devices/stock/Schema.h"
#include "tracker/effects/DeviceEvents.h"
#include "tracker/effects/RenoiseFX.h"
#include "tracker/effects/Settings.h"
#include "tracker/model/EngineDevices.h"

namespace trell::Tracker {
namespace {

using RenoiseFX::Parameter;

// The automated parameters that feed one neutral parameter.
struct Drivers {
    std::string key;
    // Runs parallel to `events`: entry i of both belongs to the same parameter, so they must grow
    // together.
    std::vector<const Parameter*> parameters;
    std::vector<Events> events;
};

class DeviceConverter {
public:
    // The type must be in the device table, since the looked-up pointer is dereferenced here;
    // convertChain checks that first.
    DeviceConverter(const Run& run, Record::DeviceKey key, Channel& channel, const DeviceEvents& events)
        : run_(run),
          key_(key),
          device_(run.song.tracks[key[0]].devices[key[1]]),
          type_(*RenoiseFX::deviceType(device_.type)),
          channel_(channel),
          events_(events) {}

    void convert() {
        // This comes first because the lanes refer to plugin_. The problems must be stored before
        // addMakeup, which rewrites one of them.
        plugin_ = addPlugin();
        run_.rec.fxDone[key_] = RenoiseFX::problems(device_);
        const Events switching = switchPoints();
        addSwitchLane(plugin_, switching);
        // addPlugin gives an EQ no stock record, so there are no neutral parameters to automate.
        // Its parameter events are then not marked in parDone either.
        if (!plugin_->stock) return;

        const std::vector<Drivers> groups = findDrivers();
        for (const Drivers& drivers : groups) addParameterLane(drivers);
        // A fixed gain cannot make up for a mix that moves.
        const bool mixMoves = std::ranges::count(groups, "mix_l", &Drivers::key) > 0;
        // The gain shares the delay's switch points, so both go off together and a bypassed delay
        // is not left louder.
        if (const auto gain = RenoiseFX::delayMakeupDB(device_); gain && !mixMoves)
            addSwitchLane(addMakeup(*gain), switching);
    }

private:
    PluginPtr addPlugin() {
        const PluginPtr plugin = translatedDevice(std::string(type_.name), device_.type);
        plugin->enabled = device_.active;
        plugin->presetName = device_.chosenPreset();
        if (RenoiseFX::isEq(device_)) {
            plugin->eq = RenoiseFX::eq(device_);
        } else {
            plugin->stock = StockFX::newStock(type_.kind, plugin->pluginID, RenoiseFX::params(device_, run_.song.lpb));
        }
        return channel_.plugins.emplace_back(plugin);
    }

    // The parameter's events, which then count as carried.
    Events takeEvents(int parameter) {
        Events events = events_.of(key_[1], parameter);
        if (!events.empty()) run_.rec.parDone.insert({key_[0], key_[1], parameter});
        return events;
    }

    Events switchPoints() {
        Events points = takeEvents(switchParameter);
        // A switch knows no state in between: 0.5 becomes 1 and 0.49 becomes 0, each held instead
        // of ramped.
        for (AutoPoint& point : points) point = {point.time, point.value >= 0.5 ? 1.0 : 0.0, true};
        openAtZero(points, device_.active ? 1 : 0);
        return points;
    }

    void addSwitchLane(const PluginPtr& plugin, const Events& points) {
        if (points.empty()) return;
        channel_.automation.push_back(engineLane({.kind = AutoKind::pluginEnabled, .plugin = plugin}, points));
    }

    // Without a dry signal, the LofiMat's wet level is a volume and leaves the mix as it is.
    bool isCarried(const Parameter& parameter) const {
        const RenoiseFX::Settings settings(device_);
        if (settings.is("Lofi2Device") && parameter.name == "WetOut") return settings.isRaised("DryOut");
        return !parameter.keys.empty();
    }

    std::vector<Drivers> findDrivers() {
        std::vector<Drivers> groups;
        for (int index = 0; index < std::ssize(type_.parameters); ++index) {
            const Parameter& parameter = type_.parameters[index];
            // The table starts at Renoise's index 1, hence the shift. A parameter that is not
            // carried is not taken, so it stays out of parDone.
            Events events = isCarried(parameter) ? takeEvents(index + 1) : Events();
            if (events.empty()) continue;
            if (parameter.law == Parameter::Law::curved) events = subdivide(events);
            // One parameter may drive several keys, and several parameters may feed one key, as
            // wet and dry levels do with a mix. The group is looked up again for each key because
            // emplace_back can move the earlier ones.
            for (const std::string& key : parameter.keys) {
                const auto found = std::ranges::find(groups, key, &Drivers::key);
                Drivers& drivers = found != groups.end() ? *found : groups.emplace_back(Drivers{key});
                run_.rec.work.spend(Cost::note * events.size());
                drivers.parameters.push_back(&parameter);
                drivers.events.push_back(events);
            }
        }
        return groups;
    }

    void addParameterLane(const Drivers& drivers) {
        // This copy lives through all snapshots: a parameter without a value at one moment keeps
        // its last one, or the saved setting before its first.
        Device moved = device_;
        std::vector<AutoPoint> points;
        for (const Snapshot& snapshot : mergeEvents(drivers.events)) {
            for (size_t i = 0; i < drivers.parameters.size(); ++i) {
                const Parameter& parameter = *drivers.parameters[i];
                if (snapshot.values[i]) moved.values[parameter.name] = parameter.native(*snapshot.values[i]);
            }
            // The whole device is translated again because one neutral value can depend on several
            // settings. Keys in the device table must therefore be among those that params
            // returns.
            points.push_back({snapshot.time, RenoiseFX::params(moved, run_.song.lpb).at(drivers.key), snapshot.hold});
        }
        openAtZero(points, plugin_->stock->params.at(drivers.key));
        channel_.automation.push_back(engineLane(stockTarget(plugin_, drivers.key), std::move(points)));
    }

    PluginPtr addMakeup(double decibels) {
        const PluginPtr gain = stockDevice("Gain", PluginRole::audioFX,
                                           StockFX::newStock("gain", delayMakeupSource, {{"gain", decibels}}));
        gain->enabled = device_.active;
        for (std::string& problem : run_.rec.fxDone[key_]) {
            if (problem.starts_with(RenoiseFX::wetLevel)) problem = RenoiseFX::delayMakeupNote(device_);
        }
        return channel_.plugins.emplace_back(gain);
    }

    const Run& run_;
    Record::DeviceKey key_;
    const Device& device_;
    const RenoiseFX::DeviceType& type_;
    Channel& channel_;
    const DeviceEvents& events_;
    PluginPtr plugin_;
};

void convertChain(const Run& run, int track, Channel& channel, const DeviceEvents& events) {
    const std::vector<Device>& devices = run.song.tracks[track].devices;
    for (int position = Envelope::mixerDevice + 1; position < std::ssize(devices); ++position) {
        if (!RenoiseFX::deviceType(devices[position].type)) continue;
        if (std::string why = RenoiseFX::unmapped(devices[position]); !why.empty()) {
            run.rec.fxWhy[{track, position}] = std::move(why);
        } else {
            DeviceConverter(run, {track, position}, channel, events).convert();
        }
    }
}

}  // namespace

void effectDevices(const Run& run) {
    for (int track = 0; track < std::ssize(run.song.tracks); ++track) {
        // Made even for a track without a channel, so that its commands are still counted.
        const DeviceEvents events(run, track);
        if (Channel* channel = run.channelOf(track)) convertChain(run, track, *channel, events);
        if (const int64_t count = events.uncarriedCommands()) run.rec.counts[keyOf(Case::deviceCommand, track)] = count;
    }
}

}  // namespace trell::Tracker
