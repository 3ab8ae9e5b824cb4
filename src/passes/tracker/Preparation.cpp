/*
 * Runs the target-dependent steps on a song from a tracker format, track by track, and leaves
 * other songs untouched. Each step looks at what the target's writer can hold, then keeps, adjusts
 * or removes the lanes and devices concerned and rewords the track's to-do entries in the same go,
 * so that list and song agree. Entries are found by their wording, so the phrases searched for
 * here must match those that the engine wrote. Velocities come last, for the whole song at once.
 */
#include "passes/tracker/Preparation.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/notes/ArpRates.h"
#include "passes/tracker/EffectEntries.h"
#include "passes/tracker/ExternalInstruments.h"
#include "passes/tracker/Gates.h"
#include "passes/tracker/VelocityLaw.h"
#include "tracker/model/EngineDevices.h"
#include "tracker/report/Wording.h"
#include "tracker/shaping/BendLanes.h"

namespace trell::Tracker {
namespace {

using enum DAWFormat;

constexpr std::array trackerSources{renoise, mod, med, xm, it, s3m, polyend};

// Added to the bend entries of targets that do take the lanes; a target that is not listed gets no
// note. How a text ends matters: addNote also reports missing glide notes when it ends with
// "unbent", as Reason's does and the other two do not.
constexpr std::pair<DAWFormat, std::string_view> bendNotes[] = {
    {dawproject,
     "; the receiving app's instrument keeps its own pitch-bend range: set it to that (the audio copy of a sampler "
     "track, for apps without Audio Units, plays the notes unbent)"},
    {midi, "; the .mid sets that range on the track's channel (RPN 0)"},
    {reason,
     "; the NN-XT that holds the notes keeps its own pitch-bend range: set it to that; the audio track that plays "
     "the sampler's rendering plays the notes unbent"},
};
constexpr std::string_view notWrittenNote =
    "; not written for this app: the converter writes no sampler there yet, so these notes play unbent";

constexpr int logicBendCap = 12;  // semitones

bool isBendLane(const AutomationPtr& lane) { return lane->target.kind == AutoKind::pitchBend; }

// The pointers are shared with the clips, so a change to a point through them changes the song
// itself.
std::vector<AutomationPtr> bendLanes(const Track& track) {
    std::vector<AutomationPtr> lanes;
    for (const MidiClipPtr& clip : track.midiClips)
        std::ranges::copy_if(clip->automation, std::back_inserter(lanes), isBendLane);
    return lanes;
}

std::vector<TodoPtr> bendEntries(const TrackTarget& on) {
    std::vector<TodoPtr> entries = on.entries(Wording::bendWhat);
    std::erase_if(entries,
                  [](const TodoPtr& entry) { return !containsText(entry->problem, Wording::bendAsAutomation); });
    return entries;
}

// Where the note ends with notes played unbent, the glide notes, which are bends of the notes before them, are missing
// too.
bool addNote(Todo& entry, std::string_view note) {
    // An entry that already has the note is left alone, and the false result keeps dropBends from
    // setting its action again.
    if (containsText(entry.problem, note)) return false;
    const bool glides = containsText(entry.problem, Wording::glideNote);
    entry.problem += note;
    if (glides && note.ends_with("unbent")) entry.problem += " and the glide notes are missing";
    return true;
}

void dropBends(const TrackTarget& on) {
    for (const MidiClipPtr& clip : on.track.midiClips) std::erase_if(clip->automation, isBendLane);
    for (const TodoPtr& entry : bendEntries(on)) {
        if (addNote(*entry, notWrittenNote)) entry->action = Wording::bendByHand;
    }
}

void capBendRange(const TrackTarget& on) {
    const std::vector<PluginPtr>& plugins = on.track.channel->plugins;
    const auto holder =
        std::ranges::find_if(plugins, [](const PluginPtr& plugin) { return plugin->sampler != nullptr; });
    if (holder == plugins.end()) return;
    std::optional<int>& range = (*holder)->sampler->bendRange;
    // An empty optional compares as less than any number, so a sampler without a bend range leaves
    // here too, and `*range` can be read below.
    if (range <= logicBendCap) return;

    for (const AutomationPtr& lane : bendLanes(on.track)) {
        // The value is turned into semitones at the old range and back into a bend at the new one.
        // At a range of 24, a quarter of the full bend is 6 semitones, which is half of the full
        // bend at 12.
        for (AutoPoint& point : lane->points) point.value = bendValue(point.value * *range / fullBend, logicBendCap);
    }
    for (const TodoPtr& entry : bendEntries(on)) {
        entry->problem += fmt::format("; Logic's samplers bend at most {0} semitones: the range is {0} there (not {1}) "
                                      "and offsets past it are held",
                                      logicBendCap, *range);
    }
    // Set last: `range` refers to the sampler's own field, and both the rescaling and the text
    // above need the old value.
    range = logicBendCap;
}

void prepareBends(const TrackTarget& on) {
    if (bendLanes(on.track).empty()) return;
    // Comes before the choice by format, so that no range is capped and no note on ranges is added
    // for lanes that are not written.
    if (!on.writesClipLanes()) return dropBends(on);
    if (on.target.format == logic) return capBendRange(on);
    const std::string_view note = lookUp(bendNotes, on.target.format).value_or("");
    if (note.empty()) return;
    for (const TodoPtr& entry : bendEntries(on)) addNote(*entry, note);
}

std::vector<TodoPtr> arpeggiatorEntries(const TrackTarget& on) {
    std::vector<TodoPtr> entries = on.entries(Wording::arpeggiatorWhat);
    std::erase_if(entries, [](const TodoPtr& entry) { return entry->kind != Wording::arpeggiatorKind; });
    return entries;
}

void keepArpeggiator(const TrackTarget& on, Stock::Params& params) {
    constexpr std::string_view nearestRate = "the nearest rate it has";
    const double beats = lookUp(params, "beats").value_or(StockFX::usualArpStep);
    const double rate = StockFX::arpRate(rawValue(on.target.format), beats).beats;
    // A missing gate compares as less than 1 and stays missing. One of 1 or more becomes 0.99 for
    // Live, and the entries then say 99 %.
    const bool shortensGate = on.target.format == ableton && lookUp(params, "gate") >= 1;
    if (shortensGate) params["gate"] = 0.99;

    for (const TodoPtr& entry : arpeggiatorEntries(on)) {
        if (shortensGate) replaceFirst(entry->problem, Wording::fullGate, ", gate 99 %");
        // The rate is mentioned only where the target's nearest one differs from the wanted step,
        // and only once in an entry.
        if (!sameBeat(rate, beats) && !containsText(entry->problem, nearestRate)) {
            entry->problem += fmt::format("; the Arpeggiator steps every {}, {}", fmtBeats(rate), nearestRate);
        }
    }
}

void dropArpeggiator(const TrackTarget& on, const PluginPtr& device) {
    on.remove(device);
    for (const TodoPtr& entry : arpeggiatorEntries(on)) {
        // The first text ends with an opening bracket and the second begins with the closing one,
        // so the two have to change together.
        replaceFirst(entry->problem, Wording::withArpeggiator, "; add an Arpeggiator (");
        replaceFirst(entry->problem, Wording::playsEachChord, ") on this track to hear each chord");
        entry->action = on.target.noteEffectsNeedInstrumentDevice
                            ? "Add an arpeggiator by hand in front of the instrument of these notes: for this app the "
                              "converter writes the track as audio."
                            : "Add an arpeggiator by hand in the app that opens this file (the format has none).";
    }
}

// The group's arpeggios play on its members; where none of them gets its arpeggiator, they are held chords alone.
void prepareGroupArpeggio(const TrackTarget& on) {
    if (on.track.kind != TrackKind::group) return;
    for (const TrackPtr& child : on.track.children) {
        for (const TrackPtr& member : walk(child)) {
            const bool arpeggiated = std::ranges::any_of(member->channel->plugins, [](const PluginPtr& plugin) {
                return hasSource(*plugin, arpeggiatorSource);
            });
            // One member that keeps its arpeggiator is enough for the group's entry to stay true.
            // The question is put to the member, because the answer can depend on its own
            // instrument. Members that prepareDevices has already handled give the same result,
            // since it removes the arpeggiator just where writesNoteEffects is false.
            if (arpeggiated && TrackTarget{on.song, *member, on.target}.writesNoteEffects()) return;
        }
    }
    for (const TodoPtr& entry : on.entries(Wording::groupArpeggioWhat)) {
        replaceFirst(entry->problem, Wording::withMembersArpeggiator,
                     " written there as held chords; add an Arpeggiator to each member by hand (see its entry)");
    }
}

void prepareDevices(const TrackTarget& on) {
    // Walks a copy of the list, because prepareGate and dropArpeggiator erase from the channel's
    // own. The copy also keeps a removed device alive while its settings are still read.
    for (const PluginPtr& device : std::vector(on.track.channel->plugins)) {
        if (hasSource(*device, gateSource)) prepareGate(on, device);
        if (!hasSource(*device, arpeggiatorSource)) continue;
        if (on.writesNoteEffects()) {
            keepArpeggiator(on, device->stock->params);
        } else {
            dropArpeggiator(on, device);
        }
    }
}

}  // namespace

void prepare(Project& song, const WriterHolds& target) {
    if (!song.sourceFormat || !contains(trackerSources, *song.sourceFormat)) return;
    if (song.sourceFormat == med) prepareExternalInstruments(song, target);
    for (const TrackPtr& track : song.allTracks()) {
        const TrackTarget on{song, *track, target};
        prepareBends(on);
        prepareGroupArpeggio(on);
        prepareDevices(on);
        prepareEffectEntries(on);
        prepareVolumeEntries(on);
        prepareAutomationEntries(on);
        song.todo.reindex();  // the steps reword the track's entries in place
    }
    // Runs after the loop so that tracks split off by a gate get their velocities rewritten too.
    // It must not run twice, as it would then translate velocities that are already translated.
    velocityLaw(song, target.format);
}

}  // namespace trell::Tracker
