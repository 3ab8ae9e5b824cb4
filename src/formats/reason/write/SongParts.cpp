/*
 * Turns the model's clips, automation and mixer settings into Reason's nodes and big-endian
 * leaves. noteLanes spreads a track's clips over lanes and gathers what setNoteLane later writes
 * into the lane's head; autoLane and tempoLane reduce their points to tick and value pairs, which
 * saut and laneForm wrap into one long clip. Point lists hold tick differences, so they have to be
 * in time order before they are encoded. PastLastTick collects what does not fit in a song, for
 * one warning per owner. bakeChord edits the model's notes, so it has to run before the clips are
 * written.
 */
#include "formats/reason/write/SongParts.h"

#include <cmath>
#include <limits>

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "fmt/format.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/write/DeviceNodes.h"
#include "model/Colours.h"

namespace trell::Reason {

namespace {

// The clip heads as real songs hold them: a note clip of 8 beats in the palette's colour 23, an automation clip in 14.
constexpr std::array<uint8_t, ClipHeadLayout::size> clipHead{
    0xbc, 0x04, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xe0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x01, 0x17};
constexpr std::array<uint8_t, ClipHeadLayout::size> autoHead{
    0xbc, 0x04, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x01, 0x0e};
constexpr std::array<uint8_t, 11> laneHead{0xbc, 0x03, 0x01, 0x00, 0x00, 0x5b, 0, 0, 0, 0, 0};
constexpr int64_t lowestTempo = 1000;  // 1 bpm
// 999.999 bpm. Both bounds limit the tempo points and are also stored as the lane's range, so the
// two uses must stay the same.
constexpr int64_t highestTempo = 999999;

NodePtr group(std::string kind, std::string tag, Nodes kids) {
    return std::make_shared<Node>(std::move(kind), std::move(tag), std::move(kids));
}

// No value means that the clip names no colour, and noteLanes then falls back to the track's.
std::optional<int> paletteIndex(const Color& colour) {
    if (!colour || colour->empty()) return std::nullopt;
    return Colours::reasonIndex(colour);
}

// Points must come in rising tick order, since just the distance from the previous one is stored:
// ticks 0 and 15360 are written as 0 and 15360, and a further point at 15400 as 40.
Bytes saut(int64_t low, int64_t high, const std::vector<std::pair<int64_t, int64_t>>& points) {
    ByteWriter out(std::endian::big);
    out.putBytes(AutomationClipLayout::mark).putBytes(u32Bytes(low)).putBytes(u32Bytes(high));
    out.put<uint32_t>(narrow<uint32_t>(points.size(), "the number of automation points"));
    int64_t previous = 0;
    for (const auto& [tick, value] : points) {
        out.putBytes(vlq(tick - previous)).putBytes(u32Bytes(value)).putZeros(10);
        previous = tick;
    }
    return out.take();
}

NodePtr laneForm(int parameter, int64_t low, int64_t high, Bytes values, int64_t songTicks) {
    ByteWriter settings(std::endian::big);
    settings.put<uint8_t>(0).put<uint8_t>(narrow<uint8_t>(parameter, "a parameter number")).put<uint8_t>(0);
    settings.putBytes(u32Bytes(low)).putBytes(u32Bytes(high));
    Bytes header(autoHead.begin(), autoHead.end());
    // The clip runs one bar beyond the song, so that a point on the song's last tick still lies
    // inside it, but not beyond the last tick that a song can hold.
    storeBytes(header, ClipHeadLayout::length, u32Bytes(std::min(addTicks(songTicks, ticksPerBar), lastTick)));
    return group("FORM", "LANF",
                 {Node::leaf("LASC", settings.take()), Node::leaf("LANC", Bytes(laneHead.begin(), laneHead.end())),
                  group("CAT ", "LCCT",
                        {group("FORM", "LCFM",
                               {Node::leaf("LCAI", {0}), group("CAT ", "SNCT",
                                                               {group("FORM", "SNIF",
                                                                      {Node::leaf("SNIC", std::move(header)),
                                                                       Node::leaf("SAUT", std::move(values))})})})})});
}

}  // namespace

// Signed overflow is undefined in C++, so the sum is checked as it is made. The failure reports
// the sum as a double because the integer result cannot hold it.
int64_t addTicks(int64_t a, int64_t b, std::source_location where) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        detail::failOutOfRange("a time in the song", static_cast<double>(a) + static_cast<double>(b), where);
    }
    return sum;
}

