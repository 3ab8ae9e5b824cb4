// What a conversion did, and its JSON reports.
#pragma once

#include "model/DAWFormat.h"
#include "model/Project.h"
#include "platform/Json.h"

namespace trell {

struct ConversionResult {
    Path source;
    Path output;  // resolved: the path that was written
    DAWFormat sourceFormat;
    DAWFormat targetFormat;
    Counts stats;  // of the song as the writer got it
    Counts written;
    std::vector<std::string> warnings;
    std::vector<std::string> notCarried;                  // by the reader and the passes that prepared the song
    std::vector<std::string> notCarriedByWriter;          // by the writer
    std::map<std::string, std::string> notCarriedKeptIn;  // the record that holds an item's data, where one does
    std::vector<Todo::Row> todo;
    std::string todoText;
    std::set<std::string> todoCovered;        // the warnings that the to-do list already tells
    std::vector<std::string> keptExtensions;  // the extension records stored in the output

    // The reader's and the passes' items, then the writer's.
    std::vector<std::string> allNotCarried() const;

    Json reportJSON() const;

    // The report of a run that gave no result.
    static Json failureReport(const std::string& input, const std::string& output, const std::string& status,
                              const std::string& message);
};

}  // namespace trell
