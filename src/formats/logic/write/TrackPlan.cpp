/*
 * Sorts the song's tracks into an instrument list and an audio list, gives the entries their names
 * and works out which groups become track stacks. A Planner runs once per song: it classifies and
 * names the tracks, then names the stacks, then walks the tree to gather each stack's members, and
 * last lets stacks and returns join the audio list. The order matters, since isStack and stackName
 * read maps that earlier steps fill. The song itself changes on the way: it gains warnings, and
 * faders and mutes of stacks nested too deep move onto their tracks.
 */
#include "formats/logic/write/TrackPlan.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "formats/logic/write/RecordBytes.h"
#include "model/Todo.h"

namespace trell::Logic {
namespace {

bool playsMidi(const Track& track) { return !track.midiClips.empty(); }
bool playsAudio(const Track& track) { return !track.audioClips.empty(); }
bool isGroup(const Track& track) { return track.kind == TrackKind::group; }

// Names already taken: whole names, and the tracks' names on their first 63 scalars, by which the records are found.
class TakenNames {
public:
    void add(const std::string& name) {
        whole_.insert(name);
        // try_emplace keeps the first holder of a prefix, so that holder goes on clashing with
        // every later name that shares its first 63 scalars.
        prefixes_.try_emplace(writtenTrackName(name), name);
    }
    bool contains(const std::string& name) const { return whole_.contains(name); }
    // Another name that the records could not tell apart from this one.
    bool clashes(const std::string& name) const {
        // An equal name is no clash here, so a caller that needs a free name has to ask contains
        // as well.
        const auto found = prefixes_.find(writtenTrackName(name));
        return found != prefixes_.end() && found->second != name;
    }

private:
    std::set<std::string> whole_;
    std::map<std::string, std::string> prefixes_;
};

// The name, else the first of the name and a number from 2 on that is not taken, so that two buses of one name keep
// their routing.
std::optional<std::string> freeName(const std::string& name, const TakenNames& names) {
    // The candidates run "Reverb", "Reverb 2" and so on to "Reverb 99". Once a name of 63 scalars
    // or more is taken, the number falls outside the compared part, so every numbered candidate
    // clashes and nothing is returned.
    constexpr int mostNumbers = 99;
    for (int number = 1; number <= mostNumbers; ++number) {
        std::string candidate = number == 1 ? name : fmt::format("{} {}", name, number);
        if (!names.contains(candidate) && !names.clashes(candidate)) return candidate;
    }
    return std::nullopt;
}

class Planner {
public:
    explicit Planner(Project& song) : song_(song), marked_(markedNames(song)) {}

    TrackPlan plan() {
        classify();
        plan_.aliases = aliasTrackNames(plan_.instruments, plan_.audio, marked_);
        // Warnings from before this point are left as they are by unaliasWarnings; those added
        // from here on may name tracks by alias.
        plan_.warningsBase = song_.warnings.size();
        // Instruments go first, so a track in both lists has its MIDI name at the front of its
        // names; stackName relies on that for MIDI stacks.
        for (const NamedTracks* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) plan_.written[track->serial()].push_back(name);
        // Has to come after written is filled and before the stacks are named: a group that is
        // written as a track counts as a stack only once it is in midiStacks.
        findMidiStacks();
        nameStacks();
        for (const TrackPtr& track : song_.tracks) collect(track, 0);
        if (!tooDeep_.empty()) {
            song_.warnings.push_back("track stacks nested more than two levels written into their parent stack: " +
                                     join(tooDeep_, ", "));
        }
        keepStacks();
        // Checked after keepStacks, which adds to the audio list, so a song whose only written
        // track is a return without clips still passes.
        if (plan_.instruments.empty() && plan_.audio.empty()) {
            throw ConversionError("nothing to write: no instrument or audio tracks", "LogicWriter-502");
        }
        // plan_ is a member, which a plain return would not move. The planner is spent afterwards.
        return std::move(plan_);
    }

private:
    // Each track is written as `instrumentOrAudio` says; groups and returns without clips come later.
    void classify() {
        int64_t empty = 0;
        for (const TrackPtr& track : song_.allTracks()) {
            const WrittenAs as = instrumentOrAudio(*track);
            if (as.instrument && as.audio) {
                // A track with both parts becomes two entries: "Vox" is listed as "Vox (MIDI)" and
                // "Vox (Audio)", and both names are kept under its one serial.
                plan_.instruments.emplace_back(track, track->name + " (MIDI)");
                plan_.audio.emplace_back(track, track->name + " (Audio)");
            } else if (as.instrument) {
                plan_.instruments.emplace_back(track, track->name);
            } else if (as.audio) {
                plan_.audio.emplace_back(track, track->name);
            } else if (isGroup(*track) && track->children.empty()) {
                ++empty;
            }
        }
        if (empty > 0) song_.lost.push_back(counted(empty, "empty group track"));
    }