// Asking has a side effect: a tick that does not fit is counted for the warning. Ask once per
// point, or it is counted twice. Negative ticks pass, and callers move them to the start
// themselves.
bool PastLastTick::holds(int64_t tick, Kind kind) {
    if (tick <= lastTick) return true;
    ++counts_.at(kind);
    return false;
}

void PastLastTick::warn(std::string_view owner, std::vector<std::string>& warnings) const {
    // Indexed by the same number as the counts, so the words must stand in the order of Kind.
    constexpr std::array<std::string_view, 4> words{"note", "controller point", "automation point", "tempo point"};
    std::vector<std::string> parts;
    for (size_t kind = 0; kind < counts_.size(); ++kind) {
        if (counts_[kind] > 0) parts.push_back(counted(counts_[kind], words[kind]));
    }
    if (parts.empty()) return;
    // The beat in the text follows from 15360 ticks a beat: 139,810 * 15360 = 2,147,481,600, the
    // last whole beat below 2^31 = 2,147,483,648.
    warnings.push_back(fmt::format("{}: {} past beat 139,810 not written (a Reason song holds 2^31 ticks)", owner,
                                   join(parts, " and ")));
}

int64_t ticksOf(double beats) { return toInteger<int64_t>(roundHalfEven(beats * ticksPerBeat), "a time in the song"); }

int64_t ticksBetween(double start, double end) {
    return toInteger<int64_t>(trell::ticksBetween(start, end, ticksPerBeat), "a time in the song");
}

// Seven bits a byte, highest group first, with the top bit set on all but the last byte: 300 is 2
// * 128 + 44 and gives 0x82 0x2C. A negative value gives one byte of its low seven bits, which
// reads back as another number, so callers sort their ticks first.
Bytes vlq(int64_t value) {
    if (value < 0) return {static_cast<uint8_t>(value & 0x7F)};
    std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value >= 1; value >>= 7) bytes.push_back(static_cast<uint8_t>((value & 0x7F) | 0x80));
    return Bytes(bytes.rbegin(), bytes.rend());
}

// Expects notes sorted by start, with ticks counted from the clip's begin. Velocity is held to 1
// to 127 and a duration to at least one tick. The four zero bytes at the end are an empty
// controller block, which noteLanes cuts off to put the real one there.
Bytes snte(const std::vector<NoteRecord>& notes) {
    ByteWriter out(std::endian::big);
    out.putBytes(NoteListLayout::mark).put<uint32_t>(narrow<uint32_t>(notes.size(), "the number of notes"));
    int64_t previous = 0;
    for (const NoteRecord& note : notes) {
        out.putBytes(vlq(note.start - previous));
        out.put<uint8_t>(static_cast<uint8_t>(note.key & 0x7F));
        out.put<uint8_t>(static_cast<uint8_t>(std::clamp(note.velocity, 1, 127)));
        out.putBytes(vlq(std::max<int64_t>(note.duration, 1))).put<uint8_t>(0);
        previous = note.start;
    }
    out.putZeros(4);
    return out.take();
}

