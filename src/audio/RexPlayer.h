// Which loop a Dr. Octo Rex loop player holds. Reason keeps the loop's file in an encoded part of the song, so the
// player's patch bytes are searched for its slot records, its file references and file URLs, and the files are looked
// for on this computer. Nothing here throws.
#pragma once

#include "base/Bytes.h"
#include "base/Path.h"
#include "model/Plugin.h"

namespace trell::Rex2 {

inline constexpr std::string_view rexType = "Dr.REX Loop Player";

// A loaded slot: its number 0 to 7 and its number of slices.
struct Slot {
    int64_t slot;
    int64_t slices;

    auto operator<=>(const Slot&) const = default;
};

// A file reference in a player's data.
struct Ref {
    std::string folder;
    std::string refill;             // the ReFill sound bank the file lies in
    std::vector<std::string> path;  // volume name first
    std::string url;                // the first folder URL, as a path
};

std::vector<Slot> octoSlots(ByteView patch);
// Reference i belongs to slot number i.
std::vector<Ref> octoRefs(ByteView patch);
// As paths: the scheme gone, percent-decoded.
std::vector<std::string> fileURLs(ByteView bytes);
// The file the device's patch was loaded from; empty when it names none.
std::string patchFile(ByteView patch);
// The loop files that a .drex patch file lists.
std::vector<Path> drexLoops(const Path& patch);
// The REX files in a folder, sorted by name.
std::vector<Path> rexFiles(const Path& folder);
// Where a reference points, for the user.
std::string whereText(const Ref& ref);

// None when the data holds no slot record. `small` holds the player's one-byte parameters.
std::optional<RexLoop> octoRex(ByteView patch, const std::map<int, int64_t>& small, std::string_view deviceName,
                               std::string_view patchName);

}  // namespace trell::Rex2
