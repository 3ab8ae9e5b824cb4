#include "pipeline/ConversionResult.h"

#include <fmt/core.h>

#include "base/Text.h"

namespace trell {
namespace {

std::string whyDropped(const std::vector<std::string>& keptExtensions) {
    if (keptExtensions.empty()) return "not carried over by the reader";
    std::vector<std::string> files;
    for (const std::string& key : keptExtensions) files.push_back(fmt::format("extensions/{}.json", key));
    return "no place in the middle model; the raw data is kept in " + join(files, ", ");
}

}  // namespace

Json ConversionResult::reportJSON() const {
    Json::Array carried;
    for (const auto& [key, count] : stats) carried.emplace_back(fmt::format("{}: {}", key, count));
    Json::Array dropped;
    for (const std::string& item : notCarried) {
        dropped.emplace_back(
            Json::Object{{"what", item}, {"where", rawValue(sourceFormat)}, {"why", whyDropped(keptExtensions)}});
    }
    Json::Array todoRows;
    for (const Todo::Row& row : todo) todoRows.push_back(Json::objectOf(row));

    return Json::Object{
        {"status", "done"},
        {"in", source.string()},
        {"out", output.string()},
        {"message", fmt::format("{} -> {}", rawValue(sourceFormat), rawValue(targetFormat))},
        {"carried", carried},
        {"dropped", dropped},
        {"warnings", Json::arrayOf(warnings)},
        {"source", source.string()},
        {"source_format", rawValue(sourceFormat)},
        {"output", output.string()},
        {"target_format", rawValue(targetFormat)},
        {"model", Json::objectOf(stats)},
        {"written", Json::objectOf(written)},
        {"not_carried_over_by_reader", Json::arrayOf(notCarried)},
        {"todo", todoRows},
    };
}

Json ConversionResult::failureReport(const std::string& input, const std::string& output, const std::string& status,
                                     const std::string& message) {
    const Json none = Json::Array();
    return Json::Object{{"status", status}, {"in", input},     {"out", output},   {"message", message},
                        {"carried", none},  {"dropped", none}, {"warnings", none}};
}

}  // namespace trell
