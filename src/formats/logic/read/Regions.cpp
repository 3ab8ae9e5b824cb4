/*
 * Builds the MIDI clips of the tracks from a project's records. readMidiRegions first indexes the
 * records by sequence number and finds the placements, then sorts out take folders, automation and
 * the chord track, and hands the rest to RegionReader::region one at a time. That method joins a
 * placement with the notes, events, name and colour stored under its sequence, applies the
 * region's and the track's parameters and adds a clip to the track. RegionReader carries the
 * unrolling budget and the counts from region to region, so report must come after the last of
 * them.
 */
#include "formats/logic/read/Regions.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/read/Automation.h"
#include "formats/logic/read/AutomationFolders.h"
#include "model/Colours.h"
#include "model/LogicTaper.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

constexpr std::string_view chordRoots[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
// Each mask has bit i set for a tone i semitones above the root: 0x091 has bits 0, 4 and 7, a
// major triad, whose suffix is empty.
constexpr std::pair<int, std::string_view> chordQualities[] = {
    {0x091, ""},     {0x089, "m"},    {0x049, "dim"}, {0x111, "aug"},   {0x085, "sus2"},
    {0x0A1, "sus4"}, {0x081, "5"},    {0x491, "7"},   {0x891, "maj7"},  {0x489, "m7"},
    {0x449, "m7b5"}, {0x249, "dim7"}, {0x291, "6"},   {0x289, "m6"},    {0x095, "add9"},
    {0x495, "9"},    {0x895, "maj9"}, {0x48D, "m9"},  {0x4A1, "7sus4"},
};
constexpr int64_t defaultRegionLength = 3840;  // a bar of 4/4
constexpr int64_t longestRegion = 0x0FFFFFFF;

// What the records hold for each sequence number. Numbers can repeat: first keeps the earliest
// sequence record and last the latest, and the two are read for different things, name and fields
// from last, automation and chord track from first.
struct SequenceIndex {
    std::unordered_map<int64_t, ByteView> last;
    std::unordered_map<int64_t, ByteView> first;
    std::unordered_map<int64_t, std::vector<ByteView>> events;
    std::unordered_map<int64_t, std::vector<ByteView>> rows;
    std::unordered_map<int64_t, int> colours;
    std::unordered_map<int64_t, std::vector<Note>> notes;
    std::unordered_map<int64_t, std::vector<RegionEvent>> controls;

    std::string name(int64_t n) const {
        const auto found = last.find(n);
        return found == last.end() ? "" : SequenceView(found->second).name();
    }
    bool isAutomation(int64_t n) const {
        const auto found = first.find(n);
        return found != first.end() && SequenceView(found->second).name().starts_with("*Automation");
    }
    // The field's offset is moved by the record's own shift. A number without a sequence record
    // gives none, which the callers below turn into 0 or false.
    template <Scalar T>
    std::optional<T> field(int64_t n, Field<T> field) const {
        const auto found = last.find(n);
        if (found == last.end()) return std::nullopt;
        const SequenceView view(found->second);
        return view.tryGet(field + view.shift());
    }
    int64_t length(int64_t n) const { return field(n, Sequence::regionLength).value_or(0); }
    int64_t delay(int64_t n) const { return field(n, Sequence::seqDelay).value_or(0); }
    // Bit 2 set means that the clip length is on, and a missing field counts as on.
    bool clipOff(int64_t n) const {
        const auto flags = field(n, Sequence::clipFlags);
        return flags && (*flags & 4) == 0;
    }
    // Takes both an event record and a row record under the number, with a row of type 1 or 6 that
    // is counted. The size is tested first, before the row's fields are read.
    bool isTakeFolder(int64_t n) const {
        if (!events.contains(n)) return false;
        const auto found = rows.find(n);
        if (found == rows.end()) return false;
        return std::ranges::any_of(found->second, [](ByteView raw) {
            const RecordView row(raw);
            return row.size() > 40 && row.get(Row::rankWord) != Row::uncounted &&
                   (row.get(Row::rowType) == 1 || row.get(Row::rowType) == 6);
        });
    }
};

// Finds notes by their bytes rather than by walking events: it steps 4 bytes at a time until
// status, flags and mark all fit, then jumps over the whole note so that its inside is not tested
// as another start. Times come out in beats.
std::vector<Note> notesOf(ByteView payloadBytes) {
    const ByteReader payload(payloadBytes);
    std::vector<Note> notes;
    if (payload.size() <= 31) return notes;
    for (int64_t o = 0; o + NoteEvent::size <= payload.size();) {
        const uint8_t status = payload.at(NoteEvent::status + o);
        const bool isNote = (status & 0xF0) == 0x90 && (payload.at(NoteEvent::flagsByte + o) & 0x80) == 0 &&
                            payload.at(NoteEvent::mark + o) == NoteEvent::noteMark;
        if (!isNote) {
            o += 4;
            continue;
        }
        const double tick = Events::ticksAt(payload, o, NoteEvent::position);
        // A length of 0 is raised to one tick, and below a velocity of 0 to 1.
        const double length = std::max<uint32_t>(1, payload.at(NoteEvent::length + o));
        notes.push_back({tick / Events::ticksPerBeat, length / Events::ticksPerBeat, payload.at(NoteEvent::pitch + o),
                         std::clamp<int>(payload.at(NoteEvent::velocity + o), 1, 127), status & 0x0F, 64});
        o += NoteEvent::size;
    }
    return notes;
}

// The events of a region besides its notes. Each takes one 16-byte slot, and a slot whose byte 7 has bit 7 set
// continues the event before it. Byte 1 holds the event's flags, as it does a note's.
std::vector<RegionEvent> controlsOf(ByteView payloadBytes) {
    const ByteReader payload(payloadBytes);
    std::vector<RegionEvent> events;
    for (int64_t o = 0; payload.has(o, Events::slot); o += Events::slot) {
        const uint8_t status = payload.at(AutomationEvent::status + o);
        if (status == EndEvent::status && payload.at(EndEvent::position + o) == EndEvent::endMark) break;
        // Leaves the channel messages 0xA0-0xEF: notes, at 0x90-0x9F, fall below that range, and
        // statuses from 0xF0 up belong to no channel.
        if ((payload.at(NoteEvent::flagsByte + o) & 0x80) != 0 || status < 0xA0 || status >= 0xF0) continue;
        events.push_back(
            {clampToInteger<int64_t>(roundHalfEven(Events::ticksAt(payload, o, AutomationEvent::position))), status,
             payload.at(AutomationEvent::id + o), payload.at(AutomationEvent::value + o) / LogicTaper::fixedPointOne});
    }
    return events;
}

SequenceIndex indexSequences(const std::vector<LRecord>& records) {
    SequenceIndex index;
    for (const LRecord& record : records) {
        // Shorter records are passed over before their class and number are read.
        if (std::ssize(record.raw) <= 35) continue;
        const RecordView view(record);
        if (view.seqClass() != sequenceClass) continue;
        const int64_t n = view.sequenceNumber();
        if (record.tag == Tag::sequence) {
            index.last[n] = record.raw;
            index.first.emplace(n, record.raw);
            const SequenceView sequence(record.raw);
            // A later record that gives no colour leaves the earlier one's in place.
            if (sequence.size() > 55 && sequence.nameLength() <= 255) {
                if (const auto colour = sequence.tryGet(Sequence::seqColour + sequence.shift()))
                    index.colours[n] = *colour;
            }
        } else if (record.tag == Tag::events) {
            index.events[n].push_back(record.raw);
            std::vector<Note> notes = notesOf(view.payload());
            // A later event record replaces the notes only if it has some of its own: after
            // records with 5, 0 and 3 notes the 3 remain, after 5 and 0 the 5. The controls go by
            // the same rule.
            if (!notes.empty()) index.notes[n] = std::move(notes);
            std::vector<RegionEvent> controls = controlsOf(view.payload());
            if (!controls.empty()) index.controls[n] = std::move(controls);
        } else if (record.tag == Tag::row) {
            index.rows[n].push_back(record.raw);
        }
    }
    return index;
}

struct Chord {
    double tick;
    std::string name;
    auto operator<=>(const Chord&) const = default;
};

// Walks the placements inside the chord track's sequences, where a placement's child sequence
// holds the chord. The chords end up in one warning, in time order.
void reportChords(const std::vector<Placement>& placements, const SequenceIndex& index,
                  const std::set<int64_t>& harmonies, Project& song) {
    std::vector<Chord> chords;
    for (const Placement& p : placements) {
        if (p.marker != PlacementEvent::midiRegion || p.seqClass != sequenceClass || !harmonies.contains(p.seq) ||
            !p.child) {
            continue;
        }
        const auto records = index.events.find(*p.child);
        if (records == index.events.end()) continue;
        for (const ByteView raw : records->second) {
            const ByteReader payload(RecordView(raw).payload());
            const std::optional<int64_t> d = payload.find(ChordEvent::mark);
            if (!d || !payload.has(*d, ChordEvent::size)) continue;
            const int mask = payload.at(ChordEvent::chordMask + *d) & 0x0FFF;
            const int bass = payload.at(ChordEvent::chordBass + *d);
            const int kind = payload.at(ChordEvent::chordKind + *d);
            const int root = payload.at(ChordEvent::chordRoot + *d);
            // Anything else is passed over and the next event record of the child is tried; the
            // first chord that fits ends the search, so a placement gives at most one.
            if ((kind != 2 && kind != 3) || root > 11) continue;
            chords.push_back({p.tick, chordName(mask, root, bass > 11 ? std::nullopt : std::optional(bass))});
            break;
        }
    }
    if (chords.empty()) return;
    std::ranges::stable_sort(chords);
    std::vector<std::string> names;
    // Ten chords give the count 10, eight names and an ellipsis.
    for (size_t i = 0; i < chords.size() && i < 8; ++i) names.push_back(chords[i].name);
    song.warnings.push_back(fmt::format("Logic Chord Track: {} chords not converted ({}{})", chords.size(),
                                        join(names, ", "), chords.size() > 8 ? ", …" : ""));
}

}  // namespace

