#include "appkit/news/News.h"

#include <fmt/core.h>

#include <QChar>
#include <algorithm>
#include <set>

#include "appkit/news/NewsChecks.h"
#include "base/Text.h"
#include "platform/Digest.h"
#include "platform/Unicode.h"

namespace tavrin {
namespace {

using trell::Unicode::characterCount;

bool isBlank(std::string_view text) {
    return std::ranges::all_of(trell::decodeUTF8(text), [](char32_t scalar) {
        return scalar == '\t' || QChar::category(scalar) == QChar::Separator_Space;
    });
}

class Checker {
public:
    explicit Checker(const News::Rules& rules) : rules_(rules) {}

    std::vector<std::string> problemsOf(const News& news) {
        require(news.format == 1, "format {} is not 1", news.format);
        require(isIdentifier(news.app, 40, "-"), "app id '{}' (letters, digits and - only)", news.app);
        require(news.serial >= 1, "serial must be 1 or more");
        require(news.ttl >= 3600 && news.ttl <= 604800, "ttl {} s (1 hour to 7 days)", news.ttl);
        if (news.latest) checkLatest(*news.latest);
        require(news.messages.size() <= rules_.maxMessages, "{} messages (at most {})", news.messages.size(),
                rules_.maxMessages);
        for (const News::Message& message : news.messages) {
            subject_ = fmt::format("message '{}': ", message.title.empty() ? message.id : message.title);
            checkWords(message);
            checkAttachments(message);
            checkAudience(message);
        }
        return std::move(problems_);
    }

private:
    template <class... Values>
    void require(bool holds, fmt::format_string<const Values&...> problem, const Values&... values) {
        if (!holds) problems_.push_back(subject_ + fmt::format(problem, values...));
    }

    void pass(const std::string& place, const std::optional<std::string>& problem) {
        require(!problem, "{}: {}", place, problem.value_or(""));
    }

    static bool isVersionOrAbsent(const std::optional<std::string>& text) {
        return !text || NewsVersions::parts(*text);
    }

    void checkLatest(const News::Latest& latest) {
        require(isVersionOrAbsent(latest.version), "latest version '{}' (digits and dots)", latest.version);
        pass("download link", NewsLinks::problem(latest.url, rules_));
        require(isVersionOrAbsent(latest.minOS), "latest min_os '{}'", latest.minOS.value_or(""));
    }

    void checkWords(const News::Message& message) {
        require(isIdentifier(message.id, 64, "-_."), "id '{}' (letters, digits, - _ . only)", message.id);
        require(ids_.insert(message.id).second, "id '{}' used twice", message.id);
        require(!isBlank(message.title), "no title");
        require(characterCount(message.title) <= rules_.maxTitle, "title longer than {} characters", rules_.maxTitle);
        require(characterCount(message.text) <= rules_.maxText, "text longer than {} characters", rules_.maxText);
        require(!NewsText::hasControl(message.title, /*allowNewline=*/false) &&
                    !NewsText::hasControl(message.text, /*allowNewline=*/true),
                "control characters in the text");
    }

    void checkAttachments(const News::Message& message) {
        require(message.buttons.size() <= 2, "more than two buttons");
        for (const News::Button& button : message.buttons) {
            require(!button.label.empty() && characterCount(button.label) <= rules_.maxLabel,
                    "button label '{}' (1–{} characters)", button.label, rules_.maxLabel);
            pass(fmt::format("button '{}'", button.label), NewsLinks::problem(button.url, rules_));
        }
        if (message.image) pass("image", NewsImages::problem(*message.image, rules_));
    }

    void checkAudience(const News::Message& message) {
        for (const auto& version : {message.show.belowVersion, message.show.minVersion, message.show.minOS}) {
            require(isVersionOrAbsent(version), "version '{}' (digits and dots)", version.value_or(""));
        }
        require(!message.from || !message.until || *message.until > *message.from, "ends before it starts");
    }

    const News::Rules& rules_;
    std::string subject_;
    std::set<std::string> ids_;
    std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> News::problems(const Rules& rules) const { return Checker(rules).problemsOf(*this); }

std::optional<News::Image> News::Image::from(ByteView file) {
    const auto facts = NewsImages::probe(file);
    if (!facts) return std::nullopt;
    return Image{facts->type, trell::toBase64(file), trell::toHex(trell::sha256(file)), facts->width, facts->height};
}

}  // namespace tavrin
