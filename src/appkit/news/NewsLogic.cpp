/*
 * Decides what to do with news without keeping state or reading a clock: the time, the audience
 * and the remembered ids come in as arguments. `accept` turns package bytes into news, `visible`
 * picks the messages that suit an audience, and `opensAtLaunch` judges the messages it is given. A
 * limit that is absent passes.
 */
#include "appkit/news/NewsLogic.h"

#include <fmt/core.h>

#include <algorithm>

#include "appkit/news/NewsChecks.h"
#include "platform/Unicode.h"

namespace tavrin::NewsLogic {
namespace {

bool reaches(const std::string& version, const std::optional<std::string>& least) {
    return !least || NewsVersions::compare(version, *least) >= 0;
}

bool speaks(const NewsAudience& audience, const std::string& language) {
    // Only the first two characters count, in either case: "pt-BR" matches "PT".
    const auto key = [](const std::string& code) {
        return trell::Unicode::prefix(trell::Unicode::lowercased(code), 2);
    };
    return language == "*" ||
           std::ranges::any_of(audience.languages, [&](const std::string& own) { return key(own) == key(language); });
}

bool isMeantFor(const News::Show& show, const NewsAudience& audience) {
    // The upper bound excludes itself: from 2.0 and below 2.2, version 2.1.9 passes and 2.2 does
    // not. It needs the test for none, because `reaches` is true without a limit and its negation
    // would hide the message. An empty `lang` matches nobody.
    return (!show.belowVersion || !reaches(audience.appVersion, show.belowVersion)) &&
           reaches(audience.appVersion, show.minVersion) && reaches(audience.osVersion, show.minOS) &&
           std::ranges::any_of(show.lang, [&](const std::string& language) { return speaks(audience, language); });
}

bool canUpdate(const News& news, const NewsAudience& audience) {
    return news.latest && !reaches(audience.appVersion, news.latest->version) &&
           reaches(audience.osVersion, news.latest->minOS);
}

}  // namespace

News accept(ByteView package, const NewsConfig& config, int64_t highestSerial) {
    using NewsPackage::Failure;
    News news = NewsPackage::open(package, config.trusted, config.rules);
    if (news.app != config.appID) throw Failure::invalid({fmt::format("the package is for '{}'", news.app)});
    // An equal serial passes, so the same package can be accepted again.
    if (news.serial < highestSerial) {
        throw Failure::invalid({fmt::format("serial {} is older than {}, already seen", news.serial, highestSerial)});
    }
    return news;
}

std::vector<News::Message> visible(const News& news, const NewsAudience& audience, Time now) {
    std::vector<News::Message> shown;
    for (const News::Message& message : news.messages) {
        // A missing bound becomes `now` and so holds. Both ends are inclusive.
        const bool current = now >= message.from.value_or(now) && now <= message.until.value_or(now);
        const bool applies = message.kind != News::Kind::update || canUpdate(news, audience);
        if (current && applies && isMeantFor(message.show, audience)) shown.push_back(message);
    }
    return shown;
}

bool opensAtLaunch(const std::vector<News::Message>& messages, const NewsState& state) {
    return std::ranges::any_of(messages, [&](const News::Message& message) {
        if (message.launch == News::Launch::quiet || state.read.contains(message.id)) return false;
        // `openUntilRead` applies even with `openAtLaunch` off; otherwise a message opens the
        // drawer only until it has been seen.
        return message.launch == News::Launch::openUntilRead ||
               (state.openAtLaunch && !state.seen.contains(message.id));
    });
}

}  // namespace tavrin::NewsLogic
