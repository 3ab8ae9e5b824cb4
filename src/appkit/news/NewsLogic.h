// Which package is accepted, which messages are shown, and when the drawer opens by itself. All of it is pure.
#pragma once

#include <QUrl>
#include <set>

#include "appkit/news/NewsPackage.h"

namespace tavrin {

// What a message's show rules are held against.
struct NewsAudience {
    std::string appVersion;
    std::string osVersion;
    std::vector<std::string> languages;  // the most preferred first
};

struct NewsConfig {
    std::string appID;
    std::optional<QUrl> url;  // none switches the news off
    NewsPackage::TrustedKeys trusted;
    News::Rules rules;
    NewsAudience audience;
    Path folder;
};

// What one installation remembers.
struct NewsState {
    int64_t highestSerial = 0;
    std::set<std::string> seen;  // ids of the messages that the open drawer has shown
    std::set<std::string> read;
    std::optional<Time> savedAt;
    std::optional<Time> lastChecked;
    bool lastFailed = false;
    bool openAtLaunch = true;

    bool operator==(const NewsState&) const = default;
    static void fields(auto& self, auto& json) {
        json.optional("highestSerial", self.highestSerial);
        json.optional("seen", self.seen);
        json.optional("read", self.read);
        json.optional("savedAt", self.savedAt);
        json.optional("lastChecked", self.lastChecked);
        json.optional("lastFailed", self.lastFailed);
        json.optional("openAtLaunch", self.openAtLaunch);
    }
};

namespace NewsLogic {

// Throws a NewsPackage::Failure, also for another app's package and for one older than `highestSerial`.
News accept(ByteView package, const NewsConfig& config, int64_t highestSerial);

std::vector<News::Message> visible(const News& news, const NewsAudience& audience, Time now);

bool opensAtLaunch(const std::vector<News::Message>& messages, const NewsState& state);

}  // namespace NewsLogic

}  // namespace tavrin