namespace {

// Tests many fields since the caller tries offsets 4 bytes apart, and bytes inside another event
// could pass for a start. A position below 135 * 256 = 34560 or a track of 0 is refused. The
// caller has made sure that a whole placement fits at o.
bool startsPlacement(const ByteReader& payload, int64_t o) {
    return (Events::startsEvent(payload, o, PlacementEvent::midiRegion) ||
            Events::startsEvent(payload, o, PlacementEvent::audioRegion)) &&
           payload.at(PlacementEvent::position + o) >> 8 > 134 && payload.at(PlacementEvent::zero + o) == 0 &&
           payload.at(PlacementEvent::mark + o) == PlacementEvent::placementMark &&
           payload.at(PlacementEvent::mark2 + o) == PlacementEvent::placementMark2 &&
           payload.at(PlacementEvent::track + o) != 0;
}

Placement placementAt(const ByteReader& payload, int64_t o, const RecordView& sequence) {
    Placement p;
    p.marker = payload.at(PlacementEvent::status + o);
    p.track = payload.at(PlacementEvent::track + o);
    p.tick = Events::ticksAt(payload, o, PlacementEvent::position, Events::regionStart);
    // Audio and MIDI placements keep the reference in different fields; the two lowest bits are no
    // part of the number, so 13 means 3. The child reference is cut the same way.
    p.regionIndex = (p.marker == PlacementEvent::audioRegion ? payload.at(PlacementEvent::regionRef + o)
                                                             : payload.at(PlacementEvent::sequenceRef + o)) >>
                    2;
    p.k = payload.at(PlacementEvent::regionNumber + o);
    p.seq = sequence.sequenceNumber();
    p.seqClass = sequence.seqClass();
    if (const uint32_t child = payload.at(PlacementEvent::childRef + o); child != PlacementEvent::noChild) {
        p.child = child >> 2;
    }
    p.params.flags = payload.at(PlacementEvent::placementFlags + o);
    // Only the low four bits count, for the gate too, which keeps both within 0-15: 0x16 reads as
    // 6.
    p.params.dynamics = payload.at(PlacementEvent::dynamics + o) & 0x0F;
    p.params.velocityOffset = payload.at(PlacementEvent::velocityOffset + o);
    p.params.transpose = payload.at(PlacementEvent::transpose + o);
    p.params.gate = payload.at(PlacementEvent::gate + o) & 0x0F;
    p.params.loopEnd = payload.at(PlacementEvent::loopEnd + o);
    p.params.pitchSource = payload.at(PlacementEvent::pitchSource + o);
    p.follows = (payload.at(PlacementEvent::followFlags + o) & 0x80) != 0;
    return p;
}

}  // namespace

