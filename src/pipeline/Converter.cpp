/*
 * Runs a conversion as one line of steps over a single Project: a request is checked, the song
 * read, fitted to the target, written and reported on. The song is the shared state, and losses
 * and warnings gather in its lists, so the order of the steps decides whether a loss counts as the
 * reader's or the writer's. Plans go through the same reading, track preparation and plug-in check
 * as a conversion, so that what they list matches what the choices are later applied to. The
 * branches follow the target's row in the format table, not its name.
 */
#include "pipeline/Converter.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/MediaBudget.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "files/Spotlight.h"
#include "model/MalformedNotes.h"
#include "model/SceneLayout.h"
#include "passes/BendRanges.h"
#include "passes/LiveDetails.h"
#include "passes/LiveDeviceSettings.h"
#include "passes/PluginCheck.h"
#include "passes/RexPreparation.h"
#include "passes/SampleChords.h"
#include "passes/TodoSuggestions.h"
#include "passes/TrackDelays.h"
#include "passes/panlaw/PanLaw.h"
#include "passes/tracker/MakeupGains.h"
#include "passes/tracker/Preparation.h"
#include "pipeline/Detection.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::Converter {
namespace {

constexpr double minSceneBeats = 4;

// A request that passed every refusal.
struct Route {
    Path input;
    Path output;
    DAWFormat source;
    DAWFormat target;
    // A reference into a table that lives as long as the program, so a Route can be returned and
    // copied freely.
    const WriterHolds& holds;
};

// The formats are checked before the input's existence, so a missing file with an unknown
// extension is refused as unsupported, and a missing song.xm as not existing. The steps after this
// rely on the target having a writer.
Route checkedRoute(const Path& input, const Path& output) {
    const auto source = DAWFormats::detect(input);
    if (!source) throw ConversionError::refusal("Unsupported file type: " + fileName(input), "Converter-186");
    const auto target = DAWFormats::detect(output);
    if (!target) throw ConversionError::refusal("Unsupported output type: " + fileName(output), "Converter-187");
    if (!isWritable(*target)) {
        throw ConversionError::refusal(
            fmt::format(".{} is a read-only format: {}", pathExtension(output), fileName(output)), "Converter-189");
    }
    if (!pathExists(input)) throw ConversionError::refusal("Input does not exist: " + input.string(), "Converter-191");
    // The path that comes back, not the one asked for, is what the writer and the result use.
    const Path checked = Safety::newOutput(output);
    // Before anything is read or made beside the output (samples, loops), so that nothing is left of a run that
    // its writer would fail.
    if (!formatRow(*target).makesFolders) requireFolderOf(checked);
    return {input, checked, *source, *target, writerHolds(*target)};
}

// Adds one line for the whole song: tracks with 3 and 5 slots give "8 clip-launcher clips". It
// goes to the lost list before the writer runs, so it is reported among the reader's and passes'
// items.
void noteLauncherClips(Project& song, const WriterHolds& target) {
    if (target.launcherClips) return;
    int64_t count = 0;
    for (const TrackPtr& track : song.allTracks()) count += std::ssize(track->slots);
    if (count == 0) return;
    const std::string why = target.whyNot(target.noLauncherClips, "clip launcher");
    song.lost.push_back(fmt::format("{} clip-launcher clips (the arrangement is used; {})", count, why));
}

// The formats named in the message are looked up, so it follows the table when a writer learns to
// hold a key. With the logic and midi rows holding one, two names are joined by "and" and the verb
// is "hold".
void noteSongKey(Project& song, const WriterHolds& target) {
    if (target.songKey || song.key.empty()) return;
    std::vector<std::string> holding;
    for (const DAWFormat format : DAWFormats::targets()) {
        if (writerHolds(format).songKey) holding.push_back(displayName(format));
    }
    song.warnings.push_back(fmt::format("the song's key, {}, is not written (of the targets, {} {} a song's key)",
                                        song.key, join(holding, " and "),
                                        agreeing(std::ssize(holding), "holds", "hold")));
}

// The first step of plans and conversions alike. It leaves the tracks as plans list them and choices name them.
TrackNumbers prepareTracks(Project& song, DAWFormat target) {
    // The numbers are taken straight after the tracker preparation, before the later passes touch
    // the tracks. Taken later, they could differ from those that a plan showed and the user's
    // choices refer to.
    Tracker::prepare(song, writerHolds(target));
    return TrackNumbers(song);
}

// A target that loads no installed plug-ins is left alone. Plans call this too, with the same
// options, because a replaced plug-in changes what there is to choose from.
void checkPlugins(Project& song, const WriterHolds& target, const ConversionOptions& options) {
    if (!target.installedPlugins) return;
    PluginCheck::resolve(song, {.liveMidiFX = target.vst3MidiEffects, .replace = options.replaceMissing});
}

// The passes, in the order that they depend on.
void adapt(Project& song, const Route& route, const Path& workDir, const ConversionOptions& options) {
    LiveDetails::dropDeactivatedNotes(song, route.holds);
    const bool scenesLaidOut = scenesToTimeline(song, minSceneBeats);
    TrackDelays::apply(song, route.holds);
    const TrackNumbers numbers = prepareTracks(song, route.target);

    if (options.sampleChords || options.chordsBySound) {
        SampleChords::apply(song, route.holds, workDir, options.chordsBySound);
    }

    // Scenes laid out on the timeline are in the arrangement, so their clips are not reported as
    // lost.
    if (!scenesLaidOut) noteLauncherClips(song, route.holds);
    LiveDetails::note(song, route.holds, scenesLaidOut);
    BendRanges::note(song, route.holds);
    noteSongKey(song, route.holds);
    // A target with extension records stores them in the output; for the others a summary among
    // the warnings is what remains.
    if (!route.holds.extensionRecords) append(song.warnings, extSummary(song));

    // Must come before the two choice passes, as it does in songToPlan, so that choices meet the
    // devices that the plan listed.
    checkPlugins(song, route.holds, options);
    FXMap::apply(song, route.target, options.fxChoices, numbers);
    InstMap::apply(song, route.target, options.instChoices, numbers);
    LiveDeviceSettings::note(song, route.holds);  // of the devices that the choices keep
    Rex2::prepare(song, route.holds, route.output);

    PanLaw::apply(song, route.holds);
    Tracker::prepareMakeupGains(song, route.holds);
}

// The row's writer is known to exist because checkedRoute refused read-only targets.
Counts write(Project& song, const Route& route, const Path& workDir, const ConversionOptions& options) {
    return formatRow(route.target).write({song, route.output, workDir, options});
}

// `read` items of the song's not-carried list are the reader's and the passes', the rest the writer's.
ConversionResult resultOf(const Project& song, const Route& route, bool todoList, Counts stats, Counts written,
                          size_t read) {
    // whyDropped names a record only if it is in this list, so it stays empty for a target that
    // stores none.
    std::vector<std::string> keptExtensions;
    if (route.holds.extensionRecords) {
        for (const auto& [key, record] : song.ext) keptExtensions.push_back(key);
    }
    // The lost list is cut at `read`: with 5 items and a `read` of 3, the first three are the
    // reader's and the passes', the last two the writer's. This holds only if writers append to
    // the list and leave its earlier items in place.
    ConversionResult result{.source = route.input,
                            .output = route.output,
                            .sourceFormat = route.source,
                            .targetFormat = route.target,
                            .stats = std::move(stats),
                            .written = std::move(written),
                            .warnings = song.warnings,
                            .notCarried = {song.lost.begin(), song.lost.begin() + std::ptrdiff_t(read)},
                            .notCarriedByWriter = {song.lost.begin() + std::ptrdiff_t(read), song.lost.end()},
                            .notCarriedKeptIn = song.lostKeptIn,
                            .keptExtensions = std::move(keptExtensions)};
    if (todoList) {
        const Todo::Heading heading{fileName(route.input), displayName(route.source), fileName(route.output),
                                    displayName(route.target)};
        result.todo = Todo::entries(song);
        result.todoText = Todo::render(song, heading);
        result.todoCovered = Todo::covered(song);
    }
    return result;
}

// The codes with which a plan refuses its input.
struct RefusalCodes {
    const char* unsupported;
    const char* missing;
};

// The song with the chains that a conversion would apply choices to. A plan names devices and samples and plays none,
// so the media are read as for a MIDI file: left packed, with their files named.
Project songToPlan(const Path& input, DAWFormat target, const ConversionOptions& options, RefusalCodes codes) {
    // The same order of checks as for a conversion, with the caller's own codes in the errors.
    if (!DAWFormats::detect(input)) {
        throw ConversionError::refusal("Unsupported file type: " + fileName(input), codes.unsupported);
    }
    if (!pathExists(input)) throw ConversionError::refusal("Input does not exist: " + input.string(), codes.missing);
    const Spotlight::SearchScope searches;
    const MediaBudget media(false);
    const WorkFolder work;
    Project song = read(input, work.path());
    prepareTracks(song, target);
    checkPlugins(song, writerHolds(target), options);
    return song;
}

}  // namespace

