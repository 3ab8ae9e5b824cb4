/*
 * Turns times into UTC stamps of whole seconds and back, and checks short ASCII identifiers.
 */
#include "appkit/Common.h"

#include <QDateTime>
#include <algorithm>

#include "base/Text.h"
#include "platform/Regex.h"

namespace tavrin {

Time systemTime() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

std::string stamp(Time time) {
    return QDateTime::fromSecsSinceEpoch(time.time_since_epoch().count(), Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::optional<Time> parseStamp(std::string_view text) {
    // Qt would also take a date alone, or a time without a zone as local time.
    static const trell::Regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))");
    if (!form.matchesWhole(text)) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
    // The pattern checks only the shape, so a month 13 gets as far as this.
    if (!parsed.isValid()) return std::nullopt;
    // An offset is worked in: 12:00:00+02:00 gives the same Time as 10:00:00Z.
    return Time(std::chrono::seconds(parsed.toSecsSinceEpoch()));
}

// Letters of either case pass, as the text is lowered first. Empty text fails, and a length of
// exactly mostBytes passes.
bool isIdentifier(std::string_view text, size_t mostBytes, std::string_view punctuation) {
    return !text.empty() && text.size() <= mostBytes && std::ranges::all_of(trell::lowerASCII(text), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || punctuation.find(c) != std::string_view::npos;
    });
}

}  // namespace tavrin