    // True for a track that has an entry of its own in either list when written is filled; stacks
    // and returns that join the audio list later do not count.
    bool listed(const Track& track) const { return plan_.written.contains(track.serial()); }

    void findMidiStacks() {
        for (const TrackPtr& track : song_.allTracks()) {
            // Any other group that is written as a track, such as one with audio clips, is no
            // stack: its children are walked as if they stood beside it.
            if (isGroup(*track) && !track->children.empty() && playsMidi(*track) && !playsAudio(*track) &&
                track->stack != StackKind::folder)
                plan_.midiStacks.insert(track->serial());
        }
    }

    // The names taken by the tracks: their written names, the names their aliases stand for, and Logic's own.
    TakenNames trackNames() const {
        TakenNames taken;
        for (const NamedTracks* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) taken.add(name);
        // The names behind the aliases count too, or a stack could be given the very name that an
        // aliased track stands for.
        for (const auto& [alias, name] : plan_.aliases) taken.add(name);
        for (const std::string_view name : reservedNames) taken.add(std::string(name));
        return taken;
    }

    // A stack whose name is taken is written under an alias, one that no track's name or alias holds.
    void nameStacks() {
        TakenNames used = trackNames();
        std::set<std::string> aliases;
        for (const NamedTracks* list : {&plan_.instruments, &plan_.audio})
            for (const auto& [track, name] : *list) aliases.insert(name);
        int64_t given = 0;
        // In the song's order the first stack of a name keeps it if no track holds it. Of two
        // stacks "Drums", the first stays "Drums" and the second gets an alias.
        for (const TrackPtr& track : song_.allTracks()) {
            // A MIDI stack already has a name from its instrument entry.
            if (!plan_.isStack(*track) || plan_.midiStacks.contains(track->serial())) continue;
            const std::string prefix = writtenTrackName(track->name);
            ++given;
            if (!used.contains(prefix) && !used.clashes(track->name)) {
                used.add(prefix);
                plan_.stackNames[track->serial()] = track->name;
                continue;
            }
            // The number goes on from the track entries and counts stacks that kept their names
            // too: with 3 instrument and 2 audio entries the first stack has 6 and the second 7.
            const std::string alias = freeAlias(
                track->name, std::ssize(plan_.instruments) + std::ssize(plan_.audio) + given, aliases, marked_);
            aliases.insert(alias);
            stackAliases_[alias] = prefix;
            plan_.stackNames[track->serial()] = alias;
        }
    }

    void addNames(std::vector<std::string>& members, const Track& track) const {
        const auto& names = plan_.namesOf(track);
        members.insert(members.end(), names.begin(), names.end());
    }

