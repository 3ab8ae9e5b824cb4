// The list of songs with the options that apply to all of them: adding songs, analysing and planning them in the
// background, and converting them one at a time. For the main thread; work that leaves it comes back to it.
#pragma once

#include <QSettings>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>

#include "app/core/Job.h"
#include "app/core/MapGrade.h"
#include "app/core/Options.h"
#include "pipeline/Converter.h"

namespace trellan {

using JobPtr = std::shared_ptr<Job>;

// How one conversion of a run ended, for the usage statistics.
struct Outcome {
    bool ok = false;
    int64_t ms = 0;
    std::optional<int64_t> tracks;
    int64_t todo = 0;
    int64_t warnings = 0;
};

class Queue : public QObject {
    Q_OBJECT

public:
    // The app's one queue.
    static Queue& shared();

    // Reads the stored options.
    Queue();
    ~Queue() override;

    static constexpr std::array effectTargets = trell::FXMap::apps;
    static constexpr std::array instrumentTargets = trell::InstMap::apps;
    static bool hasPlans(DAWFormat target);

    const std::vector<JobPtr>& jobs() const { return jobs_; }
    DAWFormat target() const { return target_; }
    SaveLocation location() const { return location_; }
    const std::optional<Path>& folder() const { return folder_; }
    const Options& options() const { return options_; }
    bool running() const { return running_; }

    void setTarget(DAWFormat target);
    void setLocation(SaveLocation location);
    void setFolder(std::optional<Path> folder);
    // Stores the options, and plans again when an option that plans depend on changed.
    void setOptions(const Options& options);
    void setOption(bool Options::*member, bool on);
    void restoreDefaultOptions();
    std::vector<std::string> changedOptions() const { return options_.changed(target_); }

    // Songs, and folders to search for songs. Each new one is analysed.
    void add(const std::vector<Path>& paths);
    // The songs that a dropped or opened path stands for.
    static std::vector<Path> collect(const Path& path);
    // The stored folder, if it still is one.
    std::optional<Path> savedFolder() const;

    // Remembered choices: source key to choice key, for every song converted to the target.
    Choices fxDevices(DAWFormat target) const;
    void setFxDevices(DAWFormat target, const Choices& devices);
    Choices instDevices(DAWFormat target) const;
    void setInstDevices(DAWFormat target, const Choices& devices);

    // What the converter gets: the remembered choices and the job's own.
    trell::Json fxChoices(const Job& job, DAWFormat target) const;
    trell::Json instChoices(const Job& job, DAWFormat target) const;
    // None until the job has plans for the target.
    std::optional<GradeSummary> fxGrade(const Job& job, DAWFormat target) const;
    std::optional<GradeSummary> instGrade(const Job& job, DAWFormat target) const;

    void plan(const JobPtr& job, DAWFormat target);
    void replanAll();

    // Converts the waiting jobs one after another, unless a run is going.
    void start();
    // The run ends after the job that is being converted.
    void stop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }
    void retry(const JobPtr& job);
    // Before the app ends: drops the analyses that have not begun and waits for the others, so that no work folder is
    // left behind.
    void finishWork();
    // Removes the jobs that are not being converted.
    void clear();

    // Where a job's song is written, and where that is not the folder the user expects, a note that says where it is
    // and why.
    struct OutputPlace {
        Path path;
        std::optional<std::string> note;
    };
    OutputPlace outputPath(const Job& job, DAWFormat target) const;
    static Path fallbackFolder();
    // What went wrong, if the file could not be written.
    static std::optional<std::string> writeTodo(const trell::ConversionResult& result);
    // Why a song is not converted to its own format: "Already an Ableton Live file".
    static std::string alreadyText(DAWFormat format);

    // "2 of 3 converted · 1 failed"
    std::string summary() const;
    // "3 files ready", "2 files ready · 1 converted · 1 failed", "Analysing 2 of 3 files…"
    std::string headline() const;
    // Every job has been converted or has failed.
    bool finished() const;
    int64_t waitingCount() const;
    // The run that is going will convert the job: it was waiting or analysing when the run began.
    bool queued(const Job& job) const;

    // Called for every job that a run converts or fails.
    std::function<void(const Job& job, DAWFormat target, const Outcome& outcome)> outcomeHook;
    // Called at the end of a run when the user asked to be told.
    std::function<void(const std::string& summary)> finishedHook;
    // However fast the reading, an analysis shows for this long.
    std::chrono::milliseconds leastAnalysis{3000};

    // Files are being dragged over the window.
    bool dropping = false;

Q_SIGNALS:
    // Options, the target, the run, or any job's state.
    void changed();
    // The target, the run or the remembered choices: what every row shows.
    void rowsChanged();
    // An option that plans depend on changed: every plan made before is stale, and each is made again.
    void plansRenewed();
    void jobAdded(const trellan::JobPtr& job);
    void jobsRemoved();
    void runEnded();

private:
    // Tells the views of the whole list once, however many jobs changed since the last time.
    void announce();
    void load();
    void storeOptions();
    void applyLiveSuite() const;
    void analyse(const JobPtr& job);
    void storePlans(Job& job, DAWFormat target, trell::Converter::Plans plans);
    void convertNext();
    void convert(const JobPtr& job);
    void endRun();
    Choices remembered(const char* key, DAWFormat target) const;
    void remember(const char* key, DAWFormat target, const Choices& devices);

    QSettings settings_;
    std::vector<JobPtr> jobs_;
    DAWFormat target_ = DAWFormat::dawproject;
    SaveLocation location_ = SaveLocation::nextToOriginal;
    std::optional<Path> folder_;
    Options options_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool announcing_ = false;
    std::map<std::string, std::map<std::string, Choices>> choiceStores_;  // by settings key, as stored
    // Counts the changes of the options that plans depend on, so that a plan made before one is known to be stale.
    uint64_t planGeneration_ = 0;

    struct Run {
        std::vector<JobPtr> jobs;
        DAWFormat target;
        Options options;
    };
    Run run_;

    QThreadPool analysisPool_;
    QThreadPool conversionPool_;
};

}  // namespace trellan
