/*
 * Picks the Live device class that a stock device is written as, and finds out whether Live's
 * Suite edition is there. The choice goes from the device's own target through its source to its
 * kind. The edition matters for a single source, so the disk is searched only when a delay from
 * Echo gets that far.
 */
#include "devices/stock/LiveCatalogue.h"

#include "base/Collections.h"
#include "base/Text.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::StockFX {
namespace {

bool holdsLiveSuite(const Path& folder) {
    return std::ranges::any_of(listFolder(folder), [](const Path& entry) {
        const std::string name = fileName(entry);
        return name.starts_with("Ableton Live ") && name.ends_with(" Suite.app");
    });
}

}  // namespace

bool liveSuite() {
    // The override beats the environment variable, and either one settles the answer without a
    // look at the folders.
    if (const std::optional<bool> chosen = liveSuiteOverride.load()) return *chosen;
    if (const auto setting = environmentValue("TRELL_LIVE_SUITE")) {
        constexpr std::string_view falseWords[] = {"", "0", "no", "false"};
        return !contains(falseWords, lowerASCII(trimmed(*setting, blanks)));
    }
    return holdsLiveSuite("/Applications") || holdsLiveSuite(homeFolder() / "Applications");
}

std::string liveTag(const Stock& stock) {
    if (stock.target.starts_with(livePrefix)) {
        std::string chosen = stock.target.substr(livePrefix.size());
        // A target whose class belongs to another kind is ignored, and the choice goes on below.
        if (lookUp(liveKind, chosen) == stock.kind) return chosen;
    }
    constexpr std::string_view saturators[] = {"live.Saturator", "logic.Distortion", "logic.ClipDist",
                                               "logic.ChromaGlow"};
    if (stock.kind == "compressor" && stock.source == "live.GlueCompressor") return "GlueCompressor";
    if (stock.kind == "drive" && contains(saturators, stock.source)) return "Saturator";
    // Without Suite, such a delay falls through to the first delay class in the catalogue.
    if (stock.kind == "delay" && stock.source == "live.Echo" && liveSuite()) return "Echo";

    // The catalogue lists the usual class of a kind first.
    for (const auto& [deviceClass, kind] : liveKind) {
        if (kind == stock.kind) return std::string(deviceClass);
    }
    return "Compressor2";
}

}  // namespace trell::StockFX
