// Queries on the environment's channel objects and the strips they drive: an object's identifier and name, its
// strip, whether it plays an instrument, and the audio channels of the arrange.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "formats/logic/format/ProjectData.h"

namespace trell::Logic::LogicSynth {

Bytes objectIdentifier(const Bytes& object);
std::shared_ptr<LXRecord> stripOfObject(const LogicProjectData& data, const LXRecord& object);
// The one strip that carries the object's identifier where it stands after the strip's slot flags, which grow;
// none for a blank identifier or one that no strip or several strips carry.
std::shared_ptr<LXRecord> linkedStrip(const LogicProjectData& data, const LXRecord& object);
// The strips by that identifier, found once for many objects: null for one that several strips carry.
using StripsByUUID = std::map<Bytes, std::shared_ptr<LXRecord>>;
StripsByUUID stripsByUUID(const LogicProjectData& data);
std::shared_ptr<LXRecord> linkedStrip(const StripsByUUID& strips, const LXRecord& object);
bool isInstrumentObject(const LogicProjectData& data, const LXRecord& object);
Bytes withObjectName(const Bytes& object, std::string_view name);
std::string objectName(const Bytes& object);
int64_t instrumentTrackCount(const LogicProjectData& data);
std::set<uint32_t> mixerAudioChans(const LogicProjectData& data);

// The channel objects by reference and the strips by the identifier at its place before the slot flags, found once
// for the many questions of a stage; `isInstrument` answers as `isInstrumentObject` does. An object or strip that the
// stage adds or stamps joins it through `add` and `stamped`.
class ObjectIndex {
public:
    explicit ObjectIndex(const LogicProjectData& data);
    // The first object of the reference.
    std::shared_ptr<LXRecord> object(uint32_t reference) const;
    std::shared_ptr<LXRecord> stripOf(const LXRecord& object) const;
    bool isInstrument(const LXRecord& object) const;
    void add(const std::shared_ptr<LXRecord>& object);
    void stamped(const std::shared_ptr<LXRecord>& strip);
    // As `mixerAudioChans`, for the arrange's track rows of these words.
    std::set<uint32_t> audioChans(const std::vector<uint32_t>& trackWords) const;

private:
    std::map<uint32_t, std::shared_ptr<LXRecord>> objects_;
    std::map<Bytes, std::shared_ptr<LXRecord>> strips_;
};

// A strip with a mixer, listed, and in use as a channel.
bool isFullStrip(const LXRecord& record);

}  // namespace trell::Logic::LogicSynth