// Looks through the event records of all sequences, in record order, and leaves the filtering by
// sequence and kind to the callers. A match moves on by a whole placement and a miss by 4 bytes.
std::vector<Placement> findPlacements(const std::vector<LRecord>& records) {
    std::vector<Placement> placements;
    for (const LRecord& record : records) {
        if (record.tag != Tag::events) continue;
        const RecordView view(record);
        const ByteReader payload(view.payload());
        for (int64_t o = 0; o + PlacementEvent::size <= payload.size();) {
            if (startsPlacement(payload, o)) {
                placements.push_back(placementAt(payload, o, view));
                o += PlacementEvent::size;
            } else {
                o += 4;
            }
        }
    }
    return placements;
}

// None when there is no song record, its field can't be read, or the end falls outside 1 to
// longestRegion; open loops then play once.
std::optional<int64_t> projectEnd(const std::vector<LRecord>& records) {
    const auto song = std::ranges::find(records, Tag::song, &LRecord::tag);
    if (song == records.end()) return std::nullopt;
    const std::optional<uint32_t> stored = RecordView(*song).tryGet(Song::songEnd);
    if (!stored) return std::nullopt;
    // Widened first, so that an end before the song's start goes negative and is refused instead
    // of wrapping round.
    const int64_t end = int64_t{*stored} - Events::songStart;
    if (end < 1 || end > longestRegion) return std::nullopt;
    return end;
}

