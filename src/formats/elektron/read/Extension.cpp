/*
 * Turns the decoded project into one ExtValue tree that keeps raw values beside their readable
 * names. buildExt assembles it from the top: patterns first, then the kits that go with them, the
 * sound pool, the songs and the arrangement. Writing the patterns also fills two shared results,
 * the running totals for the summary and the set of listed pattern indexes that selects the kits.
 * Raw bytes are kept as hex next to the decoded fields, and absent values mostly become null
 * values.
 */
#include "formats/elektron/read/Extension.h"

#include <set>

#include "base/Collections.h"
#include "formats/elektron/format/Layout.h"
#include "formats/elektron/format/NameTables.h"

namespace trell::ElektronReader {
namespace {

using Object = ExtValue::Object;
using Array = ExtValue::Array;

constexpr int noValue = 0xFF;
// The stride between tracks in a LockMap key. Steps must stay below it, or the locks of one track
// would run into the next; lockMap and trigExt must use the same value.
constexpr int64_t locksPerTrack = 1024;

ExtValue unlessNone(int byte) { return byte == noValue ? ExtValue() : ExtValue(byte); }

// Parameter id and value of each lock, by track × 1024 + step.
using LockMap = std::map<int64_t, Array>;

// Turns the lanes, which are grouped by parameter, into a lookup by step, so that each trig can
// list its own locks. For track 2, a lane with id 44 and the pair {5, 8192} adds [44, 8192] under
// the key 2 × 1024 + 5 = 2053. Several lanes on one step append in lane order. Each pair must hold
// at least two numbers.
LockMap lockMap(const Pattern& pattern) {
    LockMap locks;
    for (const PLock& lane : pattern.plocks) {
        for (const std::vector<int>& step : lane.steps) {
            Array& entry = locks[lane.track * locksPerTrack + step[0]];
            entry.emplace_back(Array{lane.pid, step[1]});
        }
    }
    return locks;
}

// Where a track's steps stop counting: the pattern's master length, or the track's own.
int effectiveLength(const Pattern& pattern, const TrackRec& track) {
    // A master length below 2 counts as unset, and a track never counts as shorter than one step.
    // With a master length of 64 and a track length of 16, the result is 64, or 16 when the
    // pattern scales per track.
    if (pattern.perTrack || pattern.ml < 2) return std::max(track.length, 1);
    return pattern.ml;
}

// `first` is where the three retrig bytes begin, which differs between the generations. The result
// is null if the trig's retrig flag is clear or the step has too few bytes to hold all three.
ExtValue retrigOf(const Trig& trig, size_t first) {
    if (!(trig.flags & TrigBits::retrig) || trig.bytes.size() < first + 3) return {};
    return Object{
        {"length_code", trig.bytes[first]}, {"rate", trig.bytes[first + 1]}, {"velocity_curve", trig.bytes[first + 2]}};
}

// A code past the table keeps its number and gets a null name, so nothing is lost: 10 gives "1:3",
// while 200 gives only the code.
ExtValue conditionOf(int code) {
    if (code == noValue) return {};
    const auto& names = condNames();
    return Object{{"code", code}, {"name", code < std::ssize(names) ? ExtValue(names[code]) : ExtValue()}};
}

ExtValue noteExt(const NoteRec& note) {
    return Object{{"note", ExtValue::opt(note.note)},
                  {"velocity", ExtValue::opt(note.vel)},
                  {"length_code", note.code},
                  {"micro", note.micro}};
}

// Holds references only, so it must not outlive the pattern or the lock map. patternExt makes a
// new one for each track.
struct TrigContext {
    const Decoded& project;
    const Pattern& pattern;
    const TrackRec& track;
    int trackIndex;
    const LockMap& locks;
};

ExtValue trigExt(const TrigContext& context, const Trig& trig) {
    const bool firstGeneration = context.project.device == "DT1";
    Array pool;
    for (const auto& record : trig.pool) pool.push_back(ExtValue::arrayOf(record));
    Array notes;
    // A lock trig plays no note, so its notes stay empty even if records exist; the stored ones
    // can still be seen under "pool".
    if (!trig.lock) {
        for (const NoteRec& note : trig.notes) notes.push_back(noteExt(note));
    }
    // Uses the key that lockMap built. Locks on a step without a trig are not found this way and
    // appear only in the pattern's own "plocks" lanes.
    const Array* locks = findValue(context.locks, context.trackIndex * locksPerTrack + trig.step);
    Object object{{"step", trig.step},
                  {"flags", trig.flags},
                  {"kind", trig.lock ? "lock" : "note"},
                  {"swing_step", (trig.flags & TrigBits::swing) != 0},
                  {"past_track_length", trig.step >= effectiveLength(context.pattern, context.track)},
                  {"step_bytes_hex", toHex(Bytes(trig.bytes.begin(), trig.bytes.end()))},
                  {"pool", std::move(pool)},
                  {"no_pool_record", trig.pool.empty() && !firstGeneration},
                  {"notes", std::move(notes)},
                  {"plocks", locks ? *locks : Array()}};
    // The step bytes are laid out differently in each generation. Here only the retrig is taken
    // from them, at bytes 5 to 7.
    if (firstGeneration) {
        object.emplace("retrig", retrigOf(trig, 5));
    } else {
        // Byte 0 is the condition, 1 the fill, 2 the probability, 3 to 5 the retrig and 6 the
        // sound lock. A second-generation trig must carry at least these seven bytes, since at()
        // throws on a shorter step.
        object.emplace("condition", conditionOf(trig.bytes.at(0)));
        object.emplace("fill", unlessNone(trig.bytes.at(1)));
        object.emplace("probability", unlessNone(trig.bytes.at(2)));
        object.emplace("retrig", retrigOf(trig, 3));
        object.emplace("sound_lock", unlessNone(trig.bytes.at(6)));
    }
    return object;
}

ExtValue laneExt(const Decoded& project, const Pattern& pattern, const PLock& lane) {
    Array steps;
    for (const auto& step : lane.steps) steps.push_back(ExtValue::arrayOf(step));
    return Object{{"lane", lane.lane},
                  {"param_id", lane.pid},
                  {"param_name", ExtValue::opt(lockName(project, pattern.index, lane.track, lane.pid))},
                  {"track", lane.track + 1},
                  {"steps", std::move(steps)}};
}

struct Totals {
    int64_t trigs = 0;
    int64_t lanes = 0;
};

ExtValue patternExt(const Decoded& project, const Pattern& pattern, Totals& totals) {
    // Built once for the pattern and shared by all its tracks, because the keys already contain
    // the track.
    const LockMap locks = lockMap(pattern);
    Array tracks;
    for (size_t t = 0; t < pattern.tracks.size(); ++t) {
        const TrackRec& track = pattern.tracks[t];
        const TrigContext context{project, pattern, track, static_cast<int>(t), locks};
        Array trigs;
        for (const Trig& trig : track.trigs) trigs.push_back(trigExt(context, trig));
        // Lock trigs count too. The totals cover just the patterns that patternsExt keeps, as it
        // calls this function for no others.
        totals.trigs += std::ssize(track.trigs);
        tracks.push_back(Object{{"track", static_cast<int>(t) + 1},
                                {"length", track.length},
                                {"speed", track.speed},
                                {"default_note", track.note},
                                {"default_velocity", track.vel},
                                {"default_length_code", track.lcode},
                                {"settings_hex", track.settingsHex},
                                {"trigs", std::move(trigs)}});
    }
    Array lanes;
    for (const PLock& lane : pattern.plocks) lanes.push_back(laneExt(project, pattern, lane));
    totals.lanes += std::ssize(pattern.plocks);
    Object object{{"index", pattern.index},      {"label", pattern.label},
                  {"name", pattern.name},        {"tempo_raw", pattern.tempoRaw},
                  {"master_length", pattern.ml}, {"change_length", pattern.cl},
                  {"swing", pattern.swing},      {"scale_mode", pattern.perTrack ? "per_track" : "per_pattern"},
                  {"speed", pattern.speed},      {"mute_mask", pattern.mute},
                  {"meta_hex", pattern.metaHex}, {"tracks", std::move(tracks)},
                  {"plocks", std::move(lanes)}};
    // Without chord data the key is left out altogether, rather than set to null.
    if (pattern.chordHex) object.emplace("chord_memory_hex", *pattern.chordHex);
    return object;
}

// The trailing space in each prefix matters: "SOUND 12" counts as a default name, while
// "SOUNDSCAPE" counts as the user's.
bool isUserNamed(const std::optional<Sound>& sound) {
    return sound && !sound->name.empty() && !sound->name.starts_with("SOUND ") && !sound->name.starts_with("PRESET ");
}

ExtValue kitExt(const Decoded& project, const Kit& kit, int index) {
    Array tracks;
    for (size_t t = 0; t < kit.tracks.size(); ++t) {
        const KitTrack& track = kit.tracks[t];
        const std::optional<Sound> none;
        // A kit may hold fewer sounds than tracks. The empty `none` stands in for the rest, so
        // their "sound" becomes null, and since both branches are lvalues of one type, no sound is
        // copied.
        const std::optional<Sound>& sound = t < kit.sounds.size() ? kit.sounds[t] : none;
        tracks.push_back(Object{{"track", static_cast<int>(t) + 1},
                                {"type", track.midi ? "midi" : "audio"},
                                {"name", track.name},
                                {"machine", track.machine},
                                {"sample_file", ExtValue::opt(track.sample)},
                                {"library_sample", track.library},
                                {"sound", soundExt(sound, project.device == "DT2")}});
    }
    return Object{{"index", index},
                  {"name", kit.name},
                  {"levels", ExtValue::arrayOf(kit.levels)},
                  {"midi_mask", kit.midiMask},
                  {"raw_hex", kit.rawHex},
                  {"tracks", std::move(tracks)}};
}

// Values stay as stored: the label is the number and not its text from songLabels, and the pattern
// is the number that patternsExt compares with a pattern's index.
ExtValue songExt(const Song& song) {
    Array rows;
    for (const SongRow& row : song.rows) {
        rows.push_back(Object{{"pattern", row.pattern},
                              {"repeats", row.repeats},
                              {"label", row.label},
                              {"tempo_raw", row.tempoRaw},
                              {"mute_mask", row.mute},
                              {"length", row.length},
                              {"swing", row.swing},
                              {"raw_hex", row.rawHex}});
    }
    return Object{{"index", song.index},        {"name", song.name},      {"end_mode", song.endMode},
                  {"tempo_raw", song.tempoRaw}, {"raw_hex", song.rawHex}, {"rows", std::move(rows)}};
}

ExtValue arrangementExt(const std::vector<Section>& sections, const Song* song) {
    Array objects;
    int64_t start = 0;
    for (const Section& section : sections) {
        objects.push_back(Object{{"pattern", section.pat},
                                 {"start_tick", start},
                                 {"ticks", section.one},
                                 {"repeats", section.reps},
                                 {"tempo_raw", section.tempoRaw},
                                 {"mute_mask", section.mute}});
        // A section lasts its single pass times its repeats, so one of 1000 ticks played twice
        // from 0 puts the next at 2000.
        start += section.one * section.reps;
    }
    return Object{{"ticks_per_beat", ticksPerBeat},
                  {"song", song ? ExtValue(song->index) : ExtValue()},
                  {"sections", std::move(objects)}};
}

// Works on a copy, as the project is const, and adds the manifest to the payload's header fields.
// A container that was never filled in gives null.
ExtValue containerExt(const Decoded& project) {
    if (!project.container.isObject()) return {};
    ExtValue container = project.container;
    container.set("manifest", project.manifest);
    return container;
}

}  // namespace

ExtValue soundExt(const std::optional<Sound>& sound, bool dt2) {
    if (!sound) return {};
    Object object{{"name", sound->name},
                  {"machine_id", ExtValue::opt(sound->machineID)},
                  {"machine", sound->machine},
                  {"params", ExtValue::arrayOf(sound->params)},
                  {"raw_hex", sound->rawHex}};
    // A first-generation sample takes precedence, so "sample" and "sample_slot" never occur
    // together. The slot is written for a DT2 sound only.
    if (sound->sample) {
        object.emplace("sample", *sound->sample);
    } else if (dt2 && sound->slot) {
        object.emplace("sample_slot", *sound->slot);
    }
    return object;
}

namespace {

// The patterns worth keeping: those with trigs, a name, parameter locks, or a place in a song. `listed` gains the
// index of each.
Array patternsExt(const Decoded& project, Totals& totals, std::set<int>& listed) {
    // Collected from all songs before the loop, so that a pattern with no content of its own is
    // still kept when a song row plays it.
    std::set<int> rowPatterns;
    for (const Song& each : project.songs) {
        for (const SongRow& row : each.rows) rowPatterns.insert(row.pattern);
    }
    Array patterns;
    for (const Pattern& pattern : project.patterns) {
        const bool hasTrigs = std::ranges::any_of(pattern.tracks, [](const TrackRec& t) { return !t.trigs.empty(); });
        if (!hasTrigs && pattern.name.empty() && pattern.plocks.empty() && !rowPatterns.contains(pattern.index))
            continue;
        patterns.push_back(patternExt(project, pattern, totals));
        listed.insert(pattern.index);
    }
    return patterns;
}

// The kits of listed patterns, and those with a sound the user named.
Array kitsExt(const Decoded& project, const std::set<int>& listed) {
    Array kits;
    for (size_t k = 0; k < project.kits.size(); ++k) {
        const Kit& kit = project.kits[k];
        // Kit k belongs to the pattern with index k, so a listed pattern brings its kit along. A
        // sound with a user's name keeps its kit even if the pattern was dropped.
        if (listed.contains(static_cast<int>(k)) || std::ranges::any_of(kit.sounds, isUserNamed)) {
            kits.push_back(kitExt(project, kit, static_cast<int>(k)));
        }
    }
    return kits;
}

// The sound pool's sounds that have a name or a machine, each with its slot.
Array poolExt(const Decoded& project) {
    Array pool;
    for (size_t i = 0; i < project.soundPool.size(); ++i) {
        const std::optional<Sound>& sound = project.soundPool[i];
        // A nameless sound is dropped when its machine id is missing or 255; a name alone is
        // enough to keep it.
        if (!sound || (sound->name.empty() && (!sound->machineID || *sound->machineID == 255))) continue;
        ExtValue object = soundExt(sound, project.device == "DT2");
        // The slot is the position in the full pool, counted from 0, so dropped entries leave gaps
        // in the numbering.
        object.set("slot", static_cast<int>(i));
        pool.push_back(std::move(object));
    }
    return pool;
}

}  // namespace

ExtValue buildExt(const Decoded& project, const std::vector<Section>& sections, const Song* song) {
    Totals totals;
    std::set<int> listed;
    // Must run before kitsExt and the summary, because it fills `listed` and `totals`.
    Array patterns = patternsExt(project, totals, listed);
    Array kits = kitsExt(project, listed);
    Array pool = poolExt(project);
    Array songs;
    for (const Song& each : project.songs) songs.push_back(songExt(each));

    // Taken before the arrays are moved into the result below, when their sizes would no longer be
    // reliable. Patterns, kits and pool sounds are counted after filtering, while songs and the
    // sample pool are counted in full.
    const Object summary{{"patterns", std::ssize(patterns)},
                         {"trigs", totals.trigs},
                         {"plock_lanes", totals.lanes},
                         {"kits", std::ssize(kits)},
                         {"songs", std::ssize(project.songs)},
                         {"sound_pool", std::ssize(pool)},
                         {"sample_pool", std::ssize(project.samplePool)}};
    return Object{
        {"schema", "tavrin.elektron/1"},
        {"device", project.device},
        {"device_name", project.deviceName},
        {"firmware", project.firmware},
        {"container", containerExt(project)},
        {"project",
         Object{{"name", project.name}, {"identity", ExtValue::opt(project.identity)}, {"globals", project.globals}}},
        {"patterns", std::move(patterns)},
        {"kits", std::move(kits)},
        {"sound_pool", std::move(pool)},
        {"sample_pool", ExtValue::arrayOf(project.samplePool)},
        {"songs", std::move(songs)},
        {"bundled_samples", ExtValue::arrayOf(project.bundled)},
        {"arrangement", arrangementExt(sections, song)},
        {"summary", summary}};
}

}  // namespace trell::ElektronReader
