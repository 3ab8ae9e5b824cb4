/*
 * Tells the user what of a Reason song did not come across: lines in the song's losses and
 * warnings, to-dos for loop players without notes, and a summary of the rack in the song's
 * extension data. It runs on the finished rack and sequencer and changes nothing but the song. The
 * counts of lost lanes and silent tracks are gathered by earlier stages and handed in; pattern
 * clips are added up here.
 */
#include "formats/reason/read/Report.h"

#include "fmt/format.h"
#include "formats/reason/read/Devices.h"

namespace trell::ReasonReader {

namespace {

// Formatted through fmt::runtime, so the compiler does not check it: its one placeholder must go
// on matching the one argument given in report.
constexpr std::string_view devicesLine =
    "Reason's own devices (instruments, effects; {} devices in the rack) carry their names only, not their sound: only "
    "VST3 plug-ins, MIDI Out Devices and these effects convert: Gain Tool, DDL-1, The Echo, Channel EQ, Channel "
    "Dynamics, MClass Maximizer, MClass Stereo Compressor, Scream 4, CF-101, PH-90, ECF-42, RV7000 (Hall, Plate), "
    "Alligator (as written for a gate)";
constexpr std::string_view blocksLine = "Blocks (clip groups other than the song) are not read";
constexpr int mostDeviceKinds = 200;

// Which pattern a pattern device plays when: each device's pattern clips, in the order its tracks come.
void reportPatternLanes(const Rack& rack, const Sequencer& sequencer, Project& song) {
    // A list and not a map, to keep the order in which devices first appear. Two tracks of one
    // device with 2 and 3 clips give one entry of 5.
    std::vector<std::pair<int64_t, int64_t>> clips;  // device, clips
    for (const SeqTrack& seq : sequencer.tracks) {
        if (seq.patternClips == 0) continue;
        const auto same = std::ranges::find(clips, seq.device, &std::pair<int64_t, int64_t>::first);
        if (same != clips.end()) {
            same->second += seq.patternClips;
        } else {
            clips.emplace_back(seq.device, seq.patternClips);
        }
    }
    for (const auto& [id, count] : clips) {
        const Device* device = rack.find(id);
        // A device missing from the rack is named by its id, as in "Track 12", and gets no label
        // behind it.
        const std::string name = device ? device->name : "Track " + std::to_string(id);
        song.lost.push_back(fmt::format("{} of '{}'{}: which of its patterns plays when (its patterns' notes are "
                                        "not read)",
                                        counted(count, "pattern clip"), name,
                                        device ? " (" + deviceLabel(*device) + ")" : ""));
    }
}

}  // namespace

// Works in two passes: the first counts how many unplayed players share a name, so that the second
// can number them. Two called "Drums" become "Drums (1 of 2)" and "Drums (2 of 2)", while a name
// used once gets no suffix. Players in `played` are not counted.
void reportUnplayedLoops(const Rack& rack, const std::set<int64_t>& played, Project& song) {
    std::vector<int64_t> unplayed;
    std::map<std::string, int> named;
    for (const auto& [id, device] : rack.devices) {
        if (device.type != Rex2::rexType || played.contains(id)) continue;
        unplayed.push_back(id);
        ++named[device.name];
    }
    std::map<std::string, int> seen;
    for (const int64_t id : unplayed) {
        const Device& device = rack.devices.at(id);
        const int total = named[device.name];
        // The counter moves only for shared names, since the other branch does not evaluate it.
        const std::string suffix = total > 1 ? fmt::format(" ({} of {})", ++seen[device.name], total) : std::string();
        const std::optional<RexLoop> loop = loopOf(device);
        std::string loopText = "no loop loaded";
        if (loop) {
            // Reads like "Groove (16 slices), 2 more loops", with the loop's place after the
            // slices where it is known.
            loopText = fmt::format("{} ({} slices{})", loop->name, loop->slices,
                                   loop->whereText.empty() ? "" : ", " + loop->whereText);
            if (const size_t more = loop->others.size()) {
                loopText += fmt::format(", {} more loop{}", more, more == 1 ? "" : "s");
            }
        }
        const std::string patchName = patchNameOf(device);
        Todo::add(song, Todo{.track = (device.name.empty() ? "Dr. Octo Rex" : device.name) + suffix,
                             .kind = "instrument",
                             .what = patchName.empty() ? "Dr. Octo Rex" : "Dr. Octo Rex, patch \"" + patchName + "\"",
                             .problem = "not converted: its sequencer track has no notes (loop: " + loopText +
                                        "); whether it plays its loop by itself (its Run button) is not read",
                             .action = "If it plays in the song, open the song in Reason, use Copy Loop to Track "
                                       "on it and convert again."});
    }
}

// The lines on devices and on blocks are added for every song, the others only when their count is
// above 0. The order of the calls is the order of the lines in the song's losses.
void report(std::string_view tag, const Rack& rack, const Sequencer& sequencer, const Losses& losses, Project& song) {
    song.lost.push_back(fmt::format(fmt::runtime(devicesLine), rack.devices.size()));
    if (losses.deviceLanes > 0) {
        song.lost.push_back(fmt::format(
            "{} automation lanes of device parameters (only mixer level, pan and mute, and the master level, are "
            "carried)",
            losses.deviceLanes));
    }
    if (losses.unknownControllers > 0) {
        song.lost.push_back(fmt::format("{} of note clips whose controller is no MIDI controller",
                                        counted(losses.unknownControllers, "controller lane")));
    }
    reportPatternLanes(rack, sequencer, song);
    song.lost.emplace_back(blocksLine);
    if (losses.withoutNotes > 0) {
        song.warnings.push_back(
            fmt::format("{} sequencer tracks without notes (device or automation tracks) are not tracks of their own",
                        losses.withoutNotes));
    }
    // The set drops repeats and sorts, so the list does not depend on the rack's order. A device
    // without a kind is listed by its name.
    std::set<std::string> kinds;
    for (const int64_t id : rack.order) {
        const Device& device = rack.devices.at(id);
        kinds.insert(device.kind.empty() ? device.name : device.kind);
    }
    ExtValue::Array kindList;
    for (const std::string& kind : kinds) {
        // Past the limit the kinds last in the alphabet are left out; the device count below still
        // covers the whole rack.
        if (std::ssize(kindList) == mostDeviceKinds) break;
        kindList.emplace_back(kind);
    }
    song.ext["reason"] = ExtValue::Object{
        {"body", std::string(tag)}, {"devices", static_cast<int64_t>(rack.devices.size())}, {"device_kinds", kindList}};
}

}  // namespace trell::ReasonReader