// Mask 0x489 on root 9 over bass 4 gives Am7/E. An unlisted mask is spelled out by its intervals
// without the root: 0x083 on root 0 gives C(1,7).
std::string chordName(int mask, int root, std::optional<int> bass) {
    std::string quality;
    if (const auto known = std::ranges::find(chordQualities, mask, &std::pair<int, std::string_view>::first);
        known != std::end(chordQualities)) {
        quality = known->second;
    } else {
        std::vector<std::string> tones;
        for (int i = 1; i <= 11; ++i) {
            if ((mask >> i) & 1) tones.push_back(std::to_string(i));
        }
        quality = "(" + join(tones, ",") + ")";
    }
    std::string name = std::string(chordRoots[root % 12]) + quality;
    if (bass) name += "/" + std::string(chordRoots[*bass % 12]);
    return name;
}

// None also when the colour is the track's, so that the clip stores a colour only where it
// differs.
Color ownColour(std::optional<int> index, const Color& trackColour) {
    if (!index) return std::nullopt;
    Color colour = Colours::logicHex(*index);
    return colour == trackColour ? std::nullopt : colour;
}

namespace {

// The sequences whose placements are no regions of the arrange.
struct Excluded {
    std::set<int64_t> roots;      // of the automation
    std::set<int64_t> holders;    // the automation of one object each
    std::set<int64_t> harmonies;  // the chord track
};

// The chord track is known by its name alone, taken from the first record of the number.
Excluded excludedSequences(const std::vector<LRecord>& records, const SequenceIndex& index) {
    AutomationFolders automation = automationFolders(records);
    Excluded excluded{std::move(automation.roots), std::move(automation.holders), {}};
    for (const auto& [n, raw] : index.first) {
        if (SequenceView(raw).name() == "Global Harmonies") excluded.harmonies.insert(n);
    }
    return excluded;
}

// A set, so a folder placed several times is counted once in the warning. It must be complete
// before regions are read, since a placement may come before that of the folder it lies in.
std::set<int64_t> takeFolders(const std::vector<Placement>& placements, const SequenceIndex& index, Project& song) {
    std::set<int64_t> folders;
    for (const Placement& p : placements) {
        if (p.marker == PlacementEvent::midiRegion && p.child && index.isTakeFolder(*p.child)) folders.insert(*p.child);
    }
    if (!folders.empty()) {
        song.warnings.push_back(fmt::format(
            "{} take folders: only regions outside take folders are converted in this version", folders.size()));
    }
    return folders;
}

struct RowParams {
    std::map<int, TrackParams> params;
    std::set<int> noTranspose;
};

// The track parameters of each row. An external instrument takes a negative delay in milliseconds as its latency.
RowParams rowParameters(const TrackTables& tables) {
    RowParams rows;
    for (const auto& [row, object] : tables.rowObjects) {
        if (!tables.objects.contains(object)) continue;
        if (const auto params = tables.trackParamsOf.find(object); params != tables.trackParamsOf.end()) {
            rows.params[row] = params->second;
        }
        if (tables.noTransposeObjects.contains(object)) rows.noTranspose.insert(row);
    }
    for (auto& [row, params] : rows.params) {
        // A delay of -12 ms becomes a latency of 12 on the first external plug-in of the channel;
        // without such a plug-in the delay stays with the notes.
        if (!params.delayMs || *params.delayMs >= 0) continue;
        const auto track = tables.rowTracks.find(row);
        if (track == tables.rowTracks.end()) continue;
        const auto& plugins = track->second->channel->plugins;
        const auto plugin =
            std::ranges::find_if(plugins, [](const PluginPtr& each) { return each->external.has_value(); });
        if (plugin == plugins.end()) continue;
        (*plugin)->external->latencyMs = -*params.delayMs;
        // Both forms are cleared: with delayMs alone gone, applyTrackParams would fall back to the
        // delay in ticks.
        params.delay = 0;
        params.delayMs.reset();
    }
    return rows;
}

// The stored notes of a region, and its length in ticks.
std::pair<std::vector<RegionNote>, int64_t> storedContent(const SequenceIndex& index, const Placement& p) {
    // The child's sequence is the content, or the region's own when there is no child. A child
    // without notes falls back to the region's own notes, but the length still comes from the
    // child.
    const int64_t content = p.child.value_or(p.regionIndex);
    const std::vector<Note>* stored = nullptr;
    if (const auto notes = index.notes.find(content); notes != index.notes.end()) {
        stored = &notes->second;
    } else if (const auto fallback = index.notes.find(p.regionIndex); fallback != index.notes.end()) {
        stored = &fallback->second;
    }
    std::vector<RegionNote> notes;
    double lastEnd = 0;
    if (stored) {
        for (const Note& note : *stored) {
            notes.push_back(
                {clampToInteger<int64_t>(roundHalfEven(note.time * Events::ticksPerBeat)), note.key, note.velocity,
                 clampToInteger<int64_t>(roundHalfEven(note.duration * Events::ticksPerBeat)), note.channel});
            lastEnd = std::max(lastEnd, (note.time + note.duration) * Events::ticksPerBeat);
        }
    }
    int64_t length = index.length(content);
    // An unusable length is made from the notes: the end of the last one, but at least a bar, so
    // notes ending at 2000 give 3840 and at 5000 give 5000.
    if (length < 1 || length > longestRegion) {
        length = std::max<int64_t>(defaultRegionLength, clampToInteger<int64_t>(lastEnd, 0, longestRegion));
    }
    return {std::move(notes), length};
}

// The lanes of a clip from the events of its region: one for each controller, the pressure and the bend of each MIDI
// channel, each value holding until the next. Events before the clip's start hold from it. Program changes and
// polyphonic pressure have no lane, and are counted.
struct ClipLanes {
    // Both counts add up from clip to clip, for the report at the end.
    int64_t programChanges = 0;
    int64_t keyPressure = 0;

