// The rules that Live and Reason add to the general ones.

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/plugins/NameKeys.h"
#include "devices/plugins/Twins.h"

namespace trell::VST3Twins {
namespace {

// The key is the whole identifier, so a unit with another subtype or maker code is not known here
// and goes on to the rules.
const std::pair<std::string_view, VST3Class> midiFxTwins[] = {
    {"aumi:Sc3M:ScMs", {"ABCDEF019182FAEB53634D7353636C33", "Scaler 3", "Scaler Music"}},
    {"aumi:S2lc:eMai", {"ABCDEF019182FAEB654D616953636C32", "Scaler 2", "Plugin Boutique"}},
};

}  // namespace

std::optional<Twin> midiFxTwin(std::string_view auID, std::string_view name, std::string_view vendor) {
    // The prefix check comes first, so the lookups below deal with MIDI effects alone.
    if (!auID.starts_with("aumi:")) return std::nullopt;
    if (const auto known = lookUp(midiFxTwins, auID)) {
        // A known unit whose twin is not installed ends here: neither the general rules nor Live's
        // scan may offer another class for it.
        if (!installed(known->cid, known->name, known->vendor)) return std::nullopt;
        return Twin{*known, Rule::midiFX, "", componentVersion(auID)};
    }
    const auto twin = find(auID, name, vendor);
    // Live's scan is asked also when the general rules found several classes and therefore gave
    // none.
    return twin ? twin : liveScanTwin(auID, name, vendor);
}

std::optional<Twin> liveScanTwin(std::string_view auID, std::string_view name, std::string_view vendor) {
    const Component* component = auComponent(auID);
    // Name and maker come from the same source: both from the registered component, or both from
    // the arguments when it is unknown or has no vendor.
    const bool isRegistered = component && !component->vendor.empty();
    const std::string nameKey = isRegistered ? normName(component->nameWithoutVendor()) : normName(name);
    const std::string makerKey = normVendor(isRegistered ? component->vendor : vendor);
    // Two empty keys would compare equal, so unrelated plug-ins would match.
    if (nameKey.empty() || makerKey.empty()) return std::nullopt;

    std::vector<Twin> candidates;
    for (const auto& [path, module] : liveClasses()) {
        if (!module.loaded) continue;
        for (const LiveClass& listed : module.classes) {
            if (listed.isInstrument() && normName(listed.name) == nameKey && normVendor(listed.vendor) == makerKey) {
                candidates.push_back({listed, Rule::liveScan, path, componentVersion(auID)});
            }
        }
    }
    // The same class listed under several paths still counts as one, and the first path is kept.
    return soleClass(candidates);
}

std::optional<ReasonClass> reasonTwin(std::string_view auID, std::string_view name, std::string_view vendor) {
    const std::vector<std::string> pieces = split(auID, ':');
    // With fewer than three pieces the maker is empty, which is neither Apple nor Waves, so the
    // plain key is tried.
    const std::string manufacturer = pieces.size() >= 3 ? pieces[2] : "";
    if (pieces.empty() || pieces[0] == AUType::midiEffect || manufacturer == AUMaker::apple) return std::nullopt;

    std::string key = reasonKey(name, vendor);
    if (manufacturer == AUMaker::waves) {
        // For a Waves unit the layout is part of the key: "Waves: Example (m->s)" is looked up as
        // "examplemonostereo|waves". Without a known layout there is no twin.
        const auto vst3Name = wavesVST3Name(name);
        if (!vst3Name) return std::nullopt;
        key = reasonKey(*vst3Name, "Waves");
    }
    const ReasonClass* listed = findValue(reasonDB(), key);
    return listed ? std::optional(*listed) : std::nullopt;
}

}  // namespace trell::VST3Twins
