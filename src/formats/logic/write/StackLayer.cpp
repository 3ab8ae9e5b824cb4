/*
 * Turns a track plan into stack strips and ordered rows. Summing stacks and returns get their
 * buses first, then folders their numbers, and the names that succeeded decide which rows are
 * flagged as stacks and indented. A stack that got neither bus nor number stays an ordinary row.
 */
#include "formats/logic/write/StackLayer.h"

#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic {
namespace {

constexpr uint8_t summingKind = 0x40, folderKind = 0x80;

}  // namespace

StackLayer addStackLayer(LogicProjectData& data, const Project& song, const TrackPlan& plan,
                         const LogicExtras::Warn& warn) {
    StackLayer layer;
    std::vector<LogicExtras::StackSpec> summing, folders;
    for (const LogicExtras::StackSpec& spec : plan.specs) {
        if (plan.folders.contains(spec.name)) {
            folders.push_back(spec);
            continue;
        }
        // A folder inside a summing stack is dropped from its members, so its strip is not sent to
        // the stack's bus.
        LogicExtras::StackSpec kept{spec.name, {}};
        for (const std::string& member : spec.members)
            if (!plan.folders.contains(member)) kept.members.push_back(member);
        summing.push_back(std::move(kept));
    }
    std::vector<std::string> returns;
    for (const TrackPtr& track : plan.returns) returns.push_back(plan.stackName(*track));
    if (!summing.empty() || !returns.empty()) layer.buses = LogicExtras::addSummingStacks(data, summing, returns, warn);
    if (!folders.empty()) layer.folders = LogicExtras::addFolderStacks(data, folders, warn);

    std::map<std::string, uint8_t> kinds;
    // A return also has an entry in `buses` but gets no kind, so its row keeps its flags.
    for (const LogicExtras::StackSpec& spec : summing)
        if (layer.buses.contains(spec.name)) kinds[spec.name] = summingKind;
    for (const auto& [name, number] : layer.folders) kinds[name] = folderKind;
    std::vector<std::string> order;
    for (const TrackPtr& track : song.allTracks()) {
        const auto& names = plan.namesOf(*track);
        if (!names.empty()) {
            order.insert(order.end(), names.begin(), names.end());
            continue;
        }
        const std::string name = plan.stackName(*track);
        if (kinds.contains(name) || layer.buses.contains(name)) order.push_back(name);
    }
    // A stack inside a stack indents its members one level further.
    std::map<std::string, int64_t> depth;
    // An outer stack must come before its inner ones in `plan.specs`: with A holding B and B
    // holding x, B gets 1 and then x gets 1 + 1 = 2. In the reverse order x would stay at 1.
    for (const LogicExtras::StackSpec& spec : plan.specs) {
        if (!kinds.contains(spec.name)) continue;
        const auto outer = depth.find(spec.name);
        for (const std::string& member : spec.members) depth[member] += 1 + (outer == depth.end() ? 0 : outer->second);
    }
    std::map<std::string, uint8_t> levels;
    for (const auto& [name, level] : depth) levels[name] = lxByte(level);
    // Also without stacks: synthesis adds instrument tracks before audio tracks, and the rows take the song's order.
    LogicExtras::setStackRows(data, order, kinds, levels);
    return layer;
}

}  // namespace trell::Logic
