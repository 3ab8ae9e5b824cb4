// One song of the list, from the moment it is added until it is cleared away. For the main thread.
#pragma once

#include <QObject>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/Path.h"
#include "model/DAWFormat.h"
#include "model/Todo.h"
#include "passes/choices/FXPlan.h"
#include "passes/choices/InstPlan.h"

namespace trellan {

using trell::DAWFormat;
using trell::Path;

using Choices = std::map<std::string, std::string>;

struct JobState {
    enum class Kind { failed, analysing, waiting, converting, done, doneWithNotes };
    Kind kind = Kind::analysing;
    std::string message;  // of a failure

    static JobState failed(std::string message) { return {Kind::failed, std::move(message)}; }
    bool operator==(const JobState&) const = default;
    bool is(Kind other) const { return kind == other; }
    bool isDone() const { return kind == Kind::done || kind == Kind::doneWithNotes; }
};

using State = JobState::Kind;

struct Failure {
    std::string code;
    std::string message;
    int64_t ms = 0;
};

class Job : public QObject {
    Q_OBJECT

public:
    Job(Path source, DAWFormat sourceFormat);

    const Path source;
    const DAWFormat sourceFormat;

    JobState state;
    std::optional<int64_t> fxCount;
    std::optional<int64_t> instCount;
    std::optional<Path> output;
    std::vector<std::string> notes;
    std::vector<trell::Todo::Row> todo;
    bool expanded = false;
    std::optional<Failure> failure;

    // The job's own choices, by the ids of a plan: positions, which hold only for the target and the options that
    // the plan was made with.
    Choices fxEffects;
    std::optional<DAWFormat> fxTarget;
    // By the same ids: each effect that a choice was made for, told without its position (`effectAnchor`), and
    // whether the ids are those of a plan made with other options, to be found again in the next plan.
    Choices fxAnchors;
    bool fxRenumber = false;
    Choices instTracks;
    std::optional<DAWFormat> instTarget;

    std::map<DAWFormat, trell::FXMap::Plan> fxPlans;
    std::map<DAWFormat, trell::InstMap::Plan> instPlans;
    std::set<DAWFormat> planning;

    // The file name without its extension, as titles show it.
    std::string title() const;

    void setState(JobState next);
    // Tells the views that something changed.
    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

}  // namespace trellan
