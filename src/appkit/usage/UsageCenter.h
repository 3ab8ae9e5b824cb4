// The user's privacy choices, and the statistics and failure reports that they allow. For the main thread.
// Nothing is stored or sent without both the user's consent and a service address.
#pragma once

#include <QObject>
#include <QTimer>

#include "appkit/usage/FailureReport.h"

namespace tavrin {

struct UsageSettings {
    bool asked = false;
    bool stats = false;
    bool reports = false;
    std::optional<std::string> install;  // a random UUID: the only identifier that the service ever sees
    std::optional<Time> lastSent;

    static void fields(auto& self, auto& json) {
        json.required("asked", self.asked);
        json.required("stats", self.stats);
        json.required("reports", self.reports);
        json.optional("install", self.install);
        json.optional("lastSent", self.lastSent);
    }
};

struct Consent {
    bool stats = false;
    bool reports = false;
};

class UsageCenter : public QObject {
    Q_OBJECT

public:
    static constexpr size_t batch = 50;
    static constexpr size_t mostEvents = 1000;
    static constexpr std::chrono::days keepDays{7};
    static constexpr std::chrono::hours every{1};

    explicit UsageCenter(UsageConfig config, Clock clock = systemTime);

    const UsageConfig& config() const { return config_; }
    const UsageSettings& settings() const { return settings_; }
    // Oldest first.
    std::vector<UsageEvent> queue() const;
    // The outcome of the last request to erase.
    const std::optional<std::string>& eraseMessage() const { return eraseMessage_; }

    bool needsConsent() const { return !settings_.asked; }
    void answer(Consent consent);
    void setStats(bool on);
    void setReports(bool on);
    void newID();

    void record(UsageEvent event);
    // Flushes now and then every ten minutes.
    void start();
    // Uploads the queue, at most once an hour.
    void flush(std::function<void()> done = [] {});

    void send(const FailureReport& report, std::function<void(bool accepted)> done);
    // What `send` posts: the report with the app's facts and the install ID.
    Json::Object reportBody(const FailureReport& report) const;
    void eraseMyData(std::function<void()> done);

Q_SIGNALS:
    void changed();

private:
    bool canUpload() const;
    void uploadBatches(std::function<void()> done);
    Json::Object installFacts() const;
    void finishErasing(int status);
    void ensureID();
    void dropOld();
    void save();
    void saveQueue();

    UsageConfig config_;
    Clock clock_;
    UsageSettings settings_;
    // Numbered in the order of recording, so that an upload removes exactly its own events, whatever happened
    // meanwhile.
    std::map<uint64_t, UsageEvent> queue_;
    uint64_t recorded_ = 0;
    bool flushing_ = false;
    std::optional<std::string> eraseMessage_;
    QTimer timer_;
};

}  // namespace tavrin
