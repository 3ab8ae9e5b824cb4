// Owns the news feed: fetches, verifies, stores and schedules it. For the main thread.
#pragma once

#include <QObject>
#include <QTimer>

#include "appkit/news/NewsLogic.h"

namespace tavrin {

class NewsCenter : public QObject {
    Q_OBJECT

public:
    // Loads the state, and the stored package if it still verifies.
    explicit NewsCenter(NewsConfig config, Clock clock = systemTime);

    // Opens the drawer if the news asks for it. With an address, refreshes now and then on a schedule.
    void launch();
    // A failure shows in `lastError` and the state, and leaves the news as it was.
    void refresh(std::function<void()> done = [] {});

    const NewsConfig& config() const { return config_; }
    const std::optional<News>& news() const { return news_; }
    const NewsState& state() const { return state_; }
    const std::optional<std::string>& lastError() const { return lastError_; }

    std::vector<News::Message> visible() const;
    int unread() const;
    bool isRead(const std::string& id) const { return state_.read.contains(id); }
    bool opensNow() const { return NewsLogic::opensAtLaunch(visible(), state_); }

    // Whether the drawer is open. What an open drawer shows counts as seen.
    bool isOpen() const { return isOpen_; }
    void setOpen(bool open);

    void setOpenAtLaunch(bool opens);
    void markRead(const std::string& id);
    void markAllRead();

Q_SIGNALS:
    void changed();

private:
    struct Fetched;

    void finishRefresh(Fetched fetched);
    void forgetDepartedMessages();
    void markSeen();
    void save();

    NewsConfig config_;
    Clock clock_;
    std::optional<News> news_;
    NewsState state_;
    bool isOpen_ = false;
    std::optional<std::string> lastError_;
    QTimer timer_;
};

}  // namespace tavrin
