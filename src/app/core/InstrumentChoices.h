// What the user chooses in the instruments sheet of one song for one target: a choice for every track that has one
// instrument, which each track may override, and installed plug-ins besides the plan's options.
#pragma once

#include "app/core/EffectChoices.h"

namespace trellan {

using InstPlugin = trell::InstMap::InstalledInstrument;

struct VendorPlugins {
    std::string vendor;
    std::vector<const InstPlugin*> plugins;
};

class InstrumentsModel : public QObject {
    Q_OBJECT

public:
    InstrumentsModel(JobPtr job, Queue& queue, DAWFormat target);

    const JobPtr job;
    const DAWFormat target;

    std::optional<trell::InstMap::Plan> entries;
    std::vector<InstPlugin> plugins;
    std::optional<std::string> error;
    Choices device;  // by group key; never "keep"
    Choices track;   // by entry id, where it differs from the group's
    Choices lapsed;  // the song's own choices that the plan no longer offers, as for effects

    // Reads the plan once, and again when the options that plans depend on change, keeping the choices made so far.
    void load();
    void restore(trell::InstMap::Plan plan, std::vector<InstPlugin> installed);

    // The source, or "track:" and the id for a track without an instrument.
    static std::string groupKey(const InstEntry& entry);
    std::vector<EntryGroup<InstEntry>> groups() const;
    std::string inherited(const InstEntry& entry) const;
    std::string chosen(const InstEntry& entry) const;
    std::string label(const std::string& key, const InstEntry& entry) const;
    std::vector<VendorPlugins> vendors(trell::PluginFormat format) const;
    // The line under a track.
    std::string note(const InstEntry& entry, const std::string& key) const;

    void chooseForGroup(const std::string& key, const std::string& choice);
    void chooseForTrack(const InstEntry& entry, const std::string& choice);
    void useDefaults();
    void save();

Q_SIGNALS:
    void changed();

private:
    // The choices of the sheet. A track keeps its id whatever the options, but not always its group: a missing
    // plug-in that the options replace or leave out changes the source that groups its tracks.
    struct Picks {
        Choices device;
        Choices track;
        Choices lapsed;
        Choices groupOf;  // by entry id
    };

    void read();
    void readAgain();
    bool recognised(const InstEntry& entry, const std::string& key) const;
    void restorePicks(const trell::InstMap::Plan& plan, const Picks& picks);

    Queue& queue_;
    bool loaded_ = false;
    uint64_t readings_ = 0;  // the reading under way is the last one begun
    std::optional<Picks> carried_;
};

}  // namespace trellan
