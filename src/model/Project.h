// The song: what every reader fills, every pass changes in place and every writer reads.
// Positions are in beats (quarter notes) and levels are linear gains, unless a field says otherwise.
#pragma once

#include "model/DAWFormat.h"
#include "model/ExtValue.h"
#include "model/TempoMap.h"
#include "model/TodoList.h"
#include "model/Track.h"

namespace trell {

struct MeterPoint {
    double beat;
    int num;
    int den;

    bool operator==(const MeterPoint&) const = default;
};

struct Marker {
    double beat;
    std::string name;

    bool operator==(const Marker&) const = default;
};

// A row of the clip launcher. Launching it sets the song's tempo and time signature where it has them.
struct Scene {
    std::string name;
    std::optional<double> bpm;
    std::optional<std::pair<int, int>> meter;  // numerator, denominator
};

// How many of each thing there are, or were written, by the name that reports show.
using Counts = std::map<std::string, int64_t>;

struct Project {
    Project() = default;
    Project(Project&&) = default;
    Project& operator=(Project&&) = default;

    std::string name = "Untitled";
    std::optional<DAWFormat> sourceFormat;  // none for a song that no reader made
    std::string sourceApp;
    std::vector<TempoPoint> tempo{{0, defaultBPM}};
    AutomationPtr tempoAutomation;  // set when the tempo changes gradually; `tempo` then holds it as steps
    std::vector<MeterPoint> meter{{0, 4, 4}};
    std::vector<Marker> markers;
    int sampleRate = 48000;
    std::vector<TrackPtr> tracks;  // the top level
    ChannelPtr master = std::make_shared<Channel>();
    std::vector<Scene> scenes;
    std::vector<GroovePtr> grooves;  // the pool that clips take their grooves from
    double grooveAmount = 100;       // percent of its groove that each clip plays, 0 to 131.25: Live's global amount
    std::string key;                 // "C major"; empty when unknown

    // What the user is told.
    std::vector<std::string> warnings;
    std::vector<std::string> lost;
    // The key of the extension record that holds the data of a not-carried item, for the items that one holds.
    std::map<std::string, std::string> lostKeptIn;
    TodoList todo;

    std::map<std::string, ExtValue> ext;  // extension records by name

    // A not-carried item whose data the extension record `record` holds.
    void loseKept(std::string item, const std::string& record);

    // Depth first, each track before its children.
    std::vector<TrackPtr> allTracks() const;
    // The first tempo.
    double bpm() const;
    // Whether any clip lies on the timeline.
    bool hasArrangement() const;
    Counts stats() const;
};

// The lanes of the tracks' channels and the master.
std::vector<AutomationPtr> channelLanes(const Project& song);
// Those, the tempo lane, and the lanes of all clips. A lane that clips share is listed for each.
std::vector<AutomationPtr> allLanes(const Project& song);

// One line for each extension record, saying that the target cannot hold it.
std::vector<std::string> extSummary(const Project& song);

}  // namespace trell
