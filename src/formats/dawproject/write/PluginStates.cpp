/*
 * Shares one entry between equal plug-in states and builds the entry names.
 */
#include "formats/dawproject/write/PluginStates.h"

#include <fmt/core.h>

#include "formats/dawproject/format/Records.h"
#include "platform/Deflate.h"

namespace trell::DAWprojectWriter {

std::string PluginStates::stored(const std::string& path, const Bytes& bytes) {
    std::vector<std::string>& alike = byChecksum_[{CRC32::checksum(bytes, 0), bytes.size()}];
    // Checksum and size only narrow the search; the bytes decide, since different states can have
    // the same CRC-32.
    for (const std::string& stored : alike) {
        if (table_.at(stored) == bytes) return stored;
    }
    alike.push_back(path);
    table_[path] = bytes;
    return path;
}

std::string statePath(const std::string& deviceID, const std::string& name, const std::string& ext, ByteView bytes) {
    // The checksum is padded to eight hex digits, so 0x1a2b gives "00001a2b".
    return fmt::format("plugins/{}-{:08x}-{}{}", deviceID, CRC32::checksum(bytes, 0), DAWproject::plainName(name), ext);
}

}  // namespace trell::DAWprojectWriter
