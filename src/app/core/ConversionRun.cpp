// Converting the list: one job after another, each off the main thread, into a name that is free.
#include <QTimer>

#include "app/core/Queue.h"
#include "appkit/Background.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "pipeline/FormatTable.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trellan {
namespace {

using Clock = std::chrono::steady_clock;

struct Converted {
    std::optional<trell::ConversionResult> result;
    int64_t ms = 0;  // from the start of the conversion to its result, or to its failure
    Failure failure;
    std::optional<std::string> todoError;
};

// Holds all that the background work needs, so convertSong reads neither the queue nor the job,
// which can change in the meantime.
struct Conversion {
    Path source;
    Path output;
    DAWFormat sourceFormat;
    DAWFormat target;
    trell::ConversionOptions options;
    bool writeTodoFile;
};

// Whole milliseconds, with the fraction dropped: 1.9 ms gives 1. The steady clock is not moved
// when the system's time is set.
int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs off the main thread and hands a standard exception back as a value, so the run can go on to
// the next song.
Converted convertSong(const Conversion& work) {
    const Clock::time_point start = Clock::now();
    try {
        // Thrown inside the try, so a song already in the target format becomes an ordinary
        // failure with a code and a time.
        if (work.target == work.sourceFormat)
            throw trell::ConversionError(Queue::alreadyText(work.target), "TrellanApp-372");
        Converted converted{.result = trell::Converter::convert(work.source, work.output, work.options)};
        // A to-do list that cannot be written does not fail the song: the message travels beside
        // the result and becomes a note.
        if (work.writeTodoFile && !converted.result->todo.empty()) {
            converted.todoError = Queue::writeTodo(*converted.result);
        }
        converted.ms = millisecondsSince(start);
        return converted;
    } catch (const std::exception& error) {
        const int64_t ms = millisecondsSince(start);
        return {.ms = ms, .failure = {trell::ConversionError::codeOf(error), error.what(), ms}};
    }
}

// What the row lists besides the to-do list.
std::vector<std::string> notesOf(const trell::ConversionResult& result) {
    std::vector<std::string> notes = result.allNotCarried();
    for (const std::string& warning : result.warnings) {
        // A warning that the to-do list covers would otherwise be told twice.
        if (!trell::containsText(warning, "found by search") && !result.todoCovered.contains(warning)) {
            notes.push_back(warning);
        }
    }
    return notes;
}

// Goes by names alone, in any part of the path and any case: "Songs/Demo.LOGICX/Media" counts as
// inside a package.
bool insidePackage(const Path& folder) {
    return std::ranges::any_of(folder, [](const Path& part) {
        const std::string name = trell::lowerASCII(part.string());
        return name.ends_with(".app") || name.ends_with(".logicx");
    });
}

}  // namespace

// Begins a run over the jobs listed now; while one is going, the call does nothing. The target and
// options are copied into run_, so a later change of target_ or options_ does not reach the songs
// still to come.
void Queue::start() {
    if (running_) return;
    running_ = true;
    // A stop request left from an earlier run would make convertNext end this one at once.
    stopRequested_ = false;
    run_ = {{}, target_, options_};
    for (const JobPtr& job : jobs_) {
        // Songs still being analysed are taken too, since convertNext waits for them when their
        // turn comes.
        if (job->state.is(State::waiting) || job->state.is(State::analysing)) run_.jobs.push_back(job);
    }
    applyLiveSuite();
    Q_EMIT changed();
    Q_EMIT rowsChanged();
    convertNext();
}

// Takes one step of the run: end it, wait, skip a job or convert one. Each way except the end
// leads back here, through a timer or the finished conversion, so one song is converted at a time.
void Queue::convertNext() {
    if (stopRequested_ || run_.jobs.empty()) {
        endRun();
        return;
    }
    const JobPtr job = run_.jobs.front();
    // The saved effect choices are kept by effect ids, which belong to an older plan as long as
    // fxRenumber is set. Converting before they are renumbered could give a choice to the wrong
    // effect.
    const bool renumbering = job->fxRenumber && job->fxTarget == run_.target && job->planning.contains(run_.target);
    if (job->state.is(State::analysing) || renumbering) {
        // Looks again after 200 ms without blocking the main thread. The job stays in front, so
        // the order holds and later songs wait behind it; a stop request is noticed at the next
        // look.
        QTimer::singleShot(200, this, &Queue::convertNext);
        return;
    }
    run_.jobs.erase(run_.jobs.begin());
    // The job may have left the list or changed its state since the run began, so both are checked
    // again at its turn.
    const bool listed = std::ranges::find(jobs_, job) != jobs_.end();
    if (!listed || !job->state.is(State::waiting)) {
        // Goes through the event loop instead of calling directly, so a long row of skipped jobs
        // does not nest one call in another.
        QTimer::singleShot(0, this, &Queue::convertNext);
        return;
    }
    convert(job);
}

