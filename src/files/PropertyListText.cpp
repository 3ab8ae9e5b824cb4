/*
 * Writes a property list as XML text. document puts the fixed header, the elements that write adds
 * by recursion, and the closing tag into one string; depth is the number of tabs before a line.
 */
#include "files/PropertyListText.h"

#include <fmt/core.h>

#include "base/Text.h"

namespace trell::PropertyListText {
namespace {

constexpr std::string_view header = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)";

// Also drops what XML 1.0 forbids, and repairs broken UTF-8: names in songs hold control characters.
std::string escaped(std::string_view text) {
    // The ampersand goes first: done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    return replaceAll(replaceAll(replaceAll(xmlSafeText(text), "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

void write(const PropertyList& value, size_t depth, std::string& xml) {
    const auto line = [&](std::string_view text) { xml.append(depth, '\t').append(text).push_back('\n'); };
    if (const auto flag = value.boolean()) return line(*flag ? "<true/>" : "<false/>");
    if (const auto integer = value.integer()) return line(fmt::format("<integer>{}</integer>", *integer));
    if (const auto number = value.number()) return line(fmt::format("<real>{}</real>", real(*number)));
    if (const auto text = value.text()) return line(fmt::format("<string>{}</string>", escaped(*text)));
    if (const auto data = value.data()) {
        line("<data>");
        line(toBase64(*data));
        line("</data>");
    } else if (value.isDictionary()) {
        line("<dict>");
        for (const auto& [key, member] : value.members()) {
            // Property lists have no null, so the key goes with its value.
            if (member.isNull()) continue;
            // The tab in the text puts the key level with its value, which is written at depth +
            // 1.
            line(fmt::format("\t<key>{}</key>", escaped(key)));
            write(member, depth + 1, xml);
        }
        line("</dict>");
    } else if (value.isArray()) {
        if (value.elements().empty()) return line("<array/>");
        line("<array>");
        for (const PropertyList& element : value.elements()) write(element, depth + 1, xml);
        line("</array>");
    }
}

}  // namespace

std::string document(const PropertyList& top) {
    std::string xml(header);
    write(top, 0, xml);
    return xml + "</plist>\n";
}

std::string real(double value) {
    // For 100 the text "100.000000" is stripped to "100" and no further, since the loop stops once
    // the point is gone.
    std::string text = fmt::format("{:.6f}", value);
    while (containsText(text, ".") && (text.ends_with('0') || text.ends_with('.'))) text.pop_back();
    // A small negative such as -0.0000001 rounds to "-0.000000" and is stripped to "-0".
    return text == "-0" ? "0" : text;
}

}  // namespace trell::PropertyListText
