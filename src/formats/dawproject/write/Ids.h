// The ids of one document's elements, "id1", "id2", ... in the order the elements are made, the parameter elements
// that take them, and the table by which lanes find the parameter elements they drive.
#pragma once

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/Entity.h"
#include "platform/Xml.h"

namespace trell::DAWprojectWriter {

// Each level of the document's elements is indented by so much.
inline constexpr std::string_view documentIndent = "  ";

class Ids {
public:
    std::string next() {
        // Made in one piece: a document takes thousands.
        std::array<char, 24> text{'i', 'd'};
        return {text.data(), std::to_chars(text.data() + 2, text.data() + text.size(), ++count_).ptr};
    }

private:
    int64_t count_ = 0;
};

// The id of each parameter element that a lane can drive, by key: a channel's "<channel>|volume", "|pan", "|mute" and
// "|send|<target track>", a plug-in's "<plug-in>|p|<parameter id>" and "|enabled".
using ParameterIds = std::map<std::string, std::string>;

// Per-object keys of the parameter and send-divisor tables.
inline std::string objectKey(const Entity& object) { return std::to_string(static_cast<uint64_t>(object.serial())); }

// A real-valued parameter element appended to `parent`, with the next id. The value is written as it is.
XmlElement real(XmlElement parent, Ids& ids, std::string_view name, double value, std::string_view unit,
                std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt,
                std::optional<std::string> paramName = std::nullopt);

}  // namespace trell::DAWprojectWriter
