// The FX returns of the Master Section, and the master itself.
#include "formats/reason/write/Mixer.h"

#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/write/SongParts.h"
#include "model/Todo.h"

namespace trell::ReasonWriter {

namespace {

// Fills the Master Section: each FX return becomes a chain of devices between a send and its
// return sockets, and the master gets its level and volume lane. Returns beyond the available
// sends are reported first, and that step also clears older to-do entries, so it has to run before
// the returns are written. Return levels and mutes go onto Gain Tools, while plain gain effects on
// the master are folded into its level. Song, report and document are shared by all steps and
// changed in place.
int64_t sendsTo(const Project& song, const Track& target) {
    int64_t count = 0;
    const auto countIn = [&](const Channel& channel) {
        // The send holds a weak reference. One whose target is gone yields null and so matches no
        // track.
        count +=
            std::ranges::count_if(channel.sends, [&](const Send& send) { return send.target.lock().get() == &target; });
    };
    for (const TrackPtr& track : song.allTracks()) countIn(*track->channel);
    countIn(*song.master);
    return count;
}

}  // namespace

// Goes through all returns, not only the surplus ones, because the old to-do entries must go for
// those that are written too. Run after the returns are written, it could drop the entries made
// there.
void MasterSection::loseExtraReturns() {
    for (size_t i = 0; i < plan_.returnTracks.size(); ++i) {
        const Track& fx = *plan_.returnTracks[i];
        for (const PluginPtr& plugin : fx.channel->plugins) dropTodos(song_, fx.name, *plugin);
        if (i < fxSends) continue;
        const int64_t sends = sendsTo(song_, fx);
        // With three sends the report reads "and the 3 sends to it"; with none this part is left
        // out.
        const std::string what =
            sends == 0 ? "" : fmt::format(" and the {} send{} to it", sends, sends == 1 ? "" : "s");
        report_.lost.push_back("FX return '" + fx.name + "'" + what + " (Reason's Master Section has eight FX sends)");
        for (const PluginPtr& plugin : fx.channel->plugins) {
            // Such a plug-in belongs to the one before it, which already has the entry.
            if (plugin->partOfPrevious) continue;
            Todo::plugin(song_, fx.name, *plugin,
                         "not written: Reason's Master Section has eight FX sends; this return and the sends to it "
                         "are left out");
        }
    }
}

namespace {

// The template's own returns, on FX 1 and FX 2.
std::optional<int64_t> templateReturn(size_t n) {
    // The empty result for any later index also ends the loop that removes unused template
    // returns.
    return n == 0 ? std::optional<int64_t>(3) : n == 1 ? std::optional<int64_t>(4) : std::nullopt;
}

}  // namespace

std::vector<int64_t> MasterSection::writeReturns() {
    std::vector<int64_t> devices;
    for (size_t n = 0; n < plan_.returnTracks.size() && n < fxSends; ++n) append(devices, writeReturn(n));
    // A return the song lacks is not written: the template's stay only where the song has returns.
    for (size_t n = plan_.returnTracks.size(); templateReturn(n); ++n) doc_.removeDevice(*templateReturn(n));
    return devices;
}

namespace {

ReturnLevel levelOf(const Channel& channel) { return {.volume = channel.volume, .mute = channel.mute}; }

// A return whose level is not unity, or that is muted, plays through a Gain Tool after its effects.
bool needsLevel(const Channel& channel) { return !atUnity(levelOf(channel)); }

// Makes a stock gain effect that stands for the return's volume and mute together, so that it can
// be written through the same path as the song's own effects.
PluginPtr levelTool(const Track& fx, std::string name) {
    auto tool = std::make_shared<Plugin>(std::move(name));
    tool->stock = StockFX::newStock("gain", "reason.GainTool", {{"gain", returnToolDB(levelOf(*fx.channel))}});
    return tool;
}

}  // namespace

// Writes one return in one of three ways: it keeps the template's device when that is the same
// effect, it cables a new chain in its place, or it leaves the send empty when none of the effects
// could be written. The result lists the devices in signal order.
std::vector<int64_t> MasterSection::writeReturn(size_t n) {
    const Track& fx = *plan_.returnTracks[n];
    const std::optional<int64_t> templateNumber = templateReturn(n);
    const NodePtr templateNode = templateNumber ? doc_.device(*templateNumber) : nullptr;
    if (templateNode) setDesc(*templateNode, *templateNumber, fx.name);
    std::vector<PluginPtr> effects;
    for (const PluginPtr& plugin : fx.channel->plugins) {
        if (plugin->role == PluginRole::audioFX) effects.push_back(plugin);
    }
    // Done before the first return statement, so pan, level and lanes are reported whichever way
    // the return is written.
    returnTodos(fx, n);
    // Each send has a left and a right socket: the fourth return, n = 3, uses 6 and 7.
    const auto send = static_cast<int64_t>(2 * n);
    // The template's device is kept only for a single effect from Reason of the same device kind,
    // with no stock or EQ model that would have to be written into it.
    if (templateNode && effects.size() == 1 && effects[0]->sourceApp == "Reason" && !effects[0]->stock &&
        !effects[0]->eq && toBytes(effects[0]->pluginID) == kindOf(*templateNode)) {
        effects_.bypassOrReport(fx.name, *effects[0], *templateNode);
        if (!needsLevel(*fx.channel)) return {*templateNumber};
        // The level goes between the template's device and the Master Section's return.
        const std::vector<int64_t> level =
            effects_.addInserts(fx, std::nullopt, nullptr, std::vector<PluginPtr>{levelTool(fx, fx.name + " Level")});
        // Checked before any cable is removed, so without a level tool the template's device stays
        // connected as it was.
        if (level.empty()) return {*templateNumber};
        // The old connection to the Master Section has to go first, because the level tool takes
        // over the same return sockets.
        doc_.removeCables(masterDevice, *templateNumber);
        doc_.stereo(level.front(), 0, *templateNumber, 0);
        doc_.cable(audioCableHead, masterDevice, send, level.back(), 0);
        doc_.cable(audioCableHead, masterDevice, send + 1, level.back(), 1);
        std::vector<int64_t> chain{*templateNumber};
        append(chain, level);
        return chain;
    }
    std::vector<int64_t> chain = effects_.addInserts(fx, std::nullopt, nullptr, std::nullopt);
    // Effects existed but none gave a device. This differs from a return that had no effects,
    // which goes on to get a Gain Tool below.
    if (chain.empty() && !effects.empty()) {
        if (templateNumber) doc_.removeDevice(*templateNumber);
        emptyReturnTodo(fx, n);
        return {};
    }
    // A return of no effects still needs a device on its send: the Gain Tool, at the return's level.
    if (chain.empty() || needsLevel(*fx.channel)) {
        // Alone on the send, the tool carries the return's own name; after other effects it is
        // called "Level", as the first device already has that name.
        const std::vector<int64_t> level =
            effects_.addInserts(fx, std::nullopt, nullptr,
                                std::vector<PluginPtr>{levelTool(fx, chain.empty() ? fx.name : fx.name + " Level")});
        // The chain must be tested and its last device read before the tool is appended, or the
        // tool would be cabled to itself.
        if (!chain.empty() && !level.empty()) doc_.stereo(level.front(), 0, chain.back(), 0);
        append(chain, level);
    }
    if (const NodePtr head = doc_.device(chain.front())) setDesc(*head, chain.front(), fx.name);
    if (templateNumber) doc_.removeDevice(*templateNumber);
    // The send feeds the first device and the last one feeds the return. With a single device both
    // ends are the same number.
    doc_.stereo(chain.front(), 0, masterDevice, send);
    doc_.cable(audioCableHead, masterDevice, send, chain.back(), 0);
    doc_.cable(audioCableHead, masterDevice, send + 1, chain.back(), 1);
    return chain;
}

// Lists what a Gain Tool cannot hold. These entries depend only on the channel, not on which
// effects were written.
void MasterSection::returnTodos(const Track& fx, size_t n) {
    const Channel& channel = *fx.channel;
    const std::string number = std::to_string(n + 1);
    // The small tolerance keeps rounding noise around the centre from being reported. A pan of
    // -0.25 is shown as -25 %.
    if (std::abs(channel.pan) > 1e-9) {
        Todo::add(song_, Todo{.track = fx.name,
                              .kind = "track",
                              .what = "pan",
                              .problem = fmt::format("its pan ({:+.0f} %) is not written: the return's level and "
                                                     "mute are on a Gain Tool after its effects, which has no pan",
                                                     channel.pan * 100),
                              .action = "Set the pan of FX " + number + "'s return in Reason's Master Section."});
    }
    // A muted return's tool is set to silence, so its real level would be forgotten: a volume of
    // 0.5 is noted as about -6.0 dB. At unity or at zero there is no level worth noting.
    if (channel.mute && channel.volume > 0 && std::abs(channel.volume - 1) > 1e-9) {
        Todo::add(song_, Todo{.track = fx.name,
                              .kind = "track",
                              .what = "level",
                              .problem = fmt::format("its level ({:+.1f} dB) is not written: the return is muted by "
                                                     "its Gain Tool at the silent setting",
                                                     dbFromGain(channel.volume)),
                              .action = "Set the Gain Tool on FX " + number +
                                        "'s return to this level when you "
                                        "unmute it."});
    }
    std::vector<std::string> kinds;
    for (const AutomationPtr& lane : channel.automation) {
        const std::string kind(rawValue(lane->target.kind));
        report_.lost.push_back("FX return '" + fx.name + "' " + kind + " automation");
        // The report gets a line for each lane, but the to-do entry names each kind once: two
        // volume lanes and a mute lane give "volume, mute".
        if (!contains(kinds, kind)) kinds.push_back(kind);
    }
    if (kinds.empty()) return;
    Todo::add(song_, Todo{.track = fx.name,
                          .kind = "track",
                          .what = "automation",
                          .problem = "its " + join(kinds, ", ") +
                                     " automation is not written: Reason's FX returns have no lanes the converter "
                                     "writes",
                          .action = "Automate FX " + number + "'s return in Reason's Master Section again."});
}

void MasterSection::emptyReturnTodo(const Track& fx, size_t n) {
    const std::string number = std::to_string(n + 1);
    Todo::add(song_, Todo{.track = fx.name,
                          .kind = "track",
                          .what = "FX return",
                          .problem = "FX " + number +
                                     " is empty: none of this return's effects could be written, so the "
                                     "sends to it play nothing",
                          .action = "Put a replacement effect on FX " + number +
                                    " in Reason's Master Section (cabled to its FX " + number + " send and return)."});
}

// The gain is worked out first, because the level setting, the to-do entries and the volume lane
// all build on the same result and the same list of folded effects.
void MasterSection::writeMaster() {
    const NodePtr master = doc_.device(masterDevice);
    if (!master) throw templateIsDamaged();
    std::vector<PluginPtr> folded;
    const double level = masterGain(folded);
    setMaster(*master, level);
    masterTodos(folded, level);
    masterAutomation(level);
    folderTodos(song_);
}

// Multiplies the master's volume by each enabled gain effect that has no automation. For a volume
// of 0.5 and one gain of +6 dB the level is about 1.0.
double MasterSection::masterGain(std::vector<PluginPtr>& folded) const {
    std::set<Serial> automated;
    for (const AutomationPtr& lane : song_.master->automation) {
        // A lane may move the gain during the song, which one fixed factor cannot follow, so
        // effects with lanes are kept out of the level.
        if (const PluginPtr plugin = lane->target.plugin.lock()) automated.insert(plugin->serial());
    }
    double level = song_.master->volume;
    for (const PluginPtr& plugin : song_.master->plugins) {
        if (!plugin->stock || plugin->stock->kind != "gain" || plugin->role != PluginRole::audioFX ||
            !plugin->enabled || automated.contains(plugin->serial())) {
            continue;
        }
        const double gain = lookUp(plugin->stock->params, "gain").value_or(0);
        // An infinite or undefined gain would spoil the product. Such an effect is not added to
        // the folded list and is therefore reported as not written.
        if (!std::isfinite(gain)) continue;
        level *= gainFromDB(gain);
        folded.push_back(plugin);
    }
    return level;
}

void MasterSection::masterTodos(const std::vector<PluginPtr>& folded, double level) {
    // A separate pass clears the old entries of all plug-ins before the first new one is added, so
    // no new entry can be dropped by a later plug-in's turn.
    for (const PluginPtr& plugin : song_.master->plugins) dropTodos(song_, "Master", *plugin);
    for (const PluginPtr& plugin : song_.master->plugins) {
        if (contains(folded, plugin)) {
            Todo::plugin(song_, "Master", *plugin,
                         fmt::format("written into the Master Section's level ({:+.1f} dB)",
                                     lookUp(plugin->stock->params, "gain").value_or(0)));
        } else if (plugin->role == PluginRole::audioFX) {
            report_.lost.push_back("master effect " + plugin->name);
            Todo::plugin(song_, "Master", *plugin,
                         "not written: the converter writes no effects on Reason's Master Section (its insert "
                         "holds the template's mastering suite)");
        }
    }
    // Zero has no decibel value and is excluded first. The margin of 0.01 dB keeps a level that
    // sits exactly at the top from being reported through rounding.
    if (level > 0 && dbFromGain(level) > faderTopDB() + 0.01) {
        Todo::add(song_, Todo{.track = "Master",
                              .kind = "track",
                              .what = "level",
                              .problem = fmt::format("the master level ({:+.1f} dB) is above the Master Section's "
                                                     "{:+.1f} dB: set to {:+.1f} dB",
                                                     dbFromGain(level), faderTopDB(), faderTopDB()),
                              .action = "Check the song's level."});
    }
}

// Adds the volume lane to the sequencer track that belongs to the master device and reports other
// kinds of lanes. A template without that track is treated as damaged.
void MasterSection::masterAutomation(double level) {
    NodePtr masterTrack;
    for (const NodePtr& track : kidsOf(doc_.trackList)) {
        if (!masterTrack && trackDevice(*track) == masterDevice) masterTrack = track;
    }
    if (!masterTrack) throw templateIsDamaged();
    const double volume = song_.master->volume;
    PastLastTick past;
    for (const AutomationPtr& lane : song_.master->automation) {
        if (lane->target.kind == AutoKind::volume && !lane->points.empty()) {
            // The factor is the product of the folded gains, because the lane's points hold only
            // the volume. With volume 0.5 and level 1.0 every point is doubled. A volume of zero
            // would divide by zero, so the factor is then 1.
            NodePtr written = autoLane(AutoKind::volume, {MixerLane::masterLevel, 0, faderTop}, lane->points,
                                       plan_.songTicks, volume > 0 ? level / volume : 1, false, past);
            // Without a lane node there is nothing to attach, and the lane is not counted.
            if (!written) continue;
            kidsOf(need(masterTrack, "LNCT", templateDamaged)).push_back(std::move(written));
            ++report_.counts["automation_lanes"];
        } else {
            report_.lost.push_back("master " + std::string(rawValue(lane->target.kind)) + " automation");
        }
    }
    // Given once after the loop, so that what several lanes collected is reported together.
    past.warn("the master", song_.warnings);
    // Reason lists the Master Section in the sequencer only while it has lanes there.
    if (kidsOf(need(masterTrack, "LNCT", templateDamaged)).empty()) doc_.dropTemplateTrack(masterTrack);
}

}  // namespace trell::ReasonWriter
