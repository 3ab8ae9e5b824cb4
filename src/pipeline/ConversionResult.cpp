/*
 * Turns the filled-in record of a conversion into a JSON report and joins its two lists of dropped
 * items. The reason given for a reader's item depends on two fields together: the record that
 * holds its data and the list of records that the output stored. A run without a result gets a
 * shorter report that shares its keys with the full one.
 */
#include "pipeline/ConversionResult.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"

namespace trell {
namespace {

// Only a record that the output keeps, and that holds this item's data, is named.
std::string whyDropped(const ConversionResult& result, const std::string& item) {
    // An item mapped to a record "abc" is said to be in extensions/abc.json only if "abc" is in
    // keptExtensions too. For a target that stores no records that list is empty, so the general
    // reason is given.
    const std::string* record = findValue(result.notCarriedKeptIn, item);
    if (!record || !contains(result.keptExtensions, *record)) return "not carried over by the reader";
    return fmt::format("no place in the middle model; the raw data is kept in extensions/{}.json", *record);
}

}  // namespace

std::vector<std::string> ConversionResult::allNotCarried() const {
    std::vector<std::string> all = notCarried;
    append(all, notCarriedByWriter);
    return all;
}

Json ConversionResult::reportJSON() const {
    Json::Array carried;
    // The counts become text here, a key "notes" with 12 giving "notes: 12"; the plain numbers go
    // under "model".
    for (const auto& [key, count] : stats) carried.emplace_back(fmt::format("{}: {}", key, count));
    Json::Array dropped;
    for (const std::string& item : notCarried) {
        dropped.emplace_back(
            Json::Object{{"what", item}, {"where", rawValue(sourceFormat)}, {"why", whyDropped(*this, item)}});
    }
    for (const std::string& item : notCarriedByWriter) {
        dropped.emplace_back(
            Json::Object{{"what", item}, {"where", rawValue(targetFormat)}, {"why", "not carried over by the writer"}});
    }
    Json::Array todoRows;
    for (const Todo::Row& row : todo) todoRows.push_back(Json::objectOf(row));

    // Source and output each stand under two keys, so a change to one must be made to both.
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
        {"not_carried_over_by_writer", Json::arrayOf(notCarriedByWriter)},
        {"todo", todoRows},
    };
}

Json ConversionResult::failureReport(const std::string& input, const std::string& output, const std::string& status,
                                     const std::string& message) {
    // Empty arrays instead of absent keys let a caller read these seven keys alike from either
    // report.
    const Json none = Json::Array();
    return Json::Object{{"status", status}, {"in", input},     {"out", output},   {"message", message},
                        {"carried", none},  {"dropped", none}, {"warnings", none}};
}

}  // namespace trell