    std::vector<AutomationPtr> of(const std::vector<RegionEvent>& events) {
        std::map<std::pair<uint8_t, uint16_t>, std::vector<AutoPoint>> points;
        for (const RegionEvent& event : events) {
            if (!isMidiLaneStatus(event.status)) {
                ((event.status & 0xF0) == 0xC0 ? programChanges : keyPressure) += 1;
                continue;
            }
            // Only a control change has a number that tells lanes apart; with 0 for the others,
            // pressure and bend get one lane for each channel, which is part of the status.
            const uint16_t id = (event.status & 0xF0) == 0xB0 ? event.id : 0;
            std::vector<AutoPoint>& lane = points[{event.status, id}];
            const double time = static_cast<double>(std::max<int64_t>(0, event.tick)) / Events::ticksPerBeat;
            const double value = midiValue(event.status, event.value);
            // Events must come sorted by tick. Where two fall on one time the later value replaces
            // the earlier: ticks -20 and 0 both land on 0, and the value from 0 holds.
            if (!lane.empty() && lane.back().time == time) {
                lane.back().value = value;
            } else {
                lane.push_back({.time = time, .value = value, .hold = true});
            }
        }
        std::vector<AutomationPtr> lanes;
        for (auto& [key, lane] : points) {
            lanes.push_back(std::make_shared<Automation>(midiTarget(key.first, key.second), std::move(lane),
                                                         std::nullopt, "logic"));
        }
        return lanes;
    }
};

// Reads regions one after another into their tracks. readMidiRegions fills the first five fields
// by position, so their order matters; the rest start empty and gather over the whole read.
struct RegionReader {
    const SequenceIndex& index;
    const TrackTables& tables;
    const RowParams rows;
    const std::optional<int64_t> projectEnd;
    Project& song;
    UnrollBudget budget;
    ClipLanes lanes;
    std::vector<std::set<std::string>> used;
    int muted = 0;
    int chordTrack = 0;
    int keySignature = 0;

