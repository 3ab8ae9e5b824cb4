// The sequencer of a Reason song: folders, tracks, note clips, automation clips, audio clips and recordings.
#include "audio/Wav.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/read/Song.h"
#include "platform/Output.h"

namespace trell::Reason {

namespace {

// 7-bit groups, most significant first; none when it runs to the end.
std::optional<int64_t> readVarLength(const ByteReader& in, int64_t& position) {
    int64_t value = 0;
    // Ten bytes at most, so a run of continuation bytes cannot go on through the whole leaf. The
    // position moves on even when the read fails.
    for (int count = 0; position < in.size() && count < 10; ++count) {
        const uint8_t byte = in.at<uint8_t>(position++);
        // The low seven bits carry the value and the top bit says that more follow: 0x81 0x00
        // gives 1, then 1 * 128 + 0 = 128.
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

// The sequencer's ticks are 32 bits that wrap: a delta past the highest comes round from the lowest.
int32_t tickAfter(int32_t tick, int64_t delta) {
    // Added as unsigned because signed overflow is undefined. A delta of 4294967295 after tick 10
    // gives 9, so a large delta steps backwards and ticks need not rise.
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + static_cast<uint32_t>(delta));
}

std::optional<int> colourByte(ByteView leaf, int64_t at) {
    // A leaf too short for the byte, or an index past the palette, means no colour.
    if (std::ssize(leaf) <= at || leaf[at] >= paletteSize) return std::nullopt;
    return leaf[at];
}

struct ClipHead {
    int64_t start;
    int64_t length;
    int64_t loop;
    std::optional<int> colour;
};

// The size check comes before start and length are read, as both are dereferenced unchecked. The
// loop may lie past a short head and is then 0, which plays the clip once.
std::optional<ClipHead> clipHead(const Chunks& clip) {
    const ByteView snic = firstLeaf(clip, "SNIC");
    if (std::ssize(snic) < ClipHeadLayout::shortestRead) return std::nullopt;
    return ClipHead{*u32At(snic, ClipHeadLayout::start), *u32At(snic, ClipHeadLayout::length),
                    u32At(snic, ClipHeadLayout::loop).value_or(0), colourByte(snic, ClipHeadLayout::colourIndex)};
}

// The clips of a lane: those of every LCFM that takes part.
std::vector<const Chunks*> laneClipLists(const Chunks& lane) {
    // The order is kept as stored, since uncovered() lets a later clip cover an earlier one. The
    // pointers lead into the chunk tree, which has to outlive them.
    std::vector<const Chunks*> clips;
    for (const Chunks* container : lists(lane, "LCCT")) {
        for (const Chunks* form : lists(*container, "LCFM")) {
            const std::vector<ByteView> markers = leaves(*form, "LCAI");
            // A form without a marker takes part; one whose first marker is empty or starts with a
            // byte other than 0 does not.
            if (!markers.empty() && (markers.front().empty() || markers.front()[0] != 0)) continue;
            for (const Chunks* group : lists(*form, "SNCT")) append(clips, lists(*group, "SNIF"));
        }
    }
    return clips;
}

std::vector<NoteClip> laneClips(const Chunks& lane, bool muted) {
    std::vector<NoteClip> clips;
    for (const Chunks* clip : laneClipLists(lane)) {
        const std::optional<ClipHead> head = clipHead(*clip);
        const std::vector<ByteView> notes = leaves(*clip, "SNTE");
        // A clip passed over here also covers nothing in visible(). One whose note leaf is there
        // but holds no notes is kept, and still hides the clips below it.
        if (!head || notes.empty()) continue;
        NoteList list = noteList(notes.front());
        clips.push_back({head->start, head->length, head->loop, head->colour, std::move(list.notes),
                         std::move(list.controllers), muted});
    }
    return clips;
}

// The automation parameter of a lane, 0 for a note or audio lane. A note lane says so in its LANC; a lane without one
// is told by its LASC alone.
int laneParameter(const Chunks& lane) {
    const ByteView settings = firstLeaf(lane, "LASC");
    const ByteView kind = firstLeaf(lane, "LANC");
    // Asked first, so that a note lane whose LASC is long enough to hold a parameter is not taken
    // for automation.
    if (std::ssize(kind) > LaneNameLayout::kind && kind[LaneNameLayout::kind] == noteLaneKind) return 0;
    return std::ssize(settings) >= AutomationLaneLayout::size ? settings[AutomationLaneLayout::parameter] : 0;
}

bool isPatternLane(const Chunks& lane) {
    const ByteView label = firstLeaf(lane, "LANC");
    return std::ssize(label) > LaneNameLayout::kind && label[LaneNameLayout::kind] == patternLaneKind;
}

// A note lane's mute, in the byte after its name.
bool laneMuted(const Chunks& lane) {
    const ByteView label = firstLeaf(lane, "LANC");
    if (std::ssize(label) <= LaneNameLayout::name || label[LaneNameLayout::kind] != noteLaneKind) return false;
    // The name's length is a 32-bit count from the leaf, summed in 64 bits so that it cannot wrap.
    // A length that leads past the leaf's end reads as not muted.
    const int64_t at = LaneNameLayout::name + *u32At(label, LaneNameLayout::nameLength);
    return at < std::ssize(label) && label[at] != 0;
}

// The automation clips of a lane with their points, each clip whole or not at all. A clip dropped
// here covers nothing in lanePoints(), while one with a count of 0 is kept and covers the clips
// before it.
std::vector<AutoClip> autoClips(const Chunks& lane) {
    std::vector<AutoClip> clips;
    for (const Chunks* clip : laneClipLists(lane)) {
        const ByteView snic = firstLeaf(*clip, "SNIC");
        const ByteView saut = firstLeaf(*clip, "SAUT");
        if (std::ssize(snic) < ClipHeadLayout::shortestRead || std::ssize(saut) < AutomationClipLayout::points)
            continue;
        const ByteReader in(saut, std::endian::big);
        AutoClip read{*u32At(snic, ClipHeadLayout::start),
                      *u32At(snic, ClipHeadLayout::length),
                      in.at<int32_t>(AutomationClipLayout::low),
                      in.at<int32_t>(AutomationClipLayout::high),
                      {}};
        const int64_t count = in.at<uint32_t>(AutomationClipLayout::count);
        int64_t position = AutomationClipLayout::points;
        // Each point stores its distance from the one before, so the ticks are a running sum from
        // the clip's start.
        int32_t tick = 0;
        bool whole = true;
        for (int64_t i = 0; i < count; ++i) {
            const std::optional<int64_t> delta = readVarLength(in, position);
            // The count is not checked beforehand: a count larger than the leaf can hold ends
            // here, at the first point that does not fit.
            if (!delta || !in.has(position, AutomationClipLayout::pointTail)) {
                whole = false;
                break;
            }
            tick = tickAfter(tick, *delta);
            read.points.emplace_back(tick, in.at<int32_t>(position));
            position += AutomationClipLayout::pointTail;
        }
        if (whole) clips.push_back(std::move(read));
    }
    return clips;
}

// Audio clips are returned as stored, overlaps included; unlike note clips they do not go through
// uncovered(). A clip with any of its three leaves missing or too short is passed over.
std::vector<AudioRecord> audioClips(const Chunks& lane) {
    std::vector<AudioRecord> records;
    for (const Chunks* clip : laneClipLists(lane)) {
        const ByteView snic = firstLeaf(*clip, "SNIC");
        const Chunks& source = firstList(firstList(firstList(*clip, "SASF"), "SCRF"), "CRCF");
        const ByteView acrc = firstLeaf(source, "ACRC");
        const ByteView arit = firstLeaf(source, "ARIT");
        if (std::ssize(snic) < ClipHeadLayout::shortestRead || std::ssize(acrc) < AudioSourceLayout::gain + 4 ||
            std::ssize(arit) < RecordingIndexLayout::index + 4)
            continue;
        // Offset and level are read as signed, the other numbers as unsigned.
        records.push_back({*u32At(snic, ClipHeadLayout::start), *u32At(snic, ClipHeadLayout::length),
                           *u32At(arit, RecordingIndexLayout::index), *i32At(acrc, AudioSourceLayout::offset),
                           *i32At(acrc, AudioSourceLayout::gain), colourByte(snic, ClipHeadLayout::colourIndex)});
    }
    return records;
}

std::vector<Recording> recordings(const Chunks& track) {
    std::vector<Recording> found;
    for (const Chunks* references : lists(track, "TRRF")) {
        for (const Chunks* list : lists(*references, "TRRL")) {
            for (const Chunks* reference : lists(*list, "TREF")) {
                const ByteView info = firstLeaf(*reference, "TRRI");
                using namespace RecordingInfoLayout;
                // The bare names here are offsets of the layout, not fields of the recording. A
                // leaf that reaches the name also holds the fixed fields that are dereferenced
                // below.
                if (std::ssize(info) < name) continue;
                Recording recording{
                    .rate = *u32At(info, rate), .stream = *u32At(info, stream), .channels = *u32At(info, channels)};
                const int64_t length = *u32At(info, nameLength);
                // A length that runs past the leaf leaves the name empty, but the recording is
                // still kept.
                if (length <= std::ssize(info) - name) recording.name = repairUTF8(asText(info.subspan(name, length)));
                const ByteView time = firstLeaf(firstList(*reference, "TRRT"), "TRTM");
                if (std::ssize(time) >= RecordingTimeLayout::tempo + 4) {
                    // The flag picks which of two tempos counts. When it is set and the leaf is
                    // too short for the followed tempo, the tempo stays 0, for not given, and
                    // stretch stays false.
                    const bool stretch = time[RecordingTimeLayout::follows] != 0;
                    if (stretch && std::ssize(time) >= RecordingTimeLayout::followedTempo + 4) {
                        recording.stretch = true;
                        recording.tempo = *u32At(time, RecordingTimeLayout::followedTempo) / tempoScale;
                    } else if (!stretch) {
                        recording.tempo = *u32At(time, RecordingTimeLayout::tempo) / tempoScale;
                    }
                }
                found.push_back(std::move(recording));
            }
        }
    }
    return found;
}

// Gathers folders and tracks in one recursive walk. The tracks go into one flat list, each
// carrying its folder path, and all of them draw on a single note budget.
class Collector {
public:
    Sequencer take(const Chunks& top) {
        walk(top, {}, 0);
        // The result is moved out, so a collector serves for one call.
        return std::move(song_);
    }

private:
    void walk(const Chunks& list, const std::vector<std::string>& path, int depth) {
        // The depth comes from the data and each level is a call, so the limit keeps a deeply
        // nested tree from using up the stack.
        checkLimit(depth, Limits::nestingDepth, "nested sequencer folders");
        for (const Chunk& chunk : list) {
            if (!chunk.group) continue;
            if (chunk.name == "TFFM") {
                folder(chunk.kids, path, depth);
            } else if (chunk.name == "TRFM") {
                track(chunk.kids, path);
            } else {
                // Other groups are only wrappers: what they hold belongs to the same folder, so
                // the path stays as it is.
                walk(chunk.kids, path, depth + 1);
            }
        }
    }

    void folder(const Chunks& kids, const std::vector<std::string>& path, int depth) {
        const ByteView desc = firstLeaf(kids, "TFDC");
        const std::string name =
            std::ssize(desc) >= FolderLayout::name + 4 ? countedString(desc, FolderLayout::name).first : "";
        std::vector<std::string> inner = path;
        // A folder without a readable name, or called Root, adds no level; its contents are still
        // walked under the outer path.
        if (!name.empty() && name != "Root") {
            inner.push_back(name);
            // Counted from the leaf's end, because the name before it varies in length.
            const std::optional<int> colour = std::ssize(desc) >= FolderLayout::shortestColoured
                                                  ? colourByte(desc, std::ssize(desc) - FolderLayout::colourFromEnd)
                                                  : std::nullopt;
            // Folders with the same path share one entry, and the first one met decides the
            // colour.
            song_.folderColours.try_emplace(inner, colour);
        }
        for (const Chunks* contents : lists(kids, "TFCT")) walk(*contents, inner, depth + 1);
    }

    void track(const Chunks& kids, const std::vector<std::string>& path) {
        SeqTrack track{.path = path};
        const ByteView desc = firstLeaf(kids, "TRDC");
        // Without a device in its head the track keeps -1, which differs from 0, the device that
        // readTempoLane looks for.
        if (const std::optional<uint32_t> device = u32At(desc, TrackHeadLayout::device)) track.device = *device;
        track.muted = std::ssize(desc) > TrackHeadLayout::muted && desc[TrackHeadLayout::muted] != 0;
        for (const Chunks* lanes : lists(kids, "LNCT")) {
            for (const Chunks* lane : lists(*lanes, "LANF")) {
                if (isPatternLane(*lane)) {
                    // Pattern clips are counted by the same head size that the other clips need,
                    // then the lane is left before anything else is read from it.
                    track.patternClips += std::ranges::count_if(laneClipLists(*lane), [](const Chunks* clip) {
                        return std::ssize(firstLeaf(*clip, "SNIC")) >= ClipHeadLayout::shortestRead;
                    });
                    continue;
                }
                const int parameter = laneParameter(*lane);
                // A lane with a parameter is recorded even when none of its clips could be read,
                // so its list of clips may be empty.
                if (parameter != 0) track.autos.push_back({parameter, autoClips(*lane)});
                // Each remaining lane is tried both for notes and for audio. The leaves inside a
                // clip decide what it yields, so an automation lane normally adds nothing here.
                append(track.notes, visible(laneClips(*lane, laneMuted(*lane)), notes_));
                append(track.audio, audioClips(*lane));
            }
        }
        track.recordings = recordings(kids);
        song_.tracks.push_back(std::move(track));
    }

    Sequencer song_;
    // One budget for the whole song: many modest loops count together just as one huge loop does.
    Budget notes_{Limits::unrolledNotes, "notes unrolled from looped clips"};
};

}  // namespace

namespace {

// Points up to the first that does not fit; none read when the count does not fit.
std::vector<std::pair<int64_t, int64_t>> readPoints(const ByteReader& in, int64_t& position, int64_t count) {
    std::vector<std::pair<int64_t, int64_t>> points;
    int32_t tick = 0;
    for (int64_t i = 0; i < count; ++i) {
        const std::optional<int64_t> delta = readVarLength(in, position);
        if (!delta || !in.has(position, ControllerLayout::pointTail)) {
            // Once a point fails, the start of the next lane is unknown. Moving to the end stops
            // the loop in readControllers, while the points already read are kept.
            position = in.size();
            break;
        }
        tick = tickAfter(tick, *delta);
        points.emplace_back(tick, in.at<int32_t>(position));
        position += ControllerLayout::pointTail;
    }
    return points;
}

// The controller lanes after the notes, up to the first that does not fit.
std::vector<ControllerLane> readControllers(const ByteReader& in, int64_t position) {
    std::vector<ControllerLane> lanes;
    // A leaf may end right after its notes; then there are no lanes.
    if (!in.has(position, 4)) return lanes;
    const int64_t count = in.at<uint32_t>(position);
    position += 4;
    for (int64_t i = 0; i < count && in.has(position, ControllerLayout::head); ++i) {
        ControllerLane lane{in.at<uint16_t>(position + ControllerLayout::number),
                            in.at<int32_t>(position + ControllerLayout::low),
                            in.at<int32_t>(position + ControllerLayout::high),
                            {}};
        const int64_t points = in.at<uint32_t>(position + ControllerLayout::count);
        position += ControllerLayout::head;
        // Moves the position past the lane's points, which is where the next lane's head begins.
        lane.points = readPoints(in, position, points);
        // A lane without points is dropped only after its bytes were passed, so the lanes behind
        // it are still found.
        if (!lane.points.empty()) lanes.push_back(std::move(lane));
    }
    return lanes;
}

}  // namespace

NoteList noteList(ByteView leaf) {
    NoteList list;
    const ByteReader in(leaf, std::endian::big);
    // Too short for the fixed head: an empty list, which the caller treats as a clip without
    // notes.
    if (in.size() < NoteListLayout::notes) return list;
    const int64_t count = in.at<uint32_t>(NoteListLayout::count);
    int64_t position = NoteListLayout::notes;
    int32_t tick = 0;
    for (int64_t i = 0; i < count; ++i) {
        const std::optional<int64_t> delta = readVarLength(in, position);
        // Three bytes are the key, the velocity and at least one byte of the length. On a note
        // that does not fit, the notes before it are returned without controllers, as the place
        // where those begin is unknown.
        if (!delta || !in.has(position, 3)) return list;
        tick = tickAfter(tick, *delta);
        const int key = in.at<uint8_t>(position);
        const int velocity = in.at<uint8_t>(position + 1);
        position += 2;
        const std::optional<int64_t> length = readVarLength(in, position);
        if (!length) return list;
        list.notes.push_back({tick, key, velocity, *length});
        ++position;  // a byte that is not read
    }
    // Reached only when all the notes were read, since the lanes start right behind the last one.
    list.controllers = readControllers(in, position);
    return list;
}

namespace {

using Spans = std::vector<std::pair<int64_t, int64_t>>;

// [from, to), split wherever a clip of no length lies strictly inside it.
void addPart(Spans& parts, int64_t from, int64_t to, const std::set<int64_t>& splits) {
    // Splits at either edge cut nothing: [0, 10) with splits at 0, 4 and 10 gives [0, 4) and [4,
    // 10).
    for (auto split = splits.upper_bound(from); split != splits.end() && *split < to; ++split) {
        parts.emplace_back(from, *split);
        from = *split;
    }
    parts.emplace_back(from, to);
}

// What of each clip of a lane the later clips leave showing, found in one sweep from the last clip back over the
// spans that the later clips cover. A later clip of no length covers nothing but splits what shows around it.
template <class Clip>
std::vector<Spans> uncovered(const std::vector<Clip>& clips) {
    // With a first clip over [0, 100) and a second over [40, 60), the second is taken first and
    // shows whole. The first then shows [0, 40) and [60, 100), and the covered spans become the
    // single [0, 100).
    std::vector<Spans> shown(clips.size());
    std::map<int64_t, int64_t> covered;  // disjoint spans, by start
    std::set<int64_t> splits;
    // The first covered span that ends after `tick`.
    const auto firstAfter = [&](int64_t tick) {
        // upper_bound finds the first span starting after the tick. As the spans are disjoint,
        // only the one just before it can still reach past the tick.
        auto span = covered.upper_bound(tick);
        if (span != covered.begin() && std::prev(span)->second > tick) --span;
        return span;
    };
    for (size_t i = clips.size(); i-- > 0;) {
        const int64_t start = clips[i].start;
        const int64_t end = start + clips[i].length;
        // A split is noted only once its own clip is reached, so it cuts the clips before it in
        // the list and not those after.
        if (end <= start) {
            if (end == start) splits.insert(start);
            continue;
        }
        int64_t from = start;
        auto span = firstAfter(start);
        for (; span != covered.end() && span->first < end; ++span) {
            if (span->first > from) addPart(shown[i], from, span->first, splits);
            // The maximum matters for the first span, which may begin before this clip; `from` is
            // the end of what is dealt with so far.
            from = std::max(from, span->second);
        }
        if (from < end) addPart(shown[i], from, end, splits);

        // Only after the visible parts are taken does the clip itself join the covered spans.
        // Those it meets are erased and replaced by one span, which keeps them disjoint and the
        // later lookups correct.
        int64_t low = start;
        int64_t high = end;
        span = firstAfter(start);
        while (span != covered.end() && span->first <= high) {
            low = std::min(low, span->first);
            high = std::max(high, span->second);
            span = covered.erase(span);
        }
        covered.emplace(low, high);
    }
    return shown;
}

// A clip's controller lanes at absolute ticks, over the passes of its loop, as its notes are placed.
std::vector<ControllerLane> placedControllers(const NoteClip& clip, int64_t every, Budget& budget) {
    std::vector<ControllerLane> placed;
    if (every <= 0) return placed;
    // Rounded up so that a last, cut pass counts: a length of 10 with a loop of 4 gives (10 + 3) /
    // 4 = 3 passes, starting at 0, 4 and 8.
    const int64_t repeats = clip.loop != 0 ? (clip.length + every - 1) / every : 1;
    for (const ControllerLane& lane : clip.controllers) {
        ControllerLane at{lane.number, lane.low, lane.high, {}};
        const auto pass = std::ranges::count_if(lane.points, [&](const auto& point) { return point.first < every; });
        // Spent before any point is placed, so that the budget is asked before the memory is used.
        budget.spend(static_cast<double>(repeats) * static_cast<double>(pass));
        for (int64_t j = 0; j < repeats && j * every < clip.length; ++j) {
            for (const auto& [tick, value] : lane.points) {
                // Points at or past the loop's end are not part of a pass, and the last pass stops
                // at the clip's end.
                if (tick < every && j * every + tick < clip.length)
                    at.points.emplace_back(clip.start + j * every + tick, value);
            }
        }
        // controllersWithin searches by halving and needs rising ticks, which wrapped deltas do
        // not promise. The stable sort keeps points on one tick in their stored order.
        std::ranges::stable_sort(at.points, {}, &std::pair<int64_t, int64_t>::first);
        placed.push_back(std::move(at));
    }
    return placed;
}

// The points of [from, to) from its start, led by the value in force at its start.
ControllerLane controllersWithin(const ControllerLane& lane, int64_t from, int64_t to) {
    ControllerLane part{lane.number, lane.low, lane.high, {}};
    const auto first = std::ranges::lower_bound(lane.points, from, {}, &std::pair<int64_t, int64_t>::first);
    // Without this lead, a piece that begins between two points would not know its value. Points
    // (0, 64) and (50, 100) cut to [20, 60) give (0, 64) and (30, 100). With no earlier point
    // there is no lead, and the part may be empty.
    if (first != lane.points.begin() && (first == lane.points.end() || first->first != from))
        part.points.emplace_back(0, std::prev(first)->second);
    for (auto it = first; it != lane.points.end() && it->first < to; ++it)
        part.points.emplace_back(it->first - from, it->second);
    return part;
}

}  // namespace

// Each clip is unrolled once at absolute ticks and then cut into its visible spans, so one clip
// can give several pieces or none. Pieces come in the order of the clips, not of time, and a piece
// without notes is kept.
std::vector<NotePiece> visible(const std::vector<NoteClip>& clips, Budget& budget) {
    std::vector<NotePiece> pieces;
    const std::vector<Spans> shownParts = uncovered(clips);
    for (size_t i = 0; i < clips.size(); ++i) {
        const NoteClip& clip = clips[i];
        const Spans& shown = shownParts[i];
        std::vector<std::pair<int64_t, NoteEvent>> placed;  // at absolute ticks
        // A clip that does not loop is treated as one pass of its own length, so notes starting at
        // or past its end are left out.
        const int64_t every = clip.loop != 0 ? clip.loop : clip.length;
        std::vector<NoteEvent> pass;  // what one pass of the loop plays
        if (every > 0)
            std::ranges::copy_if(clip.notes, std::back_inserter(pass),
                                 [&](const NoteEvent& note) { return note.tick < every; });
        // Only passes that place notes are walked: a loop of one tick over a whole song plays nothing when empty.
        if (!pass.empty()) {
            const int64_t repeats = clip.loop != 0 ? (clip.length + every - 1) / every : 1;
            // Charged for the full passes, as the last one may place fewer. A 10-tick clip looping
            // every 4 ticks with 5 notes costs 3 * 5 = 15.
            budget.spend(static_cast<double>(repeats) * static_cast<double>(pass.size()));
            for (int64_t j = 0; j < repeats && j * every < clip.length; ++j) {
                for (const NoteEvent& note : pass) {
                    if (j * every + note.tick < clip.length)
                        placed.emplace_back(clip.start + j * every + note.tick, note);
                }
            }
        }
        // Sorted for the binary search below; a pass may hold its notes out of order.
        std::ranges::stable_sort(placed, {}, &std::pair<int64_t, NoteEvent>::first);
        const std::vector<ControllerLane> controllers = placedControllers(clip, every, budget);
        for (const auto& [from, to] : shown) {
            if (from >= to) continue;
            NotePiece piece{from, to - from, {}, clip.colour, {}, clip.muted};
            const auto first = std::ranges::lower_bound(placed, from, {}, &std::pair<int64_t, NoteEvent>::first);
            // A note belongs to the piece in which it starts. One that began before the piece is
            // left out even if it would still sound there.
            for (auto it = first; it != placed.end() && it->first < to; ++it) {
                const NoteEvent& note = it->second;
                // The note keeps its full length even when that passes the piece's end;
                // growOverNotes reckons with such tails later.
                piece.notes.push_back({it->first - from, note.key, note.velocity, note.length});
            }
            for (const ControllerLane& lane : controllers) {
                if (ControllerLane part = controllersWithin(lane, from, to); !part.points.empty())
                    piece.controllers.push_back(std::move(part));
            }
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

// For a clip at 100 with length 50, points (0, 1) and (50, 3), a fallback of 2 and no transform,
// the result is (0, 2), (100, 2), (100, 1), (150, 3), (150, 2). Two points on one tick are a jump,
// and their order tells which value comes first. The fallback is used as given and does not pass
// through the transform.
std::vector<std::pair<int64_t, double>> lanePoints(const std::vector<AutoClip>& clips, double fallback,
                                                   double (*transform)(double), std::optional<int64_t> songEnd) {
    struct Segment {
        int64_t from;
        int64_t to;
        const AutoClip* clip;
    };
    std::vector<Segment> segments;
    const std::vector<Spans> shown = uncovered(clips);
    for (size_t i = 0; i < clips.size(); ++i) {
        // A clip without points has no value to show. It has still covered the earlier clips in
        // uncovered(), so the fallback stands in its place.
        if (clips[i].points.empty()) continue;
        for (const auto& [from, to] : shown[i]) {
            if (from < to) segments.push_back({from, to, &clips[i]});
        }
    }
    // uncovered() gives the spans clip by clip; the output, and the early stop at the song's end,
    // need them in order of time.
    sortBy(segments, &Segment::from);

    // The clip's raw value at an absolute tick: level before the first point and after the last, a
    // straight line between two. Points (0, 100) and (10, 200) give 140 at 4 ticks into the clip.
    const auto at = [](const AutoClip& clip, int64_t tick) {
        const int64_t t = tick - clip.start;
        const auto& points = clip.points;
        if (t <= points.front().first) return static_cast<double>(points.front().second);
        if (t >= points.back().first) return static_cast<double>(points.back().second);
        // The two returns above leave a tick strictly between the first and last points, so with
        // rising ticks there is a point on either side.
        const auto next = std::ranges::upper_bound(points, t, {}, &std::pair<int64_t, int64_t>::first);
        const auto [p, a] = *(next - 1);
        const auto [q, b] = *next;
        if (q == p) return static_cast<double>(b);
        return static_cast<double>(a) +
               static_cast<double>(b - a) * static_cast<double>(t - p) / static_cast<double>(q - p);
    };

    std::vector<std::pair<int64_t, double>> points{{0, fallback}};
    for (const Segment& segment : segments) {
        if (songEnd && segment.from >= *songEnd) break;
        // A clip that runs to the song's end or past it closes nowhere: its value plays to the end, and a point past
        // the end stops there, so that the song grows by nothing.
        const bool toTheEnd = songEnd && segment.to >= *songEnd;
        const int64_t to = toTheEnd ? *songEnd : segment.to;
        // When the clip starts where the last one closed, the fallback already stands on that
        // tick. Otherwise it is set here, so that the gap stays level up to the jump.
        if (points.back().first != segment.from) points.emplace_back(segment.from, fallback);
        points.emplace_back(segment.from, transform(at(*segment.clip, segment.from)));
        bool beyond = false;
        for (const auto& [tick, value] : segment.clip->points) {
            const int64_t absolute = segment.clip->start + tick;
            // The edges themselves are left out, because the values there are added separately
            // through at().
            if (absolute > segment.from && absolute < to) {
                points.emplace_back(absolute, transform(static_cast<double>(value)));
            }
            // Notes a visible point at or past the song's end, towards which the value is still
            // moving when the song stops. With a clip at 100 of length 50, points (0, 1) and (40,
            // 3) and an end at 120, the ramp is closed at (120, 2).
            beyond = beyond || (absolute >= to && absolute < segment.to);
        }
        if (!toTheEnd || beyond) points.emplace_back(to, transform(at(*segment.clip, to)));
        if (!toTheEnd) points.emplace_back(to, fallback);
    }
    return points;
}

namespace {

// A clip's controller lane into the clip it merges with, joining the lane of the same controller there.
void mergeLane(MidiClip& into, const Automation& lane, double shift) {
    // Lanes match when both the kind and the controller number agree.
    const auto same = std::ranges::find_if(into.automation, [&](const AutomationPtr& held) {
        return held->target.kind == lane.target.kind && held->target.controller == lane.target.controller;
    });
    // Changes are made on copies, so the lane of the clip being merged, and any other holder of
    // the lane already there, keep their points.
    AutomationPtr target = lane.copy();
    target->points.clear();
    if (same != into.automation.end()) {
        target = (*same)->copy();
        *same = target;
    } else {
        into.automation.push_back(target);
    }
    for (AutoPoint point : lane.points) {
        // Point times count from their clip's start, so they move by the distance between the two
        // starts.
        point.time += shift;
        target->points.push_back(point);
    }
    // Where two points share a time, those already in the clip stay ahead of the ones that joined.
    std::ranges::stable_sort(target->points, {}, &AutoPoint::time);
}

// Reason plays a note to its end, past its clip's end too: a clip grows to hold the notes that ring past it, and so
// joins the clips that such a tail rings into.
void growOverNotes(const std::vector<MidiClipPtr>& clips) {
    for (const MidiClipPtr& clip : clips) {
        double end = clip->length;
        // Note times count from the clip's start: a clip of 4 beats with a 2-beat note at 3 grows
        // to 5.
        for (const Note& note : clip->notes) end = std::max(end, note.time + note.duration);
        clip->length = end;
    }
}

}  // namespace

// The clips are changed in place through their pointers, and the list returned holds those that
// took in the others. Overlap is judged after the clips have grown.
std::vector<MidiClipPtr> mergeOverlaps(std::vector<MidiClipPtr> clips) {
    growOverNotes(clips);
    std::stable_sort(clips.begin(), clips.end(), [](const MidiClipPtr& a, const MidiClipPtr& b) {
        return std::pair(a->start, a->length) < std::pair(b->start, b->length);
    });
    std::vector<MidiClipPtr> kept;
    // Muted clips, of a muted lane, merge only among themselves.
    std::array<MidiClipPtr, 2> last;
    for (const MidiClipPtr& clip : clips) {
        MidiClipPtr& before = last[clip->muted ? 1 : 0];
        // Clips that only touch stay apart; the small tolerance keeps rounding in the beats from
        // making them overlap. The sort by start makes it enough to compare with the last kept
        // clip of the same mute state.
        if (!before || clip->start >= before->start + before->length - 1e-9) {
            kept.push_back(clip);
            before = clip;
            continue;
        }
        MidiClip& into = *before;
        // Zero or more, as the clips are sorted by start, so no note moves to before the clip's
        // beginning.
        const double shift = clip->start - into.start;
        for (Note note : clip->notes) {
            note.time += shift;
            into.notes.push_back(note);
        }
        for (const AutomationPtr& lane : clip->automation) mergeLane(into, *lane, shift);
        std::stable_sort(into.notes.begin(), into.notes.end(), [](const Note& a, const Note& b) {
            return std::pair(a.time, a.key) < std::pair(b.time, b.key);
        });
        // The maximum keeps a clip that lies wholly inside from shortening the other. A start of 0
        // and length 4 joined by a start of 3 and length 4 gives 7.
        into.length = std::max(into.start + into.length, clip->start + clip->length) - into.start;
    }
    return kept;
}

int64_t foldStacked(const std::vector<MidiClipPtr>& clips) {
    int64_t folded = 0;
    for (const MidiClipPtr& clip : clips) {
        // A fresh set for each clip: equal notes in different clips are not folded.
        std::set<std::tuple<double, int, double, double>> seen;
        // Inserting fails for a note already seen, which erases it, so the first of a stack stays.
        // Times and lengths are compared exactly, and a note that differs in the slightest is
        // kept.
        folded += std::erase_if(clip->notes, [&](const Note& note) {
            return !seen.emplace(note.time, note.key, note.velocity, note.duration).second;
        });
    }
    return folded;
}

Sequencer collectSequencer(const Chunks& sequencer) { return Collector().take(sequencer); }

void streamWAV(const std::vector<ByteView>& pieces, int64_t length, int64_t rate, int64_t channels, const Path& file) {
    // Held to the stream's length, so a stream shorter than its head gives a file without samples,
    // not a negative size.
    const int64_t skipped = std::min(RecordingStreamLayout::framesFrom(channels), length);
    const int64_t frameBytes = RecordingStreamLayout::sampleBytes * channels;
    // Rounded down to whole frames: 1003 bytes left at 8 bytes a frame give 1000. The header goes
    // out before the samples, so this size has to be known first.
    const int64_t data = (length - skipped) / frameBytes * frameBytes;
    const WavFormat format{narrow<int>(rate, "a sample rate"), narrow<int>(channels, "channels"), 32, true};
    const Bytes head = wavHeaderWithFact(format, data);

    OutputFile out(file);
    out.write(head);
    // The pieces are one stream cut up, and the position is where the current piece begins in it.
    int64_t position = 0;
    for (const ByteView piece : pieces) {
        const int64_t pieceEnd = position + std::ssize(piece);
        // Both ends are held to the piece. With 100 bytes skipped, 40 of data and pieces of 60 and
        // 80 bytes, the first piece gives nothing and the second its bytes 40 to 80.
        const int64_t from = std::clamp<int64_t>(skipped - position, 0, std::ssize(piece));
        const int64_t to = std::clamp<int64_t>(skipped + data - position, 0, std::ssize(piece));
        if (to > from) out.write(piece.subspan(from, to - from));
        position = pieceEnd;
    }
    out.close();
}

}  // namespace trell::Reason
