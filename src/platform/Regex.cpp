/*
 * Wraps ICU's regular expressions. A Regex holds an immutable compiled pattern, and each call
 * builds its own `Search` with a separate matcher, which is why threads can share the Regex. ICU
 * reports errors through a status that `Icu::check` examines after each step.
 */
#include "platform/Regex.h"

#include <unicode/regex.h>

#include "base/Text.h"
#include "platform/Icu.h"

namespace trell {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// One pattern at work on one text. The engine reads the UTF-8 in place, so its positions are byte offsets.
class Regex::Search {
public:
    Search(const Compiled& compiled, std::string_view text) : text_(text) {
        input_.adoptInstead(utext_openUTF8(nullptr, text.data(), std::ssize(text), &status_));
        matcher_.reset(compiled.pattern->matcher(status_));
        // Must precede the first use of `matcher_`, which is null if any step above failed.
        Icu::check(status_);
        // The matcher reads the caller's bytes, so the text must outlive this Search.
        matcher_->reset(input_.getAlias());
        matcher_->setTimeLimit(mostEngineSteps, status_);
    }

    bool matchesWhole() { return checked(matcher_->matches(status_)); }

    // Each call resumes after the previous match, which is how `searchAll` collects them in order.
    std::optional<Match> next() {
        if (!checked(matcher_->find(status_))) return std::nullopt;
        Match match{static_cast<size_t>(matcher_->start64(status_)), static_cast<size_t>(matcher_->end64(status_)), {}};
        // `groupCount` leaves out the whole match, which is group 0, hence `<=`.
        for (int group = 0; group <= matcher_->groupCount(); ++group) {
            const int64_t begin = matcher_->start64(group, status_);
            const int64_t end = matcher_->end64(group, status_);
            // A group that took no part starts at -1, which must not reach `substr`.
            match.groups.emplace_back(begin < 0 ? std::string_view() : text_.substr(begin, end - begin));
        }
        return match;
    }

    std::string replaceAll(std::string_view replacement) {
        return Icu::toUTF8(checked(matcher_->replaceAll(Icu::fromUTF8(replacement), status_)));
    }

private:
    static constexpr int32_t mostEngineSteps = 10'000;  // a few seconds

    // The argument is evaluated first, so the status already reflects the engine call.
    template <class Result>
    Result checked(Result result) const {
        Icu::check(status_);
        return result;
    }

    std::string_view text_;
    UErrorCode status_ = U_ZERO_ERROR;
    icu::LocalUTextPointer input_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

Regex::Regex(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    Compiled compiled{
        std::unique_ptr<icu::RegexPattern>(icu::RegexPattern::compile(Icu::fromUTF8(pattern), 0, status))};
    // Throws before `compiled_` is set, so a constructed Regex always has a pattern.
    Icu::check(status);
    compiled_ = std::make_shared<const Compiled>(std::move(compiled));
}

std::optional<Regex::Match> Regex::search(std::string_view text) const { return Search(*compiled_, text).next(); }

std::vector<Regex::Match> Regex::searchAll(std::string_view text) const {
    std::vector<Match> matches;
    Search running(*compiled_, text);
    while (auto match = running.next()) matches.push_back(std::move(*match));
    return matches;
}

bool Regex::matchesWhole(std::string_view text) const { return Search(*compiled_, text).matchesWhole(); }

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    return Search(*compiled_, text).replaceAll(replacement);
}

std::string Regex::escaped(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        // The hyphen and ampersand are operators inside bracketed sets, and # starts a comment in
        // ICU's comment mode. "a.b" becomes "a\.b".
        if (containsText(R"(\^$.|?*+()[]{}-&#)", {&c, 1})) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace trell
