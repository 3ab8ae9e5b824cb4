// The VST3 twin of an Audio Unit: the installed VST3 plug-in that is the same product from the same maker.
// `auID` is "type:subtype:manufacturer". Where two classes fit, there is no twin.
#pragma once

#include "base/RawValue.h"
#include "devices/plugins/HostCaches.h"

namespace trell::VST3Twins {

enum class Rule {
    waves,       // derived from the name, and served by a Waves shell
    moduleinfo,  // declared by the bundle
    juce,        // JUCE's default identifier, seen in the executable
    juceVST2,    // derived from the code and the name
    midiFX,      // known in advance
    liveScan,    // listed by Live
};
constexpr auto rawValues(Rule) {
    return std::array{"waves", "moduleinfo", "juce", "juce-vst2", "midi-fx", "live-scan"};
}

struct Twin : VST3Class {
    Rule rule;
    std::string bundle;
    int64_t auVersion = 0;
    std::string idSource;                   // "bitwig" when Bitwig's cache confirmed or supplied `cid`
    std::optional<std::string> idReplaced;  // what the rule had derived, when that cache knew better

    bool operator==(const Twin&) const = default;
};

inline constexpr const char* bitwigSource = "bitwig";

std::optional<Twin> find(std::string_view auID, std::string_view name, std::string_view vendor);

// The twin as Bitwig's cache confirms or corrects it. None when the cache knows the bundle and no single class fits.
std::optional<Twin> cacheCheck(Twin twin, std::string_view name);

// Whether a file holds each of the byte patterns. Each question is answered once for the process.
const std::vector<bool>& contains(const std::string& path, const std::vector<std::string>& patterns);

// Waves
std::optional<Twin> wavesTwin(std::string_view type, std::string_view subtype, std::string_view name);
// Whether an installed shell serves the class.
bool wavesInstalled(std::string_view cid);

// Live hosts no MIDI-effect Audio Units, and plays their twins as instruments.
std::optional<Twin> midiFxTwin(std::string_view auID, std::string_view name, std::string_view vendor);
std::optional<Twin> liveScanTwin(std::string_view auID, std::string_view name, std::string_view vendor);

// From Reason's own database.
std::optional<ReasonClass> reasonTwin(std::string_view auID, std::string_view name, std::string_view vendor);

// The first of the candidates, provided that all are of one class.
template <class Class>
std::optional<Class> soleClass(const std::vector<Class>& candidates) {
    for (const Class& candidate : candidates) {
        if (candidate.cid != candidates.front().cid) return std::nullopt;
    }
    return candidates.empty() ? std::nullopt : std::optional(candidates.front());
}

}  // namespace trell::VST3Twins