namespace {

// A clip's controller lanes, at ticks from `begin`; a step is two points at one tick. Points before the clip play at
// its start, points at or after its end play nowhere. A Reason lane plays its first value from the clip's start: a
// lane that says nothing before its first point, as a MIDI file's, holds its resting value up to there where it has
// one, so that its first change stays where it was.
Bytes controllerBlock(const MidiClip& clip, int64_t start, int64_t begin, int64_t length, NoteLane& lane,
                      std::vector<std::string>& lost, PastLastTick& past) {
    ByteWriter out(std::endian::big);
    int64_t count = 0;
    // The lanes gather in a writer of their own because their count goes before them and is known
    // only after the loop.
    ByteWriter lanes(std::endian::big);
    std::set<int> held;  // a clip holds one lane of each controller, whatever MIDI channel it came on
    for (const AutomationPtr& automation : clip.automation) {
        const std::optional<ControllerKind> kind = controllerKind(automation->target);
        if (!kind) {
            lost.push_back("clip " + std::string(rawValue(automation->target.kind)) + " automation");
            continue;
        }
        // The first lane of a controller wins, and a later one is reported as lost rather than
        // merged.
        if (!held.insert(kind->number).second) {
            lost.push_back("clip " + std::string(rawValue(automation->target.kind)) + " lane of a second MIDI channel");
            continue;
        }
        std::vector<std::pair<int64_t, int64_t>> points;
        const AutoPoint* previous = nullptr;
        for (const AutoPoint& point : automation->points) {
            const int64_t at = addTicks(start, ticksOf(point.time));
            if (!past.holds(at, PastLastTick::controllerPoint)) continue;
            // Counted from `begin`, which noteLanes may have put before the clip's own start: with
            // start 15360 and begin 15000, a point at clip time 0 lands on tick 360.
            const int64_t tick = std::max<int64_t>(at - begin, 0);
            const int64_t value = clampToInteger<int64_t>(roundHalfEven(point.value), kind->low, kind->high);
            // A held value must not glide to the next one, so it is repeated at the new tick: 10
            // held from tick 0, then 64 at 480, gives (0, 10), (480, 10), (480, 64).
            if (previous && previous->hold && !points.empty() && points.back().second != value &&
                points.back().first < tick) {
                points.emplace_back(tick, points.back().second);
            }
            previous = &point;
            if (tick >= length) continue;
            // Points before the clip all land on tick 0, where the latest replaces the one before:
            // values 10 and 20 ahead of the start leave just (0, 20).
            if (!points.empty() && points.back().first == 0 && tick == 0) points.pop_back();
            if (points.empty() || points.back() != std::pair(tick, value)) points.emplace_back(tick, value);
        }
        // A held value's corner is added before the length is tested, so it can sit at or past the
        // clip's end and has to go here.
        std::erase_if(points, [&](const auto& point) { return point.first >= length; });
        if (points.empty()) continue;
        // With a resting value of 0 and a first change to 64 at tick 960, the lane becomes (0, 0),
        // (960, 0), (960, 64). If both values are equal, no points are added, as the first value
        // sounds from the start anyway.
        if (!automation->holdsFromClipStart() && automation->defaultValue && points.front().first > 0) {
            const int64_t resting =
                clampToInteger<int64_t>(roundHalfEven(*automation->defaultValue), kind->low, kind->high);
            if (points.front().second != resting)
                points.insert(points.begin(), {{0, resting}, {points.front().first, resting}});
        }
        lanes.put<uint16_t>(static_cast<uint16_t>(kind->number)).put<uint8_t>(ControllerLayout::flagOf(kind->number));
        lanes.put<int32_t>(static_cast<int32_t>(kind->low)).put<int32_t>(static_cast<int32_t>(kind->high));
        lanes.put<uint32_t>(narrow<uint32_t>(points.size(), "the number of controller points"));
        int64_t previousTick = 0;
        for (const auto& [tick, value] : points) {
            lanes.putBytes(vlq(tick - previousTick)).put<int32_t>(static_cast<int32_t>(value)).putZeros(10);
            previousTick = tick;
        }
        // The set names a controller once for the whole lane, however many clips use it, while the
        // counter beside it grows with every clip's lane.
        lane.controllers.insert(kind->number);
        ++lane.controllerLanes;
        ++count;
    }
    out.put<uint32_t>(static_cast<uint32_t>(count)).putBytes(lanes.bytes());
    return out.take();
}

// The lanes a track's clips go on: a clip goes on the first lane where it overlaps no clip, since a later clip on one
// lane hides what an earlier one plays under it.
struct LaneState {
    NoteLane lane;
    int64_t end = 0;            // of its last clip
    int64_t earliestStart = 0;  // where a clip may begin without hiding a note of the clips before it
};

}  // namespace

