// The stages of a Reason write after its tracks: the rack's columns, the mixer plan, the root folder, the tempo and the
// song settings, and what the song's timeline loses.
#pragma once

#include <string>
#include <vector>

#include "formats/reason/write/Plan.h"
#include "formats/reason/write/Rack.h"
#include "formats/reason/write/Template.h"

namespace trell::ReasonWriter {

class SongSettings {
public:
    SongSettings(Project& song, const Plan& plan, const Rack& rack, const SeedFolder& seeds, TemplateSong& doc)
        : song_(song), plan_(plan), rack_(rack), seeds_(seeds), doc_(doc) {}

    // `returnDevices` go beside the master in its rack column.
    void write(int64_t sequencerTracks, const std::vector<int64_t>& returnDevices);

private:
    void writeRack(const std::vector<int64_t>& returnDevices);
    void writePlan();
    // The tempo lane when the tempo changes; the tempo the song starts at.
    double writeTempo();
    // The song's length in ticks, in time: at the tempo, or along the tempo's changes.
    double lengthInSeconds(double tempo) const;

    Project& song_;
    const Plan& plan_;
    const Rack& rack_;
    const SeedFolder& seeds_;
    TemplateSong& doc_;
};

// The song keeps one time signature, its first, and no markers: the others go to `lost`.
void loseTimeline(const Project& song, std::vector<std::string>& lost);

}  // namespace trell::ReasonWriter
