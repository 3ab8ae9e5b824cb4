// What the user chooses in the effects sheet of one song for one target, and how those choices are kept: a choice for
// every effect of one source device (or, without one, of one name), which each effect may override.
#pragma once

#include "app/core/Queue.h"

namespace trellan {

template <class Entry>
struct EntryGroup {
    std::string key;
    std::vector<const Entry*> entries;  // never empty
};

// In the order in which their keys first come, each with its entries in list order.
template <class Entry, class Key>
std::vector<EntryGroup<Entry>> groupsOf(const std::optional<std::vector<Entry>>& entries, Key keyOf) {
    std::vector<EntryGroup<Entry>> groups;
    if (!entries) return groups;
    for (const Entry& entry : *entries) {
        const std::string key = keyOf(entry);
        auto group = std::ranges::find(groups, key, &EntryGroup<Entry>::key);
        if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
        group->entries.push_back(&entry);
    }
    return groups;
}

// An effect told by what it is rather than where it sits: its track, its device (or name) and how many like it come
// before it on that track. Leaving a missing plug-in out moves the effects after it, which changes their ids but not
// this.
std::string effectAnchor(const trell::FXMap::Plan& plan, const FXEntry& entry);
// Moves the job's own effect choices to the ids of a plan made with other options.
void renumberEffects(Job& job, const trell::FXMap::Plan& plan);

class EffectsModel : public QObject {
    Q_OBJECT

public:
    EffectsModel(JobPtr job, Queue& queue, DAWFormat target);

    const JobPtr job;
    const DAWFormat target;

    std::optional<trell::FXMap::Plan> entries;  // none while loading, and after a failure
    std::optional<std::string> error;
    Choices device;  // by group key
    Choices effect;  // by entry id
    // The song's own choices that the plan no longer offers, by entry id. They are kept, and hold again once the
    // options that allowed them are back.
    Choices lapsed;
    std::set<std::string> open;

    // Reads the plan off the main thread, once, and restores the choices stored for it. When the options that plans
    // depend on change, it reads the plan again, keeping the choices made so far for the effects they were made for.
    void load();
    // The plan has been read.
    void restore(trell::FXMap::Plan plan);

    static std::string groupKey(const FXEntry& entry);
    std::vector<EntryGroup<FXEntry>> groups() const;
    std::string groupChoice(const EntryGroup<FXEntry>& group) const;
    std::string inherited(const FXEntry& entry) const;
    std::string chosen(const FXEntry& entry) const;

    void chooseForGroup(const std::string& key, const std::string& choice);
    void chooseForEffect(const FXEntry& entry, const std::string& choice);
    void toggleOpen(const FXEntry& entry);
    void useDefaults();
    // Remembers the group choices of source devices, and gives the job the rest.
    void save();

Q_SIGNALS:
    void changed();

private:
    // The choices of the sheet, each effect told by what it is (`effectAnchor`) rather than by its id.
    struct Picks {
        Choices device;
        Choices effect;
        Choices lapsed;
        std::set<std::string> open;
    };

    void read();
    void readAgain();
    Picks picks() const;
    void restorePicks(const trell::FXMap::Plan& plan, const Picks& picks);

    Queue& queue_;
    bool loaded_ = false;
    uint64_t readings_ = 0;  // the reading under way is the last one begun
    std::optional<Picks> carried_;
};

}  // namespace trellan