void Queue::convert(const JobPtr& job) {
    // The free name is looked for only now, when the songs before it have been written. Two songs
    // of the same name bound for one folder thus get different names.
    OutputPlace place = outputPath(*job, run_.target);
    Conversion work{job->source, std::move(place.path),       job->sourceFormat,
                    run_.target, run_.options.forConverter(), run_.options.writeTodoFile};
    // These choices belong to this song, whereas the other options are shared by the whole run.
    work.options.fxChoices = fxChoices(*job, run_.target);
    work.options.instChoices = instChoices(*job, run_.target);
    job->setState({State::converting});
    Q_EMIT changed();
    tavrin::inBackground(
        this, [work = std::move(work)] { return convertSong(work); },
        [this, job, elsewhere = std::move(place.note)](Converted converted) {
            Outcome outcome;
            if (converted.result) {
                const trell::ConversionResult& result = *converted.result;
                job->output = result.output;
                job->notes = notesOf(result);
                if (elsewhere) job->notes.insert(job->notes.begin(), *elsewhere);
                if (converted.todoError) {
                    job->notes.push_back("The to-do list could not be saved beside the song: " + *converted.todoError);
                }
                job->todo = result.todo;
                // Has to follow the last change to the notes. A song that converted without remark
                // but was saved in the fallback folder still ends as doneWithNotes.
                job->setState({job->notes.empty() && job->todo.empty() ? State::done : State::doneWithNotes});
                const auto tracks = result.stats.find("tracks");
                outcome = {true, converted.ms,
                           tracks == result.stats.end() ? std::nullopt : std::optional(tracks->second),
                           std::ssize(result.todo), std::ssize(result.warnings)};
            } else {
                job->failure = converted.failure;
                job->setState(JobState::failed(converted.failure.message));
                outcome.ms = converted.ms;
            }
            announce();
            if (outcomeHook) outcomeHook(*job, run_.target, outcome);
            // Reached after success and failure alike, so a failed song does not stop the run.
            convertNext();
        },
        &conversionPool_);
}

void Queue::endRun() {
    // Cleared before the signals, so a slot that asks finished() or queued() finds the queue idle.
    running_ = false;
    // Only the jobs are dropped, because the run's options are still read below.
    run_.jobs.clear();
    Q_EMIT changed();
    Q_EMIT rowsChanged();
    Q_EMIT runEnded();
    if (run_.options.notifyWhenDone && finishedHook) finishedHook(summary());
}

// Clears what the last attempt left and puts the job back to waiting. start() takes up every other
// waiting job as well; during a run it does nothing, and the job then waits for a later start.
void Queue::retry(const JobPtr& job) {
    job->failure.reset();
    job->notes.clear();
    job->todo.clear();
    job->output.reset();
    job->setState({State::waiting});
    start();
}

// From the home folder's bytes: a home whose name is not UTF-8 is the real one all the same.
Path Queue::fallbackFolder() { return trell::withoutTrailingSlash(trell::homeFolder()) / "Music/Tavrin Trellan"; }

Queue::OutputPlace Queue::outputPath(const Job& job, DAWFormat target) const {
    // If saving to a folder is set but none has been chosen, the song's own folder is used.
    const bool chosen = location_ == SaveLocation::folder && folder_;
    Path folder = chosen ? *folder_ : job.source.parent_path();
    std::optional<std::string> note;
    // The folder is asked by its bytes: a name that is not UTF-8 is a folder like any other.
    if (const bool packaged = insidePackage(folder); packaged || !trell::isWritableFolder(folder)) {
        // Put together before the folder is replaced, since the text names both the fallback and
        // the folder that was refused.
        note = "Saved in " + trell::fromUTF8OrLatin1(fallbackFolder().native()) + ", as " +
               (chosen ? "the chosen folder " : "the original's folder ") + trell::fromUTF8OrLatin1(folder.native()) +
               (packaged ? " is inside an app or a Logic project" : " cannot be written to");
        folder = fallbackFolder();
        try {
            trell::createFolders(folder);
        } catch (const std::exception&) {
            // The conversion tells the user when it cannot write there.
        }
    }
    // A song kept as a folder of files is named by its folder.
    const std::string name =
        trell::formatRow(job.sourceFormat).projectFolder ? trell::fileName(job.source) : trell::fileStem(job.source);
    // The extension is appended, not exchanged, so a dot in the name survives: "Mix 1.2" becomes
    // "Mix 1.2.mid".
    return {trell::Safety::freePath(folder / (name + "." + trell::fileExtension(target))), std::move(note)};
}

