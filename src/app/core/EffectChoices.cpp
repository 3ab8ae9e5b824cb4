/*
 * Keeps the user's choices of what each effect of one song becomes in a target format, and carries
 * them along when the list of effects changes. A plan is read in the background, the stored
 * choices are matched to it, the user's picks change them in memory, and saving writes them back
 * to the queue by device and to the job by effect. Effect ids can shift from plan to plan, so
 * choices cross over by anchors instead. Picks not yet saved cross in the same way when new
 * options force another reading. While entries is empty there is no plan, and saving does nothing.
 */
#include "app/core/EffectChoices.h"

#include "appkit/Background.h"

namespace trellan {
namespace {

// "2" of "2.3", "master" of "master.1".
std::string_view trackOf(const std::string& id) {
    // Without a dot rfind gives npos, which min turns into the full length, so "master" stays
    // whole. The result points into the id and must not outlive it.
    return std::string_view(id).substr(0, std::min(id.rfind('.'), id.size()));
}

}  // namespace

// Names an effect by its track, its kind and how many of that kind come before it on the track. If
// 2.1 and 2.3 are the same reverb, the second one's anchor ends in 1, and still does when an added
// effect of another kind moves it to 2.4.
std::string effectAnchor(const trell::FXMap::Plan& plan, const FXEntry& entry) {
    const std::string kind = EffectsModel::groupKey(entry);
    int64_t before = 0;
    for (const FXEntry& other : plan) {
        // Compares addresses, so the entry must be an element of this plan; a copy would never be
        // met.
        if (&other == &entry) break;
        before += trackOf(other.id) == trackOf(entry.id) && EffectsModel::groupKey(other) == kind;
    }
    return std::string(trackOf(entry.id)) + '\n' + kind + '\n' + std::to_string(before);
}

void renumberEffects(Job& job, const trell::FXMap::Plan& plan) {
    std::map<std::string, std::string> idOf;
    for (const FXEntry& entry : plan) idOf[effectAnchor(plan, entry)] = entry.id;
    // Built apart from the old maps because old and new ids overlap: when 2.3 becomes 2.4 and 2.4
    // becomes 2.5, renaming in place could overwrite a choice not yet moved.
    Choices effects, anchors;
    for (const auto& [id, choice] : job.fxEffects) {
        const auto anchor = job.fxAnchors.find(id);
        if (anchor == job.fxAnchors.end()) continue;
        // The options move effects, but leave every built-in one in the song.
        const auto found = idOf.find(anchor->second);
        // A choice whose effect is not in the new plan is dropped here.
        if (found == idOf.end()) continue;
        effects[found->second] = choice;
        anchors[found->second] = anchor->second;
    }
    job.fxEffects = std::move(effects);
    job.fxAnchors = std::move(anchors);
    job.fxRenumber = false;
}

EffectsModel::EffectsModel(JobPtr job, Queue& queue, DAWFormat target)
    : job(std::move(job)), target(target), queue_(queue) {}

void EffectsModel::load() {
    // Only the first call goes on, so the signal is connected once.
    if (std::exchange(loaded_, true)) return;
    // The plan read so far names its effects by places that the new options may have moved.
    connect(&queue_, &Queue::plansRenewed, this, &EffectsModel::readAgain);
    read();
}

void EffectsModel::read() {
    trell::ConversionOptions options;
    options.replaceMissing = queue_.options().replaceMissing;  // as the conversion will have it
    using Reading = std::variant<trell::FXMap::Plan, std::string>;
    // The work gets copies of all it uses. A failure comes back as the string in the variant, so
    // plan and error arrive by the same path.
    tavrin::inBackground(
        this,
        [source = job->source, target = target, options]() -> Reading {
            try {
                return trell::Converter::fxPlan(source, target, options);
            } catch (const std::exception& failure) {
                return std::string(failure.what());
            }
        },
        [this, reading = ++readings_](Reading result) {
            // With readings 2 and 3 both under way, the result of 2 is dropped whichever finishes
            // first.
            if (reading != readings_) return;  // made with options that have changed since
            if (auto* plan = std::get_if<trell::FXMap::Plan>(&result)) {
                restore(std::move(*plan));
            } else {
                error = std::get<std::string>(result);
                Q_EMIT changed();
            }
        });
}

void EffectsModel::readAgain() {
    // Until the new plan is there, nothing can be chosen or saved.
    if (entries) carried_ = picks();
    // Emptied only after the picks are taken, as their anchors are worked out from the old
    // entries. If the options change again before the new plan arrives, entries is already empty
    // and the picks carried so far are kept.
    entries.reset();
    error.reset();
    Q_EMIT changed();
    read();
}

// Needs a plan in entries. The device choices are copied as they are, since they go by group key
// and not by effect id.
EffectsModel::Picks EffectsModel::picks() const {
    Picks picks{.device = device};
    const auto byAnchor = [&](const Choices& choices, Choices& into) {
        for (const auto& [id, choice] : choices) {
            const auto entry = std::ranges::find(*entries, id, &FXEntry::id);
            if (entry != entries->end()) into[effectAnchor(*entries, *entry)] = choice;
        }
    };
    byAnchor(effect, picks.effect);
    byAnchor(lapsed, picks.lapsed);
    for (const FXEntry& entry : *entries) {
        if (open.contains(entry.id)) picks.open.insert(effectAnchor(*entries, entry));
    }
    return picks;
}

void EffectsModel::restore(trell::FXMap::Plan plan) {
    if (carried_) {
        // Unsaved picks are newer than what the queue and the job hold, so they are used instead.
        // The exchange empties carried_, so they are restored only once.
        restorePicks(plan, *std::exchange(carried_, std::nullopt));
        entries = std::move(plan);
        Q_EMIT changed();
        return;
    }
    const Choices devices = queue_.fxDevices(target);
    Choices groupChoices, effectChoices, lapsedChoices;
    for (const FXEntry& entry : plan) {
        // Only effects with a source have a choice remembered in the queue.
        if (entry.source.empty()) continue;
        const auto found = devices.find(entry.source);
        if (found != devices.end() && option(entry, found->second)) groupChoices[entry.source] = found->second;
    }
    // The job holds effect choices for one target at a time, so those made for another are not
    // applied.
    if (job->fxTarget == target) {
        // This plan is made with the options of now.
        if (job->fxRenumber) renumberEffects(*job, plan);
        // A saved choice that is no longer offered goes to lapsed, from where save() writes it
        // back.
        for (const FXEntry& entry : plan) {
            const auto found = job->fxEffects.find(entry.id);
            if (found == job->fxEffects.end()) continue;
            (option(entry, found->second) ? effectChoices : lapsedChoices)[entry.id] = found->second;
        }
    }
    device = std::move(groupChoices);
    effect = std::move(effectChoices);
    lapsed = std::move(lapsedChoices);
    entries = std::move(plan);
    Q_EMIT changed();
}

void EffectsModel::restorePicks(const trell::FXMap::Plan& plan, const Picks& picks) {
    device.clear();
    effect.clear();
    lapsed.clear();
    open.clear();
    std::set<std::string> groups;
    for (const FXEntry& entry : plan) {
        // A group's choice is one of its first effect's options.
        const std::string key = groupKey(entry);
        const auto group = picks.device.find(key);
        // The insert stands first so that the group is marked as seen even without a pick; later
        // effects of the group are then not consulted.
        if (groups.insert(key).second && group != picks.device.end() && option(entry, group->second)) {
            device.insert(*group);
        }
        const std::string anchor = effectAnchor(plan, entry);
        // Both maps are tried, since new options can bring back a lapsed choice just as they can
        // take away one in force.
        for (const Choices* kept : {&picks.effect, &picks.lapsed}) {
            if (const auto found = kept->find(anchor); found != kept->end()) {
                (option(entry, found->second) ? effect : lapsed)[entry.id] = found->second;
            }
        }
        if (picks.open.contains(anchor)) open.insert(entry.id);
    }
}

// Effects without a source are grouped by name, under a prefix that marks the key as a name. The
// anchors saved in a job contain this key, so another spelling would leave them unmatched.
std::string EffectsModel::groupKey(const FXEntry& entry) {
    return entry.source.empty() ? "name:" + entry.name : entry.source;
}

std::vector<EntryGroup<FXEntry>> EffectsModel::groups() const { return groupsOf(entries, &EffectsModel::groupKey); }

std::string EffectsModel::groupChoice(const EntryGroup<FXEntry>& group) const {
    const auto found = device.find(group.key);
    return found == device.end() ? group.entries.front()->defaultKey : found->second;
}

std::string EffectsModel::inherited(const FXEntry& entry) const {
    const auto found = device.find(groupKey(entry));
    return found == device.end() ? entry.defaultKey : found->second;
}

// The effect's own choice comes first, then its group's, then the plan's default.
std::string EffectsModel::chosen(const FXEntry& entry) const {
    const auto found = effect.find(entry.id);
    return found == effect.end() ? inherited(entry) : found->second;
}

void EffectsModel::chooseForGroup(const std::string& key, const std::string& choice) {
    // Effects with a choice of their own keep it; the others follow the group.
    device[key] = choice;
    Q_EMIT changed();
}

void EffectsModel::chooseForEffect(const FXEntry& entry, const std::string& choice) {
    // A lapsed choice left here would be saved again when the new pick equals the inherited one,
    // as the effect then has no entry of its own.
    lapsed.erase(entry.id);
    // Picking what the effect would inherit anyway removes its own choice, so it follows later
    // changes of the group.
    if (choice == inherited(entry)) {
        effect.erase(entry.id);
    } else {
        effect[entry.id] = choice;
    }
    Q_EMIT changed();
}

void EffectsModel::toggleOpen(const FXEntry& entry) {
    if (!open.erase(entry.id)) open.insert(entry.id);
    Q_EMIT changed();
}

void EffectsModel::useDefaults() {
    device.clear();
    effect.clear();
    lapsed.clear();
    Q_EMIT changed();
}

void EffectsModel::save() {
    // Without a plan the empty maps would replace the choices stored in the job.
    if (!entries) return;
    // Starts from all remembered devices, so those this song does not use are kept. A device in
    // this song without a pick is forgotten and returns to its default.
    Choices remembered = queue_.fxDevices(target);
    for (const EntryGroup<FXEntry>& group : groups()) {
        const std::string& source = group.entries.front()->source;
        if (source.empty()) continue;
        if (const auto found = device.find(group.key); found != device.end()) {
            remembered[source] = found->second;
        } else {
            remembered.erase(source);
        }
    }
    queue_.setFxDevices(target, remembered);

    Choices own, anchors;
    for (const FXEntry& entry : *entries) {
        // A group without a source cannot be remembered by device, so its choice is written to
        // each of its effects.
        const bool byName = entry.source.empty() && device.contains(groupKey(entry));
        if (effect.contains(entry.id) || byName) {
            own[entry.id] = chosen(entry);
        } else if (const auto kept = lapsed.find(entry.id); kept != lapsed.end()) {
            own[entry.id] = kept->second;
        } else {
            continue;
        }
        // Saved with the choice, because renumberEffects drops a choice that has no anchor.
        anchors[entry.id] = effectAnchor(*entries, entry);
    }
    job->fxEffects = std::move(own);
    job->fxAnchors = std::move(anchors);
    // The ids just written are those of the plan in hand, so no renumbering is due.
    job->fxRenumber = false;
    job->fxTarget = target;
    job->announce();
}

}  // namespace trellan