    void region(const Placement& p, Track& track);
    // The events of the content's sequence, else of the region's own.
    std::vector<RegionEvent> controlsOf(int64_t content, int64_t own) const {
        for (const int64_t n : {content, own}) {
            if (const auto found = index.controls.find(n); found != index.controls.end()) return found->second;
        }
        return {};
    }
    void report();
};

void RegionReader::region(const Placement& p, Track& track) {
    const int64_t content = p.child.value_or(p.regionIndex);
    auto [notes, length] = storedContent(index, p);
    RegionParams params = p.params;
    // The row's object takes no transposition, so the region's is dropped, on this copy of the
    // parameters alone.
    if (rows.noTranspose.contains(p.track)) params.transpose = 0;
    // The notes keep whole ticks from the region's start; the region alone starts off the tick.
    const auto wholeTick = clampToInteger<int64_t>(std::floor(p.tick));
    AppliedParams applied =
        applyRegionParams(std::move(notes), params,
                          {index.delay(content), length, wholeTick, projectEnd, index.clipOff(content), &budget},
                          controlsOf(content, p.regionIndex));
    int64_t shift = applied.shift;
    length = applied.length;
    // Works on the region's result: a whole tick of 960 with a region shift of -120 goes in as
    // 840, and the two shifts are then added.
    if (const auto trackParams = rows.params.find(p.track); trackParams != rows.params.end()) {
        AppliedParams moved =
            applyTrackParams(std::move(applied.notes), wholeTick + applied.shift, trackParams->second, song.tempo);
        applied.notes = std::move(moved.notes);
        shift += moved.shift;
        applied.used.insert(moved.used.begin(), moved.used.end());
        if (moved.cut >= 1) {
            // The notes were cut in applyTrackParams, length and events were not. An event may go
            // below 0 here; its lane then takes it at 0.
            length = std::max<int64_t>(1, length - moved.cut);
            for (RegionEvent& event : applied.events) event.tick -= moved.cut;
        }
    }
    std::string name = index.name(content);
    if (name.empty()) name = track.name;
    // Built from p.tick and not wholeTick, so the clip keeps the fraction of a tick in its stored
    // start.
    auto clip = std::make_shared<MidiClip>((p.tick + static_cast<double>(shift)) / Events::ticksPerBeat,
                                           static_cast<double>(length) / Events::ticksPerBeat, name);
    clip->muted = (p.params.flags & PlacementEvent::muted) != 0;
    const auto colour = index.colours.find(content);
    clip->color = ownColour(colour == index.colours.end() ? std::nullopt : std::optional(colour->second), track.color);
    for (const RegionNote& note : applied.notes) {
        clip->notes.push_back({static_cast<double>(note.tick) / Events::ticksPerBeat,
                               static_cast<double>(std::max<int64_t>(1, note.length)) / Events::ticksPerBeat, note.key,
                               std::clamp(note.velocity, 1, 127), note.channel, 64});
    }
    std::ranges::stable_sort(
        clip->notes, [](const Note& a, const Note& b) { return std::pair(a.time, a.key) < std::pair(b.time, b.key); });
    clip->automation = lanes.of(applied.events);
    muted += clip->muted;
    track.midiClips.push_back(std::move(clip));
    chordTrack += (p.params.pitchSource & 0x40) != 0;
    keySignature += (p.params.pitchSource & 0x20) != 0;
    used.push_back(std::move(applied.used));
}

// Called once, after the last region: the counts are final only then, and a second call would
// repeat the warnings.
void RegionReader::report() {
    for (std::string& warning : regionParamWarnings(used, muted, chordTrack, keySignature)) {
        song.warnings.push_back(std::move(warning));
    }
    if (lanes.programChanges > 0) {
        song.lost.push_back(
            fmt::format("{} in MIDI regions (the sounds they chose)", counted(lanes.programChanges, "program change")));
    }
    if (lanes.keyPressure > 0) {
        song.lost.push_back(
            fmt::format("{} in MIDI regions", counted(lanes.keyPressure, "polyphonic key pressure event")));
    }
}

}  // namespace

