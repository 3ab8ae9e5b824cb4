/*
 * Turns what the stages of a write collected into messages on the song. `finish` belongs after the
 * last stage and runs once, since each call appends its messages again.
 */
#include "formats/reason/write/Report.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/Text.h"

namespace trell::ReasonWriter {

Report::Report() {
    for (const char* key :
         {"tracks", "notes", "midi_clips", "folders", "automation_lanes", "audio_clips", "vst3", "midi_out"}) {
        counts[key] = 0;
    }
}

void Report::finish(Project& song) const {
    if (!lost.empty()) {
        // A list searched in order, not a map, keeps the kinds in the order they were first lost.
        // Three entries of "muted clip" become "3 × muted clip"; a single one gets no number.
        std::vector<std::pair<std::string, int>> groups;
        for (const std::string& item : lost) {
            const auto found = std::ranges::find(groups, item, &std::pair<std::string, int>::first);
            if (found == groups.end()) {
                groups.emplace_back(item, 1);
            } else {
                ++found->second;
            }
        }
        std::vector<std::string> parts;
        for (const auto& [item, count] : groups)
            parts.push_back(count == 1 ? item : fmt::format("{} × {}", count, item));
        song.lost.push_back("not written to Reason: " + join(parts, ", "));
    }
    if (!vst3Notes.empty()) {
        // The set names a plug-in once however many tracks use it, and sorts the names.
        std::set<std::string> names(vst3Notes.begin(), vst3Notes.end());
        const std::string note = "VST3 plug-ins start at their default settings (their AU state is not convertible): " +
                                 join(std::vector<std::string>(names.begin(), names.end()), ", ");
        song.warnings.push_back(note);
        for (const TodoPtr& entry : vst3Todos) entry->note = note;
    }
}

}  // namespace trell::ReasonWriter