// Places clips first fit, in order of start: clips over beats 0 to 4, 2 to 6 and 4 to 8 take lanes
// 1, 2 and 1. The sort works on a copy of the list, so the track keeps its own clip order. Clip
// nodes gather bare in their lane, and the last loop wraps them.
std::vector<NoteLane> noteLanes(const Track& track, std::vector<std::string>& lost, std::vector<std::string>& warnings,
                                int trackColour) {
    std::vector<MidiClipPtr> clips = track.midiClips;
    std::ranges::stable_sort(clips, {}, &MidiClip::start);
    std::vector<LaneState> lanes;
    int64_t moved = 0;
    PastLastTick past;
    std::set<NoteRecord> sounding;  // at song ticks, as written
    int64_t stacked = 0;
    for (const MidiClipPtr& clip : clips) {
        const int64_t start = ticksOf(clip->start);
        const int64_t end = std::min(
            addTicks(start, std::max<int64_t>(1, ticksBetween(clip->start, clip->start + clip->length))), lastTick);
        std::vector<NoteRecord> notes;  // at song ticks
        for (const Note& note : clip->notes) {
            // The negated test drops a time that is NaN as well as minus infinity, since neither
            // can become a tick.
            if (!(note.time > -std::numeric_limits<double>::infinity())) continue;
            const int64_t at = addTicks(start, ticksOf(note.time));
            if (!past.holds(at, PastLastTick::note)) continue;
            notes.push_back({at, note.key, note.velocity, ticksBetween(note.time, note.time + note.duration)});
        }
        if (std::max<int64_t>(start, 0) > lastTick) {
            // A clip past the end: its notes are counted above, its controller points here.
            for (const AutomationPtr& automation : clip->automation) {
                // Automation with no matching controller would not have been written anyway, so
                // its points stay out of the count.
                if (!controllerKind(automation->target)) continue;
                for (const AutoPoint& point : automation->points)
                    past.holds(addTicks(start, ticksOf(point.time)), PastLastTick::controllerPoint);
            }
            continue;
        }
        // The code below reads the front note as the earliest.
        std::ranges::sort(notes);
        // A muted clip goes on a muted lane, which Reason holds as silent.
        const auto free = std::ranges::find_if(lanes, [&](const LaneState& lane) {
            // A clip may start on the very tick where the lane's last one ends.
            return lane.lane.muted == clip->muted && lane.end <= std::max<int64_t>(start, 0);
        });
        LaneState& lane = free != lanes.end() ? *free : lanes.emplace_back(LaneState{.lane{.muted = clip->muted}});
        int64_t begin = std::max<int64_t>(start, 0);
        // Notes ahead of the clip pull its begin back as far as the lane allows. With a clip at
        // tick 1000, a first note at 700 and earliestStart 801, begin becomes 801; with
        // earliestStart 0 it would be 700.
        if (!notes.empty() && notes.front().start < begin) {
            begin = std::max(notes.front().start, std::min(lane.earliestStart, begin));
        }
        // Measured from the moved begin, so the clip still ends where it did. A clip that ends
        // before the song starts keeps a length of one tick.
        const int64_t length = std::max<int64_t>(1, end - begin);
        for (NoteRecord& note : notes) {
            // In that example the note at 700 still lies before 801: if it lasts 200 ticks it ends
            // at 900, so it is written at 801 with 99 ticks.
            if (note.start < begin) {
                // Held where the clip starts, and still ending where it ended.
                note.duration = std::max<int64_t>(1, addTicks(note.start, note.duration) - begin);
                note.start = begin;
                ++moved;
            }
            // A note at or past the clip's end does not sound there, so it reserves no room on the
            // lane and cannot stack with another, though it stays in the list.
            if (note.start - begin < length) {
                lane.earliestStart = std::max(lane.earliestStart, addTicks(note.start, 1));
                // Built with the same limits as snte applies, so that notes which differ in the
                // model but are written alike count as the same.
                const NoteRecord played{note.start, note.key & 0x7F, std::clamp(note.velocity, 1, 127),
                                        std::max<int64_t>(note.duration, 1)};
                if (!clip->muted && !sounding.insert(played).second) ++stacked;
            }
            // From here on the ticks count from the clip's begin; the lane's bookkeeping above
            // needed song ticks.
            note.start -= begin;
        }
        // Notes moved to the begin now share one tick, so their order by the other fields may have
        // changed.
        std::ranges::sort(notes);
        lane.end = std::max(lane.end, begin + length);
        const int colour = paletteIndex(clip->color).value_or(trackColour);
        Bytes header(clipHead.begin(), clipHead.end());
        storeBytes(header, ClipHeadLayout::start, u32Bytes(begin));
        storeBytes(header, ClipHeadLayout::length, u32Bytes(length));
        setSnicColor(header, trackColour, colour);
        Bytes list = snte(notes);
        list.resize(list.size() - 4);  // the empty block of controller lanes
        append(list, controllerBlock(*clip, start, begin, length, lane.lane, lost, past));
        ++lane.lane.clipCount;
        lane.lane.noteCount += std::ssize(notes);
        lane.lane.clips.push_back(
            group("FORM", "SNIF", {Node::leaf("SNIC", std::move(header)), Node::leaf("SNTE", std::move(list))}));
    }
    if (moved > 0) {
        warnings.push_back(fmt::format("'{}': {} note{} that start{} before {} clip, where an earlier clip's notes or "
                                       "the song's start leave no room, start{} with the clip instead",
                                       track.name, moved, moved == 1 ? "" : "s", moved == 1 ? "s" : "",
                                       moved == 1 ? "its" : "their", moved == 1 ? "s" : ""));
    }
    if (stacked > 0) warnings.push_back(stackedNotesPlayOnce(track.name, stacked));
    past.warn("'" + track.name + "'", warnings);
    std::vector<NoteLane> written;
    for (LaneState& lane : lanes) {
        // Up to here the lane held bare clip nodes. They become the children of one group, which
        // takes their place as the lane's content.
        Nodes clipsOfLane = std::move(lane.lane.clips);
        lane.lane.clips = {
            group("FORM", "LCFM", {Node::leaf("LCAI", {0}), group("CAT ", "SNCT", std::move(clipsOfLane))})};
        written.push_back(std::move(lane.lane));
    }
    return written;
}

