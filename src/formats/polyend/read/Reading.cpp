/*
 * Turns a project folder into the program's Project in one run of stages. Instruments and patterns
 * are loaded first, the playlist is laid out in beats, and the tracks are walked into notes. From
 * those notes the samples are planned and the engine song built, which then goes to the tracker
 * engine to finish. The Facts object is passed through the loading, walking and planning stages,
 * and post gets it near the end.
 */
#include <fmt/core.h>

#include "base/ConversionError.h"
#include "formats/polyend/PolyendReader.h"
#include "formats/polyend/read/Folder.h"
#include "formats/polyend/read/Instruments.h"
#include "formats/polyend/read/Post.h"
#include "formats/polyend/read/ProjectFile.h"
#include "model/DAWFormat.h"
#include "tracker/Engine.h"

namespace trell::PolyendReader {
namespace {

std::array<std::string, 3> synthLabels(const Path& folder, const Proj& project, Facts& facts) {
    std::array<std::string, 3> labels;
    for (int n = 0; n < 3; ++n) {
        const std::string engine = synthEngine(folder, n);
        labels[n] = fmt::format("Synth {}", n + 1) + (engine.empty() ? "" : " (" + engine + ")");
        facts.synth[n] = {engine, project.synth[n] ? project.synth[n]->patch : ""};
    }
    return labels;
}

// The timeline's slots, each naming its pattern by its place among the song's patterns.
Tracker::Timeline engineTimeline(const Time& time, const std::vector<int>& patternNumbers) {
    // Maps a pattern number to its index, because the engine counts patterns from 0 without gaps:
    // with numbers 2, 5 and 9, a slot that plays 5 gets place 1. A slot's pattern must be in the
    // list, or at() throws.
    std::map<int, int> place;
    for (size_t i = 0; i < patternNumbers.size(); ++i) place[patternNumbers[i]] = static_cast<int>(i);
    Tracker::Timeline timeline{.tempo = time.tempo, .end = time.end};
    for (const Tracker::Slot& slot : time.slots) {
        timeline.slots.push_back({slot.seq, place.at(slot.pattern), slot.start, slot.end, {}, {}, std::nullopt});
    }
    return timeline;
}

Tracker::PlayedNotes inEngineOrder(Tracker::PlayedNotes notes) {
    // The walk yields notes track by track, so they are put in order of start and then track. The
    // stable sort keeps notes that tie on both in the order they were struck.
    std::ranges::stable_sort(notes, [](const Tracker::PlayedNote& a, const Tracker::PlayedNote& b) {
        return std::pair(a.start, a.track) < std::pair(b.start, b.track);
    });
    return notes;
}

}  // namespace

bool sniff(const Path& item) {
    const auto folder = projectFolder(item);
    if (!folder) return false;
    const auto file = entry(entries(*folder), "project.mt");
    if (!file) return false;
    try {
        const Bytes start = readBytes(*file, 15);
        return start.size() == 16 && start[0] == 'M' && start[1] == 'T' && start[2] == 0 && start[3] == 0;
    } catch (const std::exception&) {
        return false;
    }
}

Project read(const Path& item, const Path& workDir) {
    const auto folder = projectFolder(item);
    // Stays empty both without a folder and without the file, so one check covers both.
    const auto file = folder ? entry(entries(*folder), "project.mt") : std::nullopt;
    if (!file) {
        throw ConversionError("not a Polyend project folder (no project.mt): " + item.string(), "PolyendReader-1002");
    }
    const Proj project = parseProject(readBytes(*file, projectFileBytes));
    Tracker::Record rec;
    Facts facts;
    const Slots slots = loadInstruments(*folder, facts);
    const Patterns patterns = loadPatterns(*folder, project, slots, facts);
    const Time time = timeline(project, patterns);
    WalkResult walked = walk(project, patterns, slots, time, facts);
    // Ensures that no note ends before it starts. One that is still open gets no length.
    for (Tracker::PlayedNote& note : walked.notes)
        note.end = std::max(note.start, note.isOpen() ? note.start : note.end);

    const std::array<std::string, 3> labels = synthLabels(*folder, project, facts);
    const std::set<int> panned = planPans(slots, walked.notes, rec);
    // Notes and meta are matched by index, so this must run before the notes are sorted below.
    const SamplePlans plans = planSamples(slots, walked.notes, walked.meta, facts);
    Tracker::WrittenSamples written;
    BuiltSong built = buildSong({project, slots, plans, patterns, walked.notes, workDir, labels, panned}, written);
    // Needs the instruments of the built song, and changes the notes before they are moved to the
    // engine.
    normalizeLevels(built.song, walked.notes);
    const Tracker::Timeline timeline = engineTimeline(time, built.patternNumbers);

    Project song;
    song.name = folder->filename().string();
    song.sourceFormat = DAWFormat::polyend;
    song.sourceApp = fmt::format("Polyend Tracker project (version {})", project.version);
    song.tempo = time.tempo;
    song.meter = {{0, 4, 4}};
    Tracker::PlayedNotes notes = Tracker::settleBends(built.song, inEngineOrder(std::move(walked.notes)), rec);
    Tracker::finish({song, built.song, timeline, rec}, std::move(notes),
                    workDir.empty() ? Tracker::WrittenSamples() : written);
    post(song, {project, built.song, rec, facts, slots, time});
    song.ext["polyend"] = buildExt(project, slots);
    return song;
}

}  // namespace trell::PolyendReader
