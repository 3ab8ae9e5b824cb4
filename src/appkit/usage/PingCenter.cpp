/*
 * Sends an installation ping until it is accepted once, and a day ping once per UTC day. `check`
 * runs them as a chain of callbacks: the first, then the second, then it clears `busy_` and calls
 * `done`. What was accepted is kept in a state file, so a refused ping is due again at the next
 * check.
 */
#include "appkit/usage/PingCenter.h"

#include "appkit/StateFile.h"

namespace tavrin {
namespace {

constexpr const char* stateFile = "ping.json";

}  // namespace

// `config` is already moved from when the state loads, so the folder comes from `config_`, which
// must stay declared before `state_`.
PingCenter::PingCenter(PingConfig config, Clock clock)
    : config_(std::move(config)), clock_(std::move(clock)), state_(loadState<PingState>(config_.folder / stateFile)) {}

void PingCenter::start() {
    check();
    // A second `start` would connect a second check to the timer.
    timer_.callOnTimeout([this] { check(); });
    timer_.start(std::chrono::hours(1));
}

void PingCenter::check(std::function<void()> done) {
    if (!available() || busy_) return done();
    busy_ = true;
    const auto finish = [this, done] {
        busy_ = false;
        done();
    };
    // `today` is fixed when the check begins, even if the install ping returns after midnight.
    const auto sendDay = [this, finish, today = day(clock_())] {
        const auto rememberDay = [this, today] { state_.lastDay = today; };
        send(state_.lastDay != today, "day", rememberDay, finish);
    };
    const auto rememberInstall = [this] { state_.installSent = true; };
    send(state_.installSent != true, "install", rememberInstall, sendDay);
}

void PingCenter::send(bool due, const char* kind, std::function<void()> remember, std::function<void()> next) {
    if (!due || !isOn()) return next();
    Json::Object body = config_.appFacts();
    body["kind"] = kind;
    config_.post(this, "ping", body, [this, remember, next](int status) {
        if (status == Http::accepted) {
            remember();
            save();
        }
        // Runs after a refusal too, or `busy_` would stay set and stop later checks.
        next();
    });
}

void PingCenter::setOn(bool on) {
    // Only true or nothing is stored, and `isOn` reads nothing as on.
    state_.off = on ? std::nullopt : std::optional(true);
    save();
}

std::string PingCenter::day(Time time) {
    const std::string text = stamp(time);
    return text.substr(0, text.find('T'));
}

void PingCenter::save() {
    saveState(config_.folder / stateFile, state_);
    Q_EMIT changed();
}

}  // namespace tavrin
