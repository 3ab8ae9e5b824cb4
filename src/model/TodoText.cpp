// The to-do list as report rows and as the text that is saved beside a song.

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "model/DAWFormat.h"
#include "model/Project.h"
#include "platform/Unicode.h"

namespace trell {
namespace {

using Lines = std::vector<std::string>;

// A kind without a row is shown as its own word, capitalised.
constexpr std::pair<std::string_view, std::string_view> kindWord[] = {
    {"instrument", "Instrument"}, {"effect", "Effect"},    {"midi_fx", "MIDI effect"}, {"track", "Track"},
    {"project", "Project"},       {"audio", "Audio file"}, {"beta", "Beta"},
};

bool isBetaEntry(const TodoPtr& entry) { return entry->kind == "beta"; }

// Gives, for example, `[ ] Effect Echo, preset "Dub": not available.` The full stop is added here,
// so a problem is worded without one.
std::string itemLine(const Todo& entry) {
    const auto known = lookUp(kindWord, entry.kind);
    const std::string word = known ? std::string(*known) : Unicode::capitalised(entry.kind);
    const std::string preset = entry.preset.empty() ? "" : fmt::format(", preset \"{}\"", entry.preset);
    return fmt::format("  [ ] {} {}{}: {}.", word, entry.what, preset, entry.problem);
}

// Adds nothing for an empty list, which `render` can pass when only `song.lost` has items.
void addChecklist(Lines& lines, const Project& song) {
    if (song.todo.empty()) return;
    append(lines, Lines{"Tick each item off once it is done in the new project.", ""});
    for (const Todo::Group& group : Todo::groups(song)) {
        lines.push_back(group.track.empty() ? "WHOLE PROJECT" : fmt::format("TRACK \"{}\"", group.track));
        for (const TodoPtr& entry : group.entries) {
            lines.push_back(itemLine(*entry));
            if (!entry->action.empty()) lines.push_back("      -> " + entry->action);
        }
        lines.emplace_back();
    }
}

// A title is written only with items below it. The blank line at the end parts it from the next
// section.
void addSection(Lines& lines, const std::string& title, const Lines& items) {
    if (items.empty()) return;
    lines.push_back(title);
    for (const std::string& item : items) lines.push_back("  - " + item);
    lines.emplace_back();
}

// A warning is dropped only if its text equals an entry's note exactly. Works on a copy, so the
// song keeps all its warnings.
Lines uncoveredWarnings(const Project& song) {
    const std::set<std::string> covered = Todo::covered(song);
    Lines warnings = song.warnings;
    std::erase_if(warnings, [&](const std::string& warning) { return covered.contains(warning); });
    return warnings;
}

}  // namespace

std::vector<Todo::Group> Todo::groups(const Project& song) {
    // Tracks that the song no longer has follow the others, in the order of their first entries.
    std::map<std::string, size_t> ranks;
    // The size before insertion is the next free rank, and a repeated name keeps its first: tracks
    // A, B, A give A 0 and B 1, and an entry for a track C that is gone then gets 2. Tracks of one
    // name therefore share a group.
    for (const TrackPtr& track : song.allTracks()) ranks.try_emplace(track->name, ranks.size());
    std::map<size_t, Group> byRank;
    Group wholeProject;
    for (const TodoPtr& entry : song.todo) {
        // Entries for the whole project take a rank here as well but do not use it. The gap does
        // no harm, since only the order of the ranks counts.
        const size_t rank = ranks.try_emplace(entry->track, ranks.size()).first->second;
        Group& group = entry->track.empty() ? wholeProject : byRank[rank];
        group.track = entry->track;
        group.entries.push_back(entry);
    }

    std::vector<Group> ordered;
    for (auto& [rank, group] : byRank) ordered.push_back(std::move(group));
    if (wholeProject.entries.empty()) return ordered;
    // Beta entries move to the front, with the order otherwise kept, so the first entry tells
    // whether there are any. If so, the whole project's group leads the list; if not, it closes
    // it.
    std::ranges::stable_partition(wholeProject.entries, isBetaEntry);
    const auto place = isBetaEntry(wholeProject.entries.front()) ? ordered.begin() : ordered.end();
    ordered.insert(place, std::move(wholeProject));
    return ordered;
}

// Rows come in the order of `groups`, so a report lists the entries as the text does.
std::vector<Todo::Row> Todo::entries(const Project& song) {
    std::vector<Row> rows;
    for (const Group& group : groups(song)) {
        for (const TodoPtr& entry : group.entries) {
            rows.push_back({{"track", entry->track},
                            {"kind", entry->kind},
                            {"what", entry->what},
                            {"preset", entry->preset},
                            {"problem", entry->problem},
                            {"action", entry->action},
                            {"suggestion", entry->suggestion}});
        }
    }
    return rows;
}

std::set<std::string> Todo::covered(const Project& song) {
    std::set<std::string> notes;
    for (const TodoPtr& entry : song.todo) {
        // Entries without a note stand for no warning.
        if (!entry->note.empty()) notes.insert(entry->note);
    }
    return notes;
}

std::string Todo::render(const Project& song, const Heading& heading) {
    Lines lines{fmt::format("To do after converting {} ({}) to {} ({})", heading.source, heading.sourceApp,
                            heading.output, heading.outputApp),
                ""};
    if (song.sourceFormat && isBeta(*song.sourceFormat)) {
        append(lines, Lines{std::string(betaLine), ""});
    }
    // Only entries and lost items count as work. Warnings by themselves do not, and are not
    // printed in this case.
    if (song.todo.empty() && song.lost.empty()) {
        append(lines, Lines{"Nothing to do by hand: everything the converter reads carried over.", ""});
    } else {
        addChecklist(lines, song);
        addSection(lines, "ALSO NOT CARRIED OVER", song.lost);
        addSection(lines, "NOTES FROM THE CONVERSION", uncoveredWarnings(song));
    }
    // The last line is empty in either case, so the text ends with a line break.
    return join(lines, "\n");
}

}  // namespace trell