    // Logic nests stacks two levels deep: a stack below that joins its tracks to the stack above.
    void collect(const TrackPtr& stack, int depth) {
        const Track& track = *stack;
        if (!plan_.isStack(track)) {
            // A track that is no stack adds no level, so stacks below it are as deep as if it were
            // not there.
            for (const TrackPtr& child : track.children) collect(child, depth);
            return;
        }
        // The place is taken before the children are walked, so a parent stands before its inner
        // stacks. It is held as an index because the recursion grows the vector and would
        // invalidate a reference.
        const size_t entry = found_.size();
        found_.emplace_back();
        std::vector<std::string> members;
        for (const TrackPtr& child : track.children) {
            addNames(members, *child);
            // With A > B > C > track, A is walked at depth 0 and B at depth 1, so C is flattened:
            // the track becomes a member of B, and C is no stack of its own.
            if (plan_.isStack(*child) && depth >= 1) {
                tooDeep_.push_back(child->name);
                flat(members, *child);
                // A MIDI stack stays an instrument track with its own channel, so its fader and
                // mute remain where they are.
                if (!listed(*child)) dissolve(*child, false, 1.0);
            } else if (plan_.isStack(*child)) {
                // addNames has already put in the name of a MIDI stack; a second push would list
                // it twice.
                if (!plan_.midiStacks.contains(child->serial())) members.push_back(plan_.stackName(*child));
                collect(child, 1);
            } else {
                collect(child, depth);
            }
        }
        if (!members.empty()) found_[entry] = TrackPlan::Stack{stack, std::move(members)};
    }

    void flat(std::vector<std::string>& members, const Track& track) const {
        for (const TrackPtr& child : track.children) {
            addNames(members, *child);
            // Goes down through the same groups that isStack accepts, so stacks at any further
            // depth also end up in the one list.
            if (!child->children.empty() && isGroup(*child) &&
                (!listed(*child) || plan_.midiStacks.contains(child->serial())))
                flat(members, *child);
        }
    }

    // The stack's fader and mute move onto its tracks; what cannot move is left to the user.
    void dissolve(const Track& stack, bool muted, double gain) {
        const Channel& channel = *stack.channel;
        const bool mute = muted || channel.mute;
        const double volume = channel.volume;
        for (const PluginPtr& plugin : channel.plugins) {
            Todo::plugin(song_, stack.name, *plugin,
                         "not written: Logic nests track stacks two levels deep, so this stack's tracks went into the "
                         "stack above it");
        }
        if (std::abs(channel.pan) > 1e-9 || !channel.automation.empty() || !channel.sends.empty()) {
            Todo::add(song_,
                      {.track = stack.name,
                       .kind = "track",
                       .what = "Track stack",
                       .problem = "nested too deep for Logic: its tracks went into the stack above it; its fader "
                                  "and mute are on its tracks, its pan, sends and automation are not carried",
                       .action = "Set them up again on the stack's tracks."});
        }
        for (const TrackPtr& child : stack.children) {
            // A group with no entry of its own has no channel to take the fader, so it hands the
            // product on to its children.
            if (!child->children.empty() && isGroup(*child) && !listed(*child)) {
                dissolve(*child, mute, gain * volume);
                continue;
            }
            Channel& moved = *child->channel;
            // Both values are put in `dissolved` before they are changed, since it is the old ones
            // that have to come back when the write ends.
            plan_.dissolved.keep(child->channel, moved.volume);
            plan_.dissolved.keep(child->channel, moved.mute);
            moved.volume = gain * volume * moved.volume;
            moved.mute = moved.mute || mute;
        }
    }

