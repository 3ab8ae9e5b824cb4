#include "appkit/news/NewsCenter.h"

#include <fmt/core.h>

#include "appkit/Background.h"
#include "appkit/Http.h"
#include "appkit/StateFile.h"

namespace tavrin {
namespace {

constexpr const char* stateFile = "state.json";
constexpr const char* packageFile = "news.tnews";
constexpr int64_t mostPackageBytes = NewsPackage::maxPayload + 200;

std::chrono::seconds refreshInterval(const std::optional<News>& news) {
    constexpr int64_t hour = 3600;
    constexpr int64_t day = 86400;
    return std::chrono::seconds(news ? std::clamp(news->ttl, hour, day) : day);
}

}  // namespace

// A verified document with its package, or else an error.
struct NewsCenter::Fetched {
    std::optional<News> news;
    Bytes package;
    std::optional<std::string> error;

    static Fetched verify(const Http::Download& download, const NewsConfig& config, int64_t highestSerial) {
        using NewsPackage::Failure;
        try {
            if (download.status != Http::ok && (download.status != 0 || !download.error)) {
                throw Failure::badPayload(fmt::format("the server answered {}", download.status));
            }
            if (download.tooLarge) throw Failure::tooLarge();
            if (download.error) return {.error = download.error};
            return {NewsLogic::accept(download.body, config, highestSerial), download.body};
        } catch (const std::exception& failure) {
            return {.error = failure.what()};
        }
    }
};

NewsCenter::NewsCenter(NewsConfig config, Clock clock)
    : config_(std::move(config)), clock_(std::move(clock)), state_(loadState<NewsState>(config_.folder / stateFile)) {
    if (const auto stored = trell::tryMapFile(config_.folder / packageFile)) {
        news_ = Fetched::verify({Http::ok, trell::toBytes(stored->bytes())}, config_, state_.highestSerial).news;
    }
}

void NewsCenter::launch() {
    if (opensNow()) setOpen(true);
    if (!config_.url) return;
    refresh();
    timer_.callOnTimeout([this] { refresh(); });
    timer_.start(refreshInterval(news_));
}

void NewsCenter::refresh(std::function<void()> done) {
    if (!config_.url) return done();
    const auto verifyAndStore = [this, done](const Http::Download& download) {
        inBackground(
            this,
            [download, config = config_, serial = state_.highestSerial] {
                return Fetched::verify(download, config, serial);
            },
            [this, done](Fetched fetched) {
                finishRefresh(std::move(fetched));
                done();
            });
    };
    Http::get(this, *config_.url, "Tavrin/" + config_.audience.appVersion, mostPackageBytes, verifyAndStore);
}

void NewsCenter::finishRefresh(Fetched fetched) {
    lastError_ = fetched.news ? replaceFile(config_.folder / packageFile, fetched.package) : fetched.error;
    state_.lastChecked = clock_();
    state_.lastFailed = lastError_.has_value();
    if (!lastError_) {
        news_ = std::move(fetched.news);
        state_.highestSerial = news_->serial;
        state_.savedAt = state_.lastChecked;
    }
    forgetDepartedMessages();
    save();
    if (isOpen_) markSeen();
}

void NewsCenter::forgetDepartedMessages() {
    if (!news_) return;
    const auto departed = [&](const std::string& id) {
        return std::ranges::find(news_->messages, id, &News::Message::id) == news_->messages.end();
    };
    std::erase_if(state_.read, departed);
    std::erase_if(state_.seen, departed);
}

std::vector<News::Message> NewsCenter::visible() const {
    return news_ ? NewsLogic::visible(*news_, config_.audience, clock_()) : std::vector<News::Message>();
}

int NewsCenter::unread() const {
    return static_cast<int>(std::ranges::count_if(visible(), [&](const auto& message) { return !isRead(message.id); }));
}

void NewsCenter::setOpen(bool open) {
    isOpen_ = open;
    if (open) markSeen();
    Q_EMIT changed();
}

void NewsCenter::setOpenAtLaunch(bool opens) {
    state_.openAtLaunch = opens;
    save();
}

void NewsCenter::markSeen() {
    const size_t before = state_.seen.size();
    for (const News::Message& message : visible()) state_.seen.insert(message.id);
    if (state_.seen.size() > before) save();
}

void NewsCenter::markRead(const std::string& id) {
    state_.read.insert(id);
    state_.seen.insert(id);
    save();
}

void NewsCenter::markAllRead() {
    for (const News::Message& message : visible()) {
        state_.read.insert(message.id);
        state_.seen.insert(message.id);
    }
    save();
}

void NewsCenter::save() {
    saveState(config_.folder / stateFile, state_);
    Q_EMIT changed();
}

}  // namespace tavrin
