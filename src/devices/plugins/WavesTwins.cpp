// Waves plug-ins have no bundles of their own: shells serve them, under identifiers derived from their names.

#include <utility>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/NameKeys.h"
#include "devices/plugins/Twins.h"

namespace trell::VST3Twins {
namespace {

std::vector<std::string> installedShells() {
    std::vector<std::string> shells;
    for (const Bundle& bundle : scan()) {
        // A bundle counts as a shell when a version can be read from its path.
        if (shellVersion(bundle.path)) shells.push_back(bundle.path);
    }
    return shells;
}

// The derived twin as each class of a shell in Bitwig's cache that passes the test would have it.
template <class Test>
std::vector<Twin> cachedTwins(const Twin& derived, Test test) {
    std::vector<Twin> twins;
    for (const auto& [path, classes] : bitwigCache()) {
        if (!shellVersion(path)) continue;
        for (const BitwigClass& listed : classes) {
            if (!test(listed)) continue;
            Twin& twin = twins.emplace_back(derived);
            twin.bundle = path;
            twin.idSource = bitwigSource;
            // The exchange puts the listed identifier into the twin and keeps the derived one in
            // idReplaced, which stays as it was when the two agree.
            if (listed.cid != derived.cid) twin.idReplaced = std::exchange(twin.cid, listed.cid);
        }
    }
    return twins;
}

// The VST3 shell that goes with the unit's own shell, else the newest.
std::string likelyShell(const std::vector<std::string>& shells, const AUIdentifier& id) {
    if (const Component* component = auComponent(id.text())) {
        // A unit whose file stem is 'A-AU B' looks for 'A-VST3 B.vst3'.
        const std::string expected = replaceAll(fileStem(component->path), "-AU ", "-VST3 ") + ".vst3";
        const auto found =
            std::ranges::find(shells, expected, [](const std::string& shell) { return fileName(shell); });
        if (found != shells.end()) return *found;
    }
    // The version decides and the path breaks ties. The list must not be empty, which wavesTwin
    // checks before it calls.
    return std::ranges::max(shells, {}, [](const std::string& shell) { return std::pair(shellVersion(shell), shell); });
}

}  // namespace

// Goes from the surest match to a guess: a cached class with the derived identifier, then one with
// the same normalised name, then a likely shell with the derived identifier as it is.
std::optional<Twin> wavesTwin(std::string_view type, std::string_view subtype, std::string_view name) {
    const auto vst3Name = wavesVST3Name(name);
    const auto cid = vst3Name ? juceVST2CID(subtype, *vst3Name) : std::nullopt;
    const std::vector<std::string> shells = installedShells();
    if (!cid || shells.empty()) return std::nullopt;
    Twin twin{{*cid, *vst3Name, "Waves"}, Rule::waves};

    const auto sameID = cachedTwins(twin, [&](const BitwigClass& listed) { return listed.cid == *cid; });
    // When several shells list the identifier, the first in the order of the cache is taken.
    if (!sameID.empty()) return sameID.front();
    const std::string key = normName(*vst3Name);
    const auto sameName = cachedTwins(twin, [&](const BitwigClass& listed) { return normName(listed.name) == key; });
    // Once a name matches, soleClass has the last word, and likelyShell is not reached.
    if (!sameName.empty()) return soleClass(sameName);

    twin.bundle = likelyShell(shells, {std::string(type), std::string(subtype), std::string(AUMaker::waves)});
    return twin;
}

// Works forwards: it derives the identifier of each installed Waves unit and compares, rather than
// finding a name from the identifier. Upper case is needed because the comparison is exact, and an
// identifier without the VST2 prefix is turned down before the bundles are gone through.
bool wavesInstalled(std::string_view cid) {
    const std::string wanted = upperASCII(cid);
    if (!wanted.starts_with(vst2CIDPrefix) || installedShells().empty()) return false;
    return std::ranges::any_of(auComponents(), [&](const Component& component) {
        if (component.id.manufacturer != AUMaker::waves) return false;
        const auto vst3Name = wavesVST3Name(component.name);
        return vst3Name && juceVST2CID(component.id.subtype, *vst3Name) == wanted;
    });
}

}  // namespace trell::VST3Twins
