// Analysing a new job, planning it for a target, and what the plans say about it.
#include <QTimer>

#include "app/core/EffectChoices.h"
#include "app/core/Queue.h"
#include "appkit/Background.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "pipeline/Detection.h"

namespace trellan {
namespace {

using Clock = std::chrono::steady_clock;

// Without plans, failure says why; with them, it is left empty.
struct PlanReading {
    std::optional<trell::Converter::Plans> plans;
    Failure failure;
};

int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs on a background thread, so it takes all it needs as arguments and touches neither the queue
// nor the job. An exception becomes a Failure with its code, its text and the time since start.
PlanReading readPlans(const Path& source, DAWFormat target, bool replaceMissing, Clock::time_point start) {
    try {
        trell::ConversionOptions options;
        options.replaceMissing = replaceMissing;
        return {trell::Converter::plans(source, target, options), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, {trell::ConversionError::codeOf(error), error.what(), millisecondsSince(start)}};
    }
}

// A target without plans is analysed for one that has them, so that the row can tell what a song holds.
DAWFormat planningTarget(DAWFormat target, const Path& source) {
    // A Logic song is planned for Live and any other song for Logic, so a Logic song is not
    // planned for its own format.
    if (Queue::hasPlans(target)) return target;
    return trell::DAWFormats::detect(source) == DAWFormat::logic ? DAWFormat::ableton : DAWFormat::logic;
}

// An unset madeFor equals no target, so a job without choices of its own gives an empty map.
Choices ownChoices(const Choices& choices, const std::optional<DAWFormat>& madeFor, DAWFormat target) {
    return madeFor == target ? choices : Choices();
}

// Until the next plan has found them again, the ids of the job's own effect choices may name other effects.
Choices ownEffects(const Job& job, DAWFormat target) {
    return job.fxRenumber ? Choices() : ownChoices(job.fxEffects, job.fxTarget, target);
}

// With no choices at all the result is a default Json, not an object with two empty parts.
trell::Json choiceObject(const Choices& devices, const char* rowsName, const Choices& rows) {
    if (devices.empty() && rows.empty()) return trell::Json();
    return trell::Json::Object{{"devices", trell::Json::objectOf(devices)}, {rowsName, trell::Json::objectOf(rows)}};
}

}  // namespace

void Queue::storePlans(Job& job, DAWFormat target, trell::Converter::Plans plans) {
    // Has to come before the plan is moved into the job. Ids made for another target are left
    // alone until a plan for that target arrives.
    if (job.fxRenumber && job.fxTarget == target) renumberEffects(job, plans.effects);
    job.fxPlans[target] = std::move(plans.effects);
    job.instPlans[target] = std::move(plans.instruments);
}

void Queue::analyse(const JobPtr& job) {
    // Back to analysing, with the message of an earlier failure gone. While this state lasts, plan
    // and replanAll pass the job over.
    job->setState(JobState{});
    applyLiveSuite();
    const DAWFormat target = planningTarget(target_, job->source);
    const bool replaceMissing = options_.replaceMissing;
    // Noted before the read begins, so that the callback can tell whether the options have changed
    // in the meantime.
    const uint64_t generation = planGeneration_;
    const Clock::time_point start = Clock::now();
    const std::chrono::milliseconds least = leastAnalysis;
    tavrin::inBackground(
        this,
        [source = job->source, target, replaceMissing, start] {
            return readPlans(source, target, replaceMissing, start);
        },
        [this, job, target, generation, start, least](PlanReading reading) {
            if (!reading.plans) {
                job->failure = reading.failure;
                job->setState(JobState::failed(reading.failure.message));
                announce();
                return;
            }
            // The counts are taken even from an outdated plan, and before storePlans moves the
            // plans away.
            job->fxCount = std::ssize(reading.plans->effects);
            job->instCount = std::ssize(reading.plans->instruments);
            // Plans made before an option changed are not those of the options now.
            if (generation == planGeneration_) storePlans(*job, target, *std::move(reading.plans));
            job->announce();
            // Keeps the analysing state up for at least the given time. If that were 600 ms, a
            // read of 200 ms would wait 400 more, and one of 900 ms would not wait.
            const auto rest =
                std::max(least - std::chrono::milliseconds(millisecondsSince(start)), std::chrono::milliseconds(0));
            QTimer::singleShot(rest, this, [this, job] {
                if (std::ranges::find(jobs_, job) == jobs_.end()) return;  // cleared meanwhile
                // The state may have moved on during the wait, and is then left as it is.
                if (job->state.is(State::analysing)) job->setState({State::waiting});
                announce();
                plan(job, target_);
            });
        },
        &analysisPool_);
}

// Reads the plans for one target unless they are there, are being read, or the target has none. It
// can therefore be called freely whenever a plan might be needed.
void Queue::plan(const JobPtr& job, DAWFormat target) {
    if (!hasPlans(target) || job->fxPlans.contains(target) || job->state.is(State::analysing) ||
        job->planning.contains(target)) {
        return;
    }
    // Marks the target as being read until the callback, so that further calls do not start the
    // same read twice.
    job->planning.insert(target);
    applyLiveSuite();
    const bool replaceMissing = options_.replaceMissing;
    const uint64_t generation = planGeneration_;
    tavrin::inBackground(
        this,
        [source = job->source, target, replaceMissing] {
            return readPlans(source, target, replaceMissing, Clock::now());
        },
        [this, job, target, generation](PlanReading reading) {
            job->planning.erase(target);
            // A failure here leaves the job's state alone. The mark is already gone, so a later
            // call can try again.
            if (!reading.plans) return;
            if (generation != planGeneration_) {
                // Asks for the target of the moment, which may no longer be the one that this read
                // was for. The mark must be erased first, or the call would be turned away.
                plan(job, target_);
                return;
            }
            storePlans(*job, target, *std::move(reading.plans));
            job->announce();
        },
        &analysisPool_);
}

void Queue::replanAll() {
    for (const JobPtr& job : jobs_) {
        // The callback of analyse compares generations itself and then plans the job.
        if (job->state.is(State::analysing)) continue;
        job->fxPlans.clear();
        job->instPlans.clear();
        job->announce();
        // Does nothing for a job whose read for this target is still under way; if that read is of
        // an older generation, its callback starts the next one.
        plan(job, target_);
    }
}

trell::Json Queue::fxChoices(const Job& job, DAWFormat target) const {
    return choiceObject(fxDevices(target), "effects", ownEffects(job, target));
}

trell::Json Queue::instChoices(const Job& job, DAWFormat target) const {
    return choiceObject(instDevices(target), "instruments", ownChoices(job.instTracks, job.instTarget, target));
}

// No grade until the plan for the target is there.
std::optional<GradeSummary> Queue::fxGrade(const Job& job, DAWFormat target) const {
    const auto plan = job.fxPlans.find(target);
    if (plan == job.fxPlans.end()) return std::nullopt;
    const Choices devices = fxDevices(target);
    const Choices effects = ownEffects(job, target);
    std::vector<MapGrade> grades;
    for (const FXEntry& entry : plan->second) {
        // The default gives way to the choice for the device, and that to the effect's own. A
        // choice that the row does not offer changes nothing: with default "a", device "b" and an
        // own "z" that is not offered, "b" is graded.
        std::string chosen = entry.defaultKey;
        const auto pick = [&](const Choices& choices, const std::string& name) {
            const auto found = choices.find(name);
            if (found != choices.end() && option(entry, found->second)) chosen = found->second;
        };
        if (!entry.source.empty()) pick(devices, entry.source);
        pick(effects, entry.id);
        grades.push_back(Grades::effect(entry, chosen));
    }
    return Grades::summary(grades);
}

std::optional<GradeSummary> Queue::instGrade(const Job& job, DAWFormat target) const {
    const auto plan = job.instPlans.find(target);
    if (plan == job.instPlans.end()) return std::nullopt;
    const Choices devices = instDevices(target);
    const Choices tracks = ownChoices(job.instTracks, job.instTarget, target);
    std::vector<MapGrade> grades;
    for (const InstEntry& entry : plan->second) {
        std::string chosen = trell::InstMap::keep;
        // Unlike an effect's, these are taken as they are.
        if (!entry.source.empty() && entry.source != "sampler" && entry.source != "external") {
            // The key may be that of an installed plug-in, which the row's options need not list,
            // so a check against them could drop a valid choice.
            if (const auto found = devices.find(entry.source); found != devices.end()) chosen = found->second;
        }
        // Comes last so that the track's own choice overrides the one for its source.
        if (const auto found = tracks.find(entry.id); found != tracks.end()) chosen = found->second;
        grades.push_back(Grades::instrument(entry, chosen));
    }
    return Grades::summary(grades);
}

}  // namespace trellan
