// Loading the writer's template and seed files: plain chunk streams in the seed folder.
#pragma once

#include <map>

#include "base/ConversionError.h"
#include "base/Path.h"
#include "formats/reason/format/Chunks.h"

namespace trell::Reason {

// What any step says when the seed's device library lacks what it needs.
inline constexpr std::string_view libraryDamagedMessage = "Reason device library is damaged";
ConversionError libraryDamaged();

struct Registry {
    std::vector<std::pair<Bytes, NodePtr>> entries;  // by product key
};

class SeedFolder {
public:
    explicit SeedFolder(Path folder) : folder_(std::move(folder)) {}

    Nodes templateSong() const;
    // Device nodes by device id; the gate seed's nodes replace the library's of the same id.
    std::map<int64_t, NodePtr> deviceLibrary() const;
    Registry library45IL() const;
    std::pair<NodePtr, NodePtr> arpSeed() const;
    std::pair<NodePtr, NodePtr> noteToolSeed() const;
    NodePtr nnxtSeed() const;
    NodePtr octoSeed() const;
    // By the three names of a rack's parts.
    std::map<std::string, NodePtr> combiSeed() const;
    // Whether the seeds are the stand-ins that this project generates.
    bool generated() const;

private:
    Nodes load(std::string_view name, std::string_view damaged, const char* code) const;
    // The song node of the device library; `code` names the loader that failed.
    NodePtr librarySong(const char* code) const;

    Path folder_;
};

Bytes productKey(const Node& entry);
// Every length-prefixed copy of `old` in the leaves below becomes `replacement`.
void replaceLP(const Nodes& nodes, ByteView old, ByteView replacement);
// Adds the registry entries of the kinds that the song does not list yet.
void add45IL(Node& song, const std::vector<Bytes>& kinds, const SeedFolder& seeds);

}  // namespace trell::Reason
