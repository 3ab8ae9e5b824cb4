// The anonymous count of installations and days of use. A ping carries no identifier and no time. For the main thread.
#pragma once

#include <QObject>
#include <QTimer>

#include "appkit/usage/ServiceConfig.h"

namespace tavrin {

struct PingState {
    std::optional<bool> off;
    std::optional<bool> installSent;
    std::optional<std::string> lastDay;  // in UTC

    static void fields(auto& self, auto& json) {
        json.optional("off", self.off);
        json.optional("installSent", self.installSent);
        json.optional("lastDay", self.lastDay);
    }
};

class PingCenter : public QObject {
    Q_OBJECT

public:
    explicit PingCenter(PingConfig config, Clock clock = systemTime);

    // Checks now and then every hour.
    void start();
    // Sends the pings that the service has not accepted yet.
    void check(std::function<void()> done = [] {});

    bool available() const { return config_.api.has_value(); }
    bool isOn() const { return state_.off != true; }
    void setOn(bool on);

    // "2026-05-14"
    static std::string day(Time time);

Q_SIGNALS:
    void changed();

private:
    // Sends unless it is not due or the user has switched the ping off meanwhile. Either way goes on with `next`.
    void send(bool due, const char* kind, std::function<void()> remember, std::function<void()> next);
    void save();

    PingConfig config_;
    Clock clock_;
    PingState state_;
    QTimer timer_;
    bool busy_ = false;
};

}  // namespace tavrin