std::string Queue::alreadyText(DAWFormat format) {
    // Every format's name is said as it is spelled, so its first letter decides: "an Ableton Live file", "a MIDI
    // file" (rather than "MIDI file file").
    const std::string name = trell::displayName(format);
    // The test for an empty name comes first because front() must not be called on an empty
    // string.
    const bool vowel = !name.empty() && std::string_view("AEIOUaeiou").find(name.front()) != std::string_view::npos;
    return std::string(vowel ? "Already an " : "Already a ") + name + (name.ends_with(" file") ? "" : " file");
}

// Returns the error's text, or nothing on success, and does not throw standard exceptions on. For
// "Song.mid" the list is "Song - To Do.txt" beside it, under another name if that one is taken.
std::optional<std::string> Queue::writeTodo(const trell::ConversionResult& result) {
    try {
        const Path path =
            trell::Safety::freePath(result.output.parent_path() / (trell::fileStem(result.output) + " - To Do.txt"));
        trell::writeNewFile(path, trell::asBytes(result.todoText));
        return std::nullopt;
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::string Queue::summary() const {
    int64_t converted = 0, withTodo = 0, notesOnly = 0, failed = 0;
    for (const JobPtr& job : jobs_) {
        converted += job->state.isDone();
        withTodo += !job->todo.empty();
        // A song with both notes and things to do counts only among those with things to do, so
        // the two groups do not overlap.
        notesOnly += job->state.is(State::doneWithNotes) && job->todo.empty();
        failed += job->state.is(State::failed);
    }
    std::string text = std::to_string(converted) + " of " + std::to_string(jobs_.size()) + " converted";
    if (withTodo > 0) text += " · " + std::to_string(withTodo) + " with things to do";
    if (notesOnly > 0) text += " · " + std::to_string(notesOnly) + " with notes";
    if (failed > 0) text += " · " + std::to_string(failed) + " failed";
    return text;
}

std::string Queue::headline() const {
    const auto count = [this](auto test) {
        return std::ranges::count_if(jobs_, [&](const JobPtr& job) { return test(job->state); });
    };
    const auto analysing = count([](const JobState& state) { return state.is(State::analysing); });
    const size_t all = jobs_.size();
    if (analysing > 0) {
        // The first number is how many are still being analysed, so it falls as the work goes on:
        // "Analysing 2 of 5 files…" means that three are through.
        return all == 1 ? "Analysing…"
                        : "Analysing " + std::to_string(analysing) + " of " + std::to_string(all) + " files…";
    }
    // Only what the next run converts is ready; what was converted or could not be read says so.
    const auto ready = count([](const JobState& state) { return state.is(State::waiting); });
    const auto converted = count([](const JobState& state) { return state.isDone(); });
    const auto failed = count([](const JobState& state) { return state.is(State::failed); });
    std::string text = trell::counted(ready, "file") + " ready";
    if (converted > 0) text += " · " + std::to_string(converted) + " converted";
    if (failed > 0) text += " · " + std::to_string(failed) + " failed";
    return text;
}

bool Queue::finished() const {
    // An empty list needs its own test, since all_of is true of an empty range.
    if (jobs_.empty() || running_) return false;
    return std::ranges::all_of(jobs_,
                               [](const JobPtr& job) { return job->state.isDone() || job->state.is(State::failed); });
}

bool Queue::queued(const Job& job) const {
    // The song being converted has already been taken out of run_.jobs, so it does not count as
    // queued.
    return running_ && std::ranges::any_of(run_.jobs, [&](const JobPtr& each) { return each.get() == &job; });
}

// Counts the same two states that start() collects, so the two have to change together.
int64_t Queue::waitingCount() const {
    return std::ranges::count_if(
        jobs_, [](const JobPtr& job) { return job->state.is(State::waiting) || job->state.is(State::analysing); });
}

}  // namespace trellan
