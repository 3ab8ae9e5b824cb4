/*
 * Builds the short texts for plan rows from their tiers, roles and labels, and finds the option
 * that belongs to a key. The words of tierWord are the base of both the match text and the list of
 * roles.
 */
#include "app/core/PlanTexts.h"

#include <algorithm>

#include "base/Text.h"

namespace trellan {

using trell::FXMap::Tier;

std::string tierWord(Tier tier) {
    switch (tier) {
        case Tier::same: return "same device";
        case Tier::A: return "direct";
        case Tier::B: return "close";
        case Tier::C: return "approximate";
        case Tier::none: return "partial";
        case Tier::unknown: break;
    }
    return "not rated";
}

std::string fit(const FXOption& option) {
    if (option.key == trell::FXMap::drop) return "";
    if (option.best.tier == Tier::same) return "same device";
    if (option.best.tier == Tier::unknown) return "not rated";
    // Only the first and last role are compared: direct first and approximate last give "direct to
    // approximate match". If both have the same word, the best tier decides below.
    if (!option.roles.empty()) {
        const std::string first = tierWord(option.roles.front().tier);
        const std::string last = tierWord(option.roles.back().tier);
        if (first != last) return first + " to " + last + " match";
    }
    const std::string word = tierWord(option.best.tier);
    // "approximate" stands alone here, without "match".
    return word == "approximate" ? word : word + " match";
}

std::string rolesText(const FXOption& option) {
    std::vector<std::string> pieces;
    for (const trell::FXMap::Role& role : option.roles) {
        std::string piece = role.function + " (" + tierWord(role.tier) + ")";
        if (!role.note.empty()) piece += ": " + role.note;
        pieces.push_back(std::move(piece));
    }
    return trell::join(pieces, " · ");
}

// Null if the row does not offer the key. The pointer leads into the row's own options, so it
// lasts no longer than they do.
const FXOption* option(const FXEntry& entry, std::string_view key) {
    const auto found = std::ranges::find(entry.options, key, &FXOption::key);
    return found == entry.options.end() ? nullptr : &*found;
}

const InstOption* option(const InstEntry& entry, std::string_view key) {
    const auto found = std::ranges::find(entry.options, key, &InstOption::key);
    return found == entry.options.end() ? nullptr : &*found;
}

std::string rowName(const InstEntry& entry) {
    if (entry.sourceKind == trell::InstMap::SourceKind::empty) return "No instrument";
    if (entry.preset.empty()) return entry.sourceLabel;
    return entry.sourceLabel + ", preset \"" + entry.preset + "\"";
}

}  // namespace trellan