// Conversions and plans both read through here, so malformed notes are left out once for every
// format and no pass or writer has to do it.
Project read(const Path& input, const Path& workDir) {
    const auto format = DAWFormats::detect(input);
    if (!format) throw ConversionError("Unsupported file type: " + fileName(input), "Converter-118");
    const FormatRow& row = formatRow(*format);
    if (!row.read) throw ConversionError(displayName(*format) + " cannot be read yet");
    Project song = row.read({withoutTrailingSlash(input), workDir});
    leaveOutMalformedNotes(song);
    return song;
}

// One reading of the song serves both plans, which spares a caller who wants both from reading it
// twice.
Plans plans(const Path& input, DAWFormat target, const ConversionOptions& options) {
    const Project song = songToPlan(withoutTrailingSlash(input), target, options, {"Converter-151", "Converter-152"});
    return {FXMap::plan(song, target), InstMap::plan(song, target)};
}

FXMap::Plan fxPlan(const Path& input, DAWFormat target, const ConversionOptions& options) {
    const Project song = songToPlan(withoutTrailingSlash(input), target, options, {"Converter-137", "Converter-138"});
    return FXMap::plan(song, target);
}

// Goes through the combined plans, so it also works out the effects and refuses input with their
// codes.
InstMap::Plan instPlan(const Path& input, DAWFormat target, const ConversionOptions& options) {
    return plans(input, target, options).instruments;
}

