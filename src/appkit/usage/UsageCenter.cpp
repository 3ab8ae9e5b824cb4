/*
 * Holds the consent settings and a numbered queue of events, both mirrored in files of the
 * config's folder, and posts what the settings allow. `record` adds an event and writes the queue;
 * `flush` decides whether an upload is due and `uploadBatches` sends it, one batch per request,
 * continuing from each reply. An install ID is made when either consent is given and is needed for
 * posting events, reports and the request to erase.
 */
#include "appkit/usage/UsageCenter.h"

#include "appkit/StateFile.h"
#include "base/Text.h"
#include "platform/Random.h"

namespace tavrin {
namespace {

constexpr const char* settingsFile = "settings.json";
constexpr const char* queueFile = "queue.json";

}  // namespace

UsageCenter::UsageCenter(UsageConfig config, Clock clock)
    : config_(std::move(config)),
      clock_(std::move(clock)),
      settings_(loadState<UsageSettings>(config_.folder / settingsFile)) {
    // The file holds no numbers, so the events are numbered anew from 1 in the order in which they
    // were saved.
    if (!settings_.stats) return;
    for (UsageEvent& event : loadState<std::vector<UsageEvent>>(config_.folder / queueFile)) {
        queue_[++recorded_] = std::move(event);
    }
}

std::vector<UsageEvent> UsageCenter::queue() const {
    std::vector<UsageEvent> events;
    for (const auto& [number, event] : queue_) events.push_back(event);
    return events;
}

void UsageCenter::answer(Consent consent) {
    // Set before the two setters, because each of them saves the settings and emits `changed`:
    // whoever listens must already see the question as answered.
    settings_.asked = true;
    setStats(consent.stats);
    setReports(consent.reports);
}

void UsageCenter::setStats(bool on) {
    settings_.stats = on;
    if (on) {
        ensureID();
    } else {
        // Without consent, events still waiting are dropped, and `saveQueue` then removes the file
        // of the empty queue.
        queue_.clear();
        saveQueue();
    }
    save();
}

void UsageCenter::setReports(bool on) {
    settings_.reports = on;
    if (on) ensureID();
    save();
}

void UsageCenter::ensureID() {
    // An existing ID is kept, so switching a choice off and on again does not change it. `newID`
    // resets it first for that reason.
    if (!settings_.install) settings_.install = trell::lowerASCII(trell::newUUID());
}

void UsageCenter::newID() {
    settings_.install.reset();
    ensureID();
    save();
}

void UsageCenter::record(UsageEvent event) {
    if (!settings_.stats || !config_.api) return;
    queue_[++recorded_] = std::move(event);
    dropOld();
    while (queue_.size() > mostEvents) queue_.erase(queue_.begin());
    saveQueue();
}

void UsageCenter::dropOld() {
    // Time stamps are compared as text, which relies on `stamp` writing them so that they sort by
    // time. An event exactly `keepDays` old stays.
    const std::string oldest = stamp(clock_() - keepDays);
    std::erase_if(queue_, [&](const auto& entry) { return entry.second.t < oldest; });
}

// To be called once: each call would add another callback to the timer.
void UsageCenter::start() {
    flush();
    timer_.callOnTimeout([this] { flush(); });
    timer_.start(std::chrono::minutes(10));
}

bool UsageCenter::canUpload() const { return settings_.stats && config_.api && settings_.install && !queue_.empty(); }

void UsageCenter::flush(std::function<void()> done) {
    dropOld();
    if (!canUpload()) {
        // `dropOld` may just have removed events, so the file is brought up to date even when
        // nothing can be sent.
        saveQueue();
        return done();
    }
    const Time now = clock_();
    // The hour counts from the start of the last run, whether or not its posts succeeded. After a
    // run begun at 10:00, calls before 11:00 only report back through `done`.
    if (flushing_ || (settings_.lastSent && now - *settings_.lastSent < every)) return done();

    flushing_ = true;
    uploadBatches([this, now, done] {
        flushing_ = false;
        settings_.lastSent = now;
        saveQueue();
        save();
        done();
    });
}

void UsageCenter::uploadBatches(std::function<void()> done) {
    // Asked again before each batch, since consent, the ID or the queue may have changed while the
    // last reply was awaited. An empty queue ends the run here.
    if (!canUpload()) return done();
    Json::Array events;
    uint64_t lastNumber = 0;
    // With 120 events waiting, the run posts 50, 50 and then 20.
    for (auto entry = queue_.begin(); entry != queue_.end() && events.size() < batch; ++entry) {
        events.push_back(toJson(entry->second));
        lastNumber = entry->first;
    }
    Json::Object body = installFacts();
    body.insert({{"events", events}, {"lang", config_.lang}});

    config_.post(this, "events", body, [this, lastNumber, done](int status) {
        // A batch that the service will never take is as good as sent.
        if (status != Http::accepted && status != Http::badRequest && status != Http::contentTooLarge) return done();
        // Everything up to and including `lastNumber` goes. Events recorded during the request
        // have higher numbers and stay for the next batch.
        queue_.erase(queue_.begin(), queue_.upper_bound(lastNumber));
        uploadBatches(done);
    });
}

Json::Object UsageCenter::installFacts() const {
    Json::Object facts = config_.appFacts();
    facts["install"] = settings_.install.value();
    if (config_.build) facts["build"] = *config_.build;
    return facts;
}

Json::Object UsageCenter::reportBody(const FailureReport& report) const {
    Json::Object body = config_.appFacts();
    // A report may be put together before there is an ID, so it is optional here. `installFacts`
    // insists on one, which `canUpload` has checked by then.
    if (settings_.install) body["install"] = *settings_.install;
    if (config_.build) body["build"] = *config_.build;
    body.insert({{"code", report.code},
                 {"error", report.error},
                 {"ms", report.ms},
                 {"names_included", report.namesIncluded},
                 {"text", report.text}});
    if (!report.context.empty()) body["context"] = toJson(report.context);
    return body;
}

void UsageCenter::send(const FailureReport& report, std::function<void(bool accepted)> done) {
    if (!settings_.reports || !config_.api || !settings_.install) return done(false);
    config_.post(this, "reports", reportBody(report), [done](int status) { done(status == Http::accepted); });
}

void UsageCenter::eraseMyData(std::function<void()> done) {
    if (!config_.api || !settings_.install) {
        eraseMessage_ = "Nothing stored: there is no install ID.";
        Q_EMIT changed();
        return done();
    }
    const Json::Object body{{"app", config_.appID}, {"install", *settings_.install}};
    config_.post(this, "erase", body, [this, done](int status) {
        finishErasing(status);
        done();
    });
}

void UsageCenter::finishErasing(int status) {
    // Nothing changes locally until the service has accepted: the ID is still needed to ask again.
    if (status != Http::accepted) {
        eraseMessage_ = "Couldn't reach the service. Nothing was deleted; try again later.";
        Q_EMIT changed();
        return;
    }
    queue_.clear();
    settings_.install.reset();
    // Whoever still allows statistics or reports gets a fresh ID, unrelated to the erased one.
    if (settings_.stats || settings_.reports) ensureID();
    eraseMessage_ = settings_.install ? "Deleted. A new install ID was made." : "Deleted.";
    saveQueue();
    save();
}

void UsageCenter::save() {
    saveState(config_.folder / settingsFile, settings_);
    Q_EMIT changed();
}

void UsageCenter::saveQueue() {
    if (!queue_.empty()) return saveState(config_.folder / queueFile, queue());
    std::error_code ignored;
    // The overload with an error code does not throw when the removal fails.
    std::filesystem::remove(config_.folder / queueFile, ignored);
}

}  // namespace tavrin