// The lane must be a group node. A leaf that exists has its bytes replaced and stays in place; a
// missing one is inserted, LASC first, so that LANC can follow it at position 1.
void setNoteLane(Node& lane, std::string_view name, const NoteLane& held) {
    ByteWriter settings(std::endian::big);
    settings.put<uint8_t>(0).put<uint8_t>(0);
    settings.put<uint16_t>(narrow<uint16_t>(held.controllers.size(), "the number of controllers"));
    for (const int number : held.controllers) settings.put<uint16_t>(static_cast<uint16_t>(number));
    settings.putBytes(NoteLaneLayout::tail);
    ByteWriter label(std::endian::big);
    label.putBytes(LaneNameLayout::mark).put<uint8_t>(noteLaneKind);
    label.put<uint32_t>(narrow<uint32_t>(name.size(), "a lane name")).putText(name);
    label.put<uint8_t>(held.muted ? 1 : 0);
    const auto set = [&](std::string_view tag, Bytes raw, size_t at) {
        Nodes& kids = *lane.kids;
        const auto found = std::ranges::find_if(kids, [&](const NodePtr& kid) { return kid->tag == tag; });
        if (found != kids.end()) {
            (*found)->raw = std::move(raw);
        } else {
            kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(std::min(at, kids.size())),
                        Node::leaf(std::string(tag), std::move(raw)));
        }
    };
    set("LASC", settings.take(), 0);
    set("LANC", label.take(), 1);
}

