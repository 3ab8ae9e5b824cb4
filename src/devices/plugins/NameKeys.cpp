/*
 * Reduces names to keys made of lower-case letters and digits, and reads the fixed patterns in the
 * names of Waves' units and shells. The keys of names and of makers share one way of splitting
 * into words.
 */
#include "devices/plugins/NameKeys.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "platform/Regex.h"
#include "platform/Unicode.h"

namespace trell::VST3Twins {
namespace {

constexpr std::string_view legal[] = {"llc",     "inc", "ltd",  "gmbh", "co", "corp", "corporation",
                                      "limited", "sas", "sarl", "ab",   "as", "bv",   "srl",
                                      "oy",      "kg",  "pty",  "plc",  "sl", "ag",   "llp"};

constexpr std::pair<std::string_view, std::string_view> wavesSuffix[] = {
    {"(m)", "Mono"}, {"(s)", "Stereo"}, {"(m->s)", "Mono/Stereo"}, {"(0->2)", "Stereo"}};

std::vector<std::string> wordsOf(std::string_view text) {
    const auto separates = [](char c) { return !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'); };
    // Lower case must come first, as capitals would count as separators. The bytes of other
    // scripts and of accented letters separate too: "Café 2" gives "caf2".
    std::string lower = Unicode::lowercased(text);
    std::ranges::replace_if(lower, separates, ' ');
    return split(lower, ' ');
}

}  // namespace

std::string normName(std::string_view name) { return join(wordsOf(name), ""); }

std::string normVendor(std::string_view vendor) {
    // Legal forms go only from the end, and as whole words: "AG Audio" stays "agaudio", while "AB"
    // alone gives an empty key, which callers must handle.
    std::vector<std::string> words = wordsOf(vendor);
    while (!words.empty() && contains(legal, words.back())) words.pop_back();
    return join(words, "");
}

std::optional<std::string> wavesVST3Name(std::string_view auName) {
    // The possessive prefix is not given back, so "Waves: (m)" has no name and fails. Only the
    // last parentheses are the layout.
    static const Regex form(R"(^(?:Waves: )?+(.+) (\([^()]*\))\z)");
    const auto match = form.search(trimmed(auName));
    const auto layout = match ? lookUp(wavesSuffix, match->groups[2]) : std::nullopt;
    if (!layout) return std::nullopt;
    return fmt::format("{} {}", match->groups[1], *layout);
}

std::optional<ShellVersion> shellVersion(const Path& bundle) {
    static const Regex form(R"(^WaveShell[0-9]*-VST3 ([0-9.]+)\.vst3\z)");
    const auto match = form.search(fileName(bundle));
    if (!match) return std::nullopt;
    ShellVersion version;
    // "WaveShell1-VST3 14.12.vst3" gives {14, 12}, which as numbers is above {14, 9}.
    for (const std::string& piece : split(match->groups[1], '.')) {
        if (const auto number = parseInteger(piece)) version.push_back(*number);
    }
    return version;
}

}  // namespace trell::VST3Twins
