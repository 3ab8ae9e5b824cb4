// The plug-in states that one archive stores, by entry name: the states devices load, and the Audio Unit states kept
// for our reader beside the VST3 twins written in their place.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace trell::DAWprojectWriter {

class PluginStates {
public:
    // A device's state under `path`, or under the path of an equal state stored before: devices of one kind at the
    // same settings hold the same state, which the archive stores once. Gives the path the device names.
    std::string stored(const std::string& path, const Bytes& bytes);
    // A state under its own path, whatever else holds the same bytes.
    void keep(const std::string& path, const Bytes& bytes) { table_[path] = bytes; }

    const std::map<std::string, Bytes>& table() const { return table_; }

private:
    std::map<std::string, Bytes> table_;
    std::map<std::pair<uint32_t, size_t>, std::vector<std::string>> byChecksum_;  // paths of `stored` states
};

// "plugins/<device id>-<CRC-32 of the state>-<plain name><ext>".
std::string statePath(const std::string& deviceID, const std::string& name, const std::string& ext, ByteView bytes);

}  // namespace trell::DAWprojectWriter