Bytes tfdc(std::string_view name, int64_t tracks, bool root, std::optional<int> colour) {
    ByteWriter out(std::endian::big);
    out.putBytes(FolderLayout::mark).put<uint32_t>(narrow<uint32_t>(name.size(), "a folder name"));
    out.putText(name).put<uint8_t>(root ? 1 : 0);
    const Bytes code = u32Bytes(root ? 0 : colour.value_or(11));
    // Just the low three bytes of the colour number are stored: 11, the colour of a folder that
    // has none, gives 0, 0, 11.
    out.putBytes(ByteView(code).subspan(1)).putBytes(u32Bytes(tracks)).putZeros(2);
    return out.take();
}

// Writes the chord's voices as real notes, and returns false with the track untouched if the first
// note effect is not an enabled chord or cannot be written this way. Call it once per track: the
// plugin stays in the chain, and with a shift of 4 a second call would build 68 on the added 64.
bool bakeChord(Track& track) {
    const auto first =
        std::ranges::find_if(track.channel->plugins, [](const PluginPtr& p) { return StockFX::isNoteFX(p->stock); });
    if (first == track.channel->plugins.end()) return false;
    const Plugin& chord = **first;
    if (chord.stock->kind != "chord" || !chord.enabled) return false;
    // Defaults go in first and the plugin's own values over them, so a parameter that was not
    // stored still takes part in the checks.
    Stock::Params params = StockFX::kindDefaults("chord");
    for (const auto& [name, value] : chord.stock->params) params[name] = value;
    for (int j = 1; j <= 6; ++j) {
        if (const auto chance = lookUp(params, "chance" + std::to_string(j)); chance && *chance < 0.999999999)
            return false;
    }
    if (const auto strum = lookUp(params, "strum"); strum && std::abs(*strum) > 1e-9) return false;
    std::vector<std::pair<int64_t, double>> voices;
    for (int j = 1; j <= 6; ++j) {
        // The clamp keeps a wild value within what an integer holds. Halves round up, so 1.5
        // becomes 2 and -1.5 becomes -1; a shift that rounds to 0 adds no voice.
        const double raw = std::clamp(lookUp(params, "shift" + std::to_string(j)).value_or(0), -1e9, 1e9);
        const auto shift = toInteger<int64_t>(std::floor(raw + 0.5));
        if (shift != 0) voices.emplace_back(shift, lookUp(params, "velocity" + std::to_string(j)).value_or(1.0));
    }
    std::vector<MidiClipPtr> clips = track.midiClips;
    for (const auto& [slot, clip] : track.slots) {
        if (clip.midi()) clips.push_back(clip.midi());
    }
    for (const MidiClipPtr& clip : clips) {
        // Keeps one note per time and key. With 60 and 64 at one time and a shift of 4, the voice
        // of 60 meets the existing 64 and is skipped, while 64 adds 68.
        std::set<std::pair<double, int64_t>> taken;
        for (const Note& note : clip->notes) taken.emplace(note.time + 0.0, note.key);
        // Kept apart until the loop ends: adding to the clip's notes while walking them would
        // break the iteration and give the new voices chords of their own.
        std::vector<Note> added;
        for (const Note& note : clip->notes) {
            for (const auto& [shift, factor] : voices) {
                const int64_t key = note.key + shift;
                if (key < 0 || key > 127 || !taken.emplace(note.time + 0.0, key).second) continue;
                Note voice = note;
                voice.key = static_cast<int>(key);
                const double velocity = std::max(std::min(note.velocity * factor, 1e9), -1e9);
                voice.velocity =
                    static_cast<int>(std::clamp<int64_t>(toInteger<int64_t>(std::floor(velocity + 0.5)), 1, 127));
                added.push_back(voice);
            }
        }
        append(clip->notes, added);
        std::ranges::stable_sort(clip->notes, [](const Note& a, const Note& b) {
            return std::pair(a.time, a.key) < std::pair(b.time, b.key);
        });
    }
    return true;
}