// The request is checked before the journal and the work folder exist, so a refusal has nothing to
// undo. The journal is declared ahead of the work folder and therefore outlives it when an
// exception unwinds.
ConversionResult convert(const Path& input, const Path& output, const ConversionOptions& options) {
    const Route route = checkedRoute(withoutTrailingSlash(input), withoutTrailingSlash(output));
    CreationJournal journal;
    const Spotlight::SearchScope searches;  // a file put back since the last conversion is found
    // A MIDI file holds no audio, and samples are heard only to recognise chords.
    const MediaBudget media(!route.holds.notesOnly || options.sampleChords || options.chordsBySound);
    const WorkFolder work;

    Project song = read(route.input, work.path());
    adapt(song, route, work.path(), options);
    // Taken before writing, because the result promises the counts of the song as the writer got
    // it.
    Counts stats = song.stats();
    // Must stand between adapt and write: earlier, the passes' losses would be charged to the
    // writer; later, the writer's to the reader.
    const size_t read = song.lost.size();
    Counts written = write(song, route, work.path(), options);
    // Has to run before the result is made, since the to-do list is drawn from the song there.
    TodoSuggestions::suggest(song, route.target);
    ConversionResult result = resultOf(song, route, options.todoList, std::move(stats), std::move(written), read);

    // The last step that matters: an exception from any step above leaves the journal without this
    // call, and what the run created is removed.
    journal.keep();
    return result;
}

}  // namespace trell::Converter