    // Stacks and returns are written when no track has their name; then they join the audio list.
    void keepStacks() {
        // Taken before the stack aliases are merged, because trackNames also counts the names
        // behind aliases. With two stacks "Drums", the second one's alias stands for "Drums", and
        // merging first would make the first stack look like a duplicate and drop it.
        TakenNames names = trackNames();
        plan_.aliases.merge(stackAliases_);
        for (std::optional<TrackPlan::Stack>& found : found_) {
            if (!found) continue;
            const Track& track = *found->track;
            const bool midi = plan_.midiStacks.contains(track.serial());
            const std::string name = plan_.stackName(track);
            if (!midi && names.contains(name)) {
                song_.warnings.push_back(
                    fmt::format("track stack '{}' not written: a track has the same name", track.name));
                continue;
            }
            // A MIDI stack is in the instrument list already. The entry is made before the next
            // line moves the track out of `found`.
            if (!midi) plan_.audio.emplace_back(found->track, name);
            plan_.stacks.push_back(std::move(*found));
        }
        // Only now do the stacks' names count as taken, so that the returns below keep clear of
        // them.
        for (const TrackPlan::Stack& stack : plan_.stacks) names.add(plan_.stackName(*stack.track));
        for (const TrackPtr& track : song_.allTracks()) {
            // Returns that were classified as instrument or audio tracks have their entry already.
            if (track->kind != TrackKind::returnTrack || playsMidi(*track) || playsAudio(*track) || listed(*track))
                continue;
            const std::optional<std::string> name = freeName(track->name, names);
            if (!name) {
                song_.warnings.push_back(
                    fmt::format("return track '{}' not written: a track has the same name", track->name));
                continue;
            }
            if (*name != track->name) {
                song_.warnings.push_back(
                    fmt::format("return track '{}' written as '{}': a track has the same name", track->name, *name));
            }
            names.add(*name);
            // The name may carry a number, and stackName would otherwise fall back on the track's
            // own name.
            plan_.stackNames[track->serial()] = *name;
            plan_.returns.push_back(track);
            plan_.audio.emplace_back(track, *name);
        }
        for (const TrackPlan::Stack& stack : plan_.stacks) {
            const std::string name = plan_.stackName(*stack.track);
            if (stack.track->stack == StackKind::folder) {
                plan_.folders.insert(name);
                if (!stack.track->channel->plugins.empty()) {
                    song_.warnings.push_back(fmt::format(
                        "folder stack '{}' has no audio path; its plug-ins are not written", stack.track->name));
                }
            }
            plan_.specs.push_back({name, stack.members});
        }
    }

    Project& song_;
    const std::vector<std::string> marked_;  // the song's names that hold the alias mark
    TrackPlan plan_;
    Aliases stackAliases_;
    std::vector<std::optional<TrackPlan::Stack>> found_;  // in the order of the walk; empty stacks stay empty
    std::vector<std::string> tooDeep_;
};

}  // namespace

const std::vector<std::string>& TrackPlan::namesOf(const Track& track) const {
    // Gives a track without an entry something that outlives the call, since the result is a
    // reference.
    static const std::vector<std::string> none;
    const auto found = written.find(track.serial());
    return found == written.end() ? none : found->second;
}

bool TrackPlan::isStack(const Track& track) const {
    return track.kind == TrackKind::group && !track.children.empty() &&
           (!written.contains(track.serial()) || midiStacks.contains(track.serial()));
}

std::string TrackPlan::stackName(const Track& track) const {
    // A MIDI stack is in `written` by the way it is found, so there is a first name, the one of
    // its instrument entry.
    if (midiStacks.contains(track.serial())) return namesOf(track).front();
    const auto found = stackNames.find(track.serial());
    return found == stackNames.end() ? track.name : found->second;
}

TrackPlan planTracks(Project& song) { return Planner(song).plan(); }

void unaliasWarnings(Project& song, const TrackPlan& plan) {
    if (plan.aliases.empty()) return;
    std::vector<std::pair<std::string, std::string>> aliases(plan.aliases.begin(), plan.aliases.end());
    const auto scalars = [](const std::string& text) {
        // Counts scalars, not bytes: UTF-8 continuation bytes have the top bits 10 and are
        // skipped, so a two-byte letter counts once.
        return std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // Longer aliases are replaced first. If one alias were "X1" and another "X12", replacing "X1"
    // first would break up "X12" and leave a stray 2 behind its name.
    std::ranges::stable_sort(aliases, [&](const auto& a, const auto& b) {
        const auto la = scalars(a.first), lb = scalars(b.first);
        return la != lb ? la > lb : scalarLess(a.first, b.first);
    });
    for (size_t i = plan.warningsBase; i < song.warnings.size(); ++i) {
        for (const auto& [alias, name] : aliases) song.warnings[i] = replaceAll(song.warnings[i], alias, name);
    }
}

}  // namespace trell::Logic