// Expects points in time order. `factor` scales volume alone: 0.5 with a point of 0.8 is written
// as the fader value of 0.4. For the on and off kinds `groupMuted` forces 1 throughout. The result
// is null if no point fits in the song, so callers must test it.
NodePtr autoLane(AutoKind kind, LaneRange range, const std::vector<AutoPoint>& points, int64_t songTicks, double factor,
                 bool groupMuted, PastLastTick& past) {
    std::vector<std::pair<int64_t, int64_t>> pairs;
    const AutoPoint* previous = nullptr;
    for (const AutoPoint& point : points) {
        const int64_t tick = ticksOf(point.time);
        if (!past.holds(tick, PastLastTick::automationPoint)) continue;
        int64_t value = 0;
        if (kind == AutoKind::pan) {
            value = clampToInteger<int64_t>(roundHalfEven(point.value * 100), -100, 100);
        } else if (kind == AutoKind::volume) {
            value = faderValue(factor * point.value);
        } else {
            value = groupMuted || point.value >= 0.5 ? 1 : 0;
        }
        if (previous && previous->hold && !pairs.empty() && pairs.back().second != value) {
            pairs.emplace_back(std::max<int64_t>(tick, 0), pairs.back().second);
        }
        // A point at or before the song's start takes the place of the last pair at tick 0 instead
        // of lining up behind it.
        if (tick <= 0 && !pairs.empty() && pairs.back().first == 0) pairs.pop_back();
        pairs.emplace_back(std::max<int64_t>(tick, 0), value);
        previous = &point;
    }
    if (pairs.empty()) return nullptr;
    return laneForm(range.parameter, range.low, range.high, saut(range.low, range.high, pairs), songTicks);
}

// Sorts a copy, as the song's points may be in any order. Each change is written as a step, with
// the old tempo repeated one tick earlier: 120 bpm, then 90 at tick 15360, gives (0, 120000),
// (15359, 120000), (15360, 90000). At one tick the later point wins, and a repeated tempo adds
// nothing.
std::optional<std::pair<NodePtr, Bytes>> tempoLane(const std::vector<TempoPoint>& points, int64_t songTicks,
                                                   PastLastTick& past) {
    std::vector<TempoPoint> sorted = points;
    std::ranges::stable_sort(sorted, {}, &TempoPoint::beat);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (const TempoPoint& point : sorted) {
        const int64_t tick = std::max<int64_t>(ticksOf(point.beat), 0);
        if (!past.holds(tick, PastLastTick::tempoPoint)) continue;
        const int64_t value = clampToInteger<int64_t>(roundHalfEven(point.bpm * tempoScale), lowestTempo, highestTempo);
        if (!pairs.empty() && pairs.back().first == tick) {
            pairs.back().second = value;
        } else if (!pairs.empty() && pairs.back().second != value) {
            pairs.emplace_back(tick - 1, pairs.back().second);
            pairs.emplace_back(tick, value);
        } else if (pairs.empty()) {
            pairs.emplace_back(tick, value);
        }
    }
    if (pairs.empty()) return std::nullopt;
    ByteWriter settings(std::endian::big);
    // The settings carry the starting tempo and the range; SongSettings::writeTempo stores them on
    // the transport track, next to the lane.
    settings.put<uint32_t>(1).put<uint8_t>(0).put<uint8_t>(0x80).putBytes(u32Bytes(pairs.front().second));
    settings.put<uint8_t>(0).put<uint32_t>(lowestTempo).put<uint32_t>(highestTempo);
    return std::pair(
        laneForm(tempoParameter, lowestTempo, highestTempo, saut(lowestTempo, highestTempo, pairs), songTicks),
        settings.take());
}

FolderMixes folderMix(const Project& song) {
    FolderMixes mixes;
    const auto walk = [&](const auto& self, const TrackPtr& track, double gain, bool muted) -> void {
        // Stored before the track's own settings are applied, so an entry holds just what the
        // folders above pass down. Gain and mute are copies, so one branch does not affect its
        // siblings: a track in a group at 0.5 inside one at 0.8 inherits 0.4.
        mixes[track->serial()] = {gain, muted};
        if (track->kind == TrackKind::group) {
            gain *= track->channel->volume;
            muted = muted || track->channel->mute;
        }
        for (const TrackPtr& child : track->children) self(self, child, gain, muted);
    };
    for (const TrackPtr& track : song.tracks) walk(walk, track, 1, false);
    return mixes;
}

