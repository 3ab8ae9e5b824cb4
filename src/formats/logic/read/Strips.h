// The mixer: channel strips and the plug-ins in their slots, and the channels that the tracks are given.
#pragma once

#include <map>
#include <optional>
#include <set>

#include "formats/logic/format/Records.h"
#include "model/Project.h"

namespace trell::LogicRead {

// A plug-in that is not carried over, and why.
struct LeftOut {
    int slot;
    std::string reason;
    std::string preset;
};

struct Strip {
    int type = 0;
    int ordinal = 0;
    double fader = 0;  // on Logic's 0-127 scale
    int pan = 64;
    int channels = 2;
    bool mute = false;
    bool solo = false;
    Bytes uuid;
    std::vector<PluginPtr> plugins;  // by slot code
    std::vector<int> codes;
    std::vector<LeftOut> leftOut;
    ByteView record;  // for routing

    // "Audio", "Aux", "Inst", "Bus", "Master", "Output" or "Other".
    std::string typeName() const;
};

// The translators' messages, said again with the track's name when a strip becomes a channel.
struct DeferredNotes {
    std::map<Serial, std::vector<double>> channelEQ;
    std::map<Serial, std::pair<int64_t, std::vector<double>>> device;
    std::map<Serial, std::string> dualMono;
};

struct StripList {
    std::vector<Strip> strips;  // the index is the strip's
    DeferredNotes notes;
};

StripList readStrips(const std::vector<Logic::LRecord>& records);

// Said on every Logic read: the settings of every built-in plug-in that the reader does not translate are lost.
std::string builtInSettingsNotCarried();

// The settings block of a built-in device's slot.
struct NativeState {
    int64_t id;  // the device key: id + 65536 x variant
    ByteView pst;
    bool bypassed;
};
std::optional<NativeState> nativeState(const Logic::SlotView& slot);
std::optional<ByteView> dualMonoRight(const Logic::SlotView& slot);

// A not-portable plug-in on a channel. The warnings are summed up at the end of the read, at the place of the first.
struct NotPortable {
    std::string reason;
    std::string track;
    std::string preset;
    size_t warningIndex;
};

using InsertSlots = std::map<Serial, std::map<int, PluginPtr>>;  // by channel, then insert number from 1

// Makes the channels of strips, and remembers what the later steps need of them.
class ChannelFactory {
public:
    ChannelFactory(Project& song, const StripList& strips) : song_(song), strips_(strips) {}

    // Without a strip, the model's default channel.
    ChannelPtr channel(const Strip* strip, const std::string& track);
    ChannelPtr channel(size_t strip, const std::string& track) { return channel(&strips_.strips.at(strip), track); }
    void addSlots(const ChannelPtr& channel, std::optional<size_t> strip);

    const StripList& strips() const { return strips_; }
    const InsertSlots& insertSlots() const { return insertSlots_; }
    const std::vector<NotPortable>& notPortable() const { return notPortable_; }

private:
    void notes(const Plugin& plugin, const std::string& track);

    Project& song_;
    const StripList& strips_;
    InsertSlots insertSlots_;
    std::vector<NotPortable> notPortable_;
};

// Summing the not-portable plug-ins up: one warning for each, and a to-do entry for each channel.
void collapseNotPortable(Project& song, const std::vector<NotPortable>& entries);

}  // namespace trell::LogicRead