RegionResult readMidiRegions(const std::vector<LRecord>& records, const TrackTables& tables, Project& song) {
    const SequenceIndex index = indexSequences(records);
    RegionResult result;
    result.placements = findPlacements(records);
    result.takeFolders = takeFolders(result.placements, index, song);
    const Excluded excluded = excludedSequences(records, index);
    RegionReader reader{index, tables, rowParameters(tables), projectEnd(records), song};
    for (const Placement& p : result.placements) {
        // Regions inside a take folder are left out here by the sequence they lie in; the folder
        // itself, as a child, is left out below.
        if (p.marker != PlacementEvent::midiRegion || result.takeFolders.contains(p.seq)) continue;
        if (p.seqClass == sequenceClass && (excluded.roots.contains(p.seq) || excluded.harmonies.contains(p.seq))) {
            continue;
        }
        if (p.child && (result.takeFolders.contains(*p.child) || excluded.holders.contains(*p.child) ||
                        index.isAutomation(*p.child))) {
            continue;
        }
        if (const auto track = tables.rowTracks.find(p.track); track != tables.rowTracks.end()) {
            reader.region(p, *track->second);
        }
    }
    reader.report();
    reportChords(result.placements, index, excluded.harmonies, song);
    return result;
}

}  // namespace trell::LogicRead