// Folds in what the folders pass down, since they have no channel: an inherited 0.4 with the
// track's own 0.5 is written as the fader value of 0.2, and a mute on either side mutes. Solo is
// the track's own alone.
void setMix(Node& channel, const Track& track, const ReturnIndexes& returns, FolderMix inherited) {
    const NodePtr parm = need(channel, "PARM", "Reason template is damaged");
    const Channel& strip = *track.channel;
    ReasonFX::ParmTable small{{MixerParm::mute, inherited.muted || strip.mute ? 1 : 0},
                              {MixerParm::solo, strip.solo ? 1 : 0}};
    const ReasonFX::ParmTable big{{MixerParm::level, faderValue(inherited.gain * strip.volume)},
                                  {MixerParm::pan, panValue(strip.pan)}};
    for (const Send& send : strip.sends) {
        const TrackPtr target = send.target.lock();
        // A send whose target is gone or has no return index is passed over.
        const int* index = target ? findValue(returns, target->serial()) : nullptr;
        if (!index) continue;
        const int k = *index;
        small[MixerParm::sendOn(k)] = 1;
        small[MixerParm::sendLevel(k)] = sendLevel(send.gain);
        small[MixerParm::sendPreFader(k)] = send.mode == SendMode::pre ? 1 : 0;
    }
    parm->raw = setParm(parm->raw, small, big);
}

void setMaster(Node& master, double level) {
    const NodePtr parm = need(master, "PARM", "Reason template is damaged");
    parm->raw = setParm(parm->raw, {}, {{MixerParm::masterLevel, faderValue(level)}});
}

// `index` must be a valid place in the palette, as it is not checked here. A device without a
// colour word is left as it is. Positions count from the leaf's end: in a leaf of 40 bytes the
// code goes to byte 31, or to byte 26 if byte 1 is 3.
void setDevColor(Node& device, int index) {
    const NodePtr desc = device.child("DESC");
    if (!desc || !hasColourWord(desc->raw)) return;
    Bytes& raw = desc->raw;
    const int64_t length = std::ssize(raw);
    raw[length - (raw[1] == 3 ? 14 : 9)] = Colours::reasonCode[index];
    storeBytes(raw, length - DescLayout::colourFromEnd, u32Bytes(index));
}

void setSnicColor(Bytes& clip, int trackIndex, int clipIndex) {
    if (std::ssize(clip) < ClipHeadLayout::size) return;
    clip[ClipHeadLayout::colourCode] = Colours::reasonCode[clipIndex];
    // The flag is 1 when the clip's colour equals the track's, not when it differs.
    clip[ClipHeadLayout::ownColour] = clipIndex == trackIndex ? 1 : 0;
    clip[ClipHeadLayout::colourIndex] = static_cast<uint8_t>(clipIndex);
}

// Tells the user about levels and mutes that reach the tracks through folderMix and setMix; it
// changes no mix itself. Groups without children are passed over, as there is no track to take
// their settings.
void folderTodos(Project& song) {
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind != TrackKind::group || track->children.empty()) continue;
        std::vector<std::string> parts;
        const double volume = track->channel->volume;
        if (std::abs(volume - 1) > 1e-9) {
            // A gain of 0 has no finite level in dB, so it is put into words; 0.5 reads as -6.0
            // dB.
            parts.push_back(volume > 0 ? fmt::format("its level ({:.1f} dB)", dbFromGain(volume))
                                       : "its level (silent)");
        }
        if (track->channel->mute) parts.emplace_back("its mute");
        if (parts.empty()) continue;
        Todo::add(song, Todo{.track = track->name,
                             .kind = "track",
                             .what = "folder",
                             .problem = "Reason has no mixer channel for a group: " + join(parts, " and ") +
                                        (parts.size() == 1 ? " is" : " are") + " applied to each of its tracks",
                             .action = "Check the levels of the tracks in the folder."});
    }
}

}  // namespace trell::Reason
