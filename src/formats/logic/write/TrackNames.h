// Track names as the records hold them: unique while the stages look tracks up by name, at most 255 characters, and
// put back in the end.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string_view>

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"

namespace trell::Logic {

// Real projects hold names of 67 characters and more; longer than this, a name is cut, with a warning.
inline constexpr size_t trackNameLength = 255;
// A track's name as its environment object holds it, and as the stages that find the track by name look for it: the
// first 255 characters, none of them cut apart.
std::string writtenTrackName(std::string_view name);
// A warning for each track whose name is longer than a written name.
void warnCutTrackNames(Project& song);

using NamedTracks = std::vector<std::pair<TrackPtr, std::string>>;
using Aliases = std::map<std::string, std::string>;  // alias to the name it stands for

// The names Logic keeps for itself, which no written track or stack takes.
inline constexpr std::array<std::string_view, 4> reservedNames{"Preview", "Click", "Stereo Out", "Master"};
bool isReservedName(std::string_view name);

// An alias: the name's first 56 Unicode scalars, U+007F and the number.
inline constexpr char aliasMark = 0x7F;
std::string aliasOf(std::string_view name, int64_t number);
// The alias with the first number from `number` on that is none of the names taken, nor found inside a name that
// holds the alias mark.
std::string freeAlias(std::string_view name, int64_t number, const std::set<std::string>& taken,
                      const std::vector<std::string>& marked);

// The song's track names that hold the alias mark, which an alias must not be part of: the names are put back, and
// the warnings rewritten, by finding the aliases in them.
std::vector<std::string> markedNames(const Project& song);
// Names made unique across both lists; a name taken already, or one Logic keeps, gets an alias.
Aliases aliasTrackNames(NamedTracks& instruments, NamedTracks& audio, const std::vector<std::string>& marked);
void renameTracks(LogicProjectData& data, const std::vector<std::string>& instruments,
                  const std::vector<std::string>& audio);
void restoreTrackNames(LogicProjectData& data, const Aliases& aliases);
// Writes each region's length, in ticks, into its sequence; 0 leaves it.
void setMidiRegionLengths(LogicProjectData& data, const std::vector<int64_t>& lengths);
// The song's end, in ticks.
void setProjectEnd(LogicProjectData& data, int64_t endTick);
// Removes the seed's own track of a kind that the song does not use; the removed track's name, or none.
std::optional<std::string> dropDonorTrack(LogicProjectData& data, bool instrument);

}  // namespace trell::Logic
