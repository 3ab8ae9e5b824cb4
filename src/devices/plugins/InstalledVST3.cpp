/*
 * Merges three sources, namely Live's modules, the bundles' own declarations and Bitwig's cache,
 * into answers about which VST3 classes are present. Two of the queries walk all three through one
 * visitor, which passes over any bundle that Live's modules already cover. The lookup of a single
 * class reads only the bundles and Bitwig's cache. Identifiers are put in upper case before they
 * are compared.
 */
#include "devices/plugins/InstalledVST3.h"

#include <tuple>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/plugins/HostCaches.h"
#include "devices/plugins/NameKeys.h"
#include "devices/plugins/Twins.h"
#include "platform/FileSystem.h"
#include "platform/Unicode.h"

namespace trell::VST3Twins {
namespace {

constexpr std::string_view instrumentCategory = "Instrument";

// Calls `visit(class, isInstrument)` for the classes that Live, the bundles and Bitwig list, in that order.
template <class Visit>
void forEachListedClass(const LiveModules& live, Visit visit) {
    for (const auto& [path, module] : live) {
        // A module that did not load lists nothing, but its path stays in `live`, so the two loops
        // below pass over it too and its classes count as absent.
        if (!module.loaded) continue;
        for (const LiveClass& listed : module.classes) visit(listed, listed.isInstrument());
    }
    for (const Bundle& bundle : scan()) {
        if (!bundle.classes || live.contains(bundle.path)) continue;
        for (const DeclaredClass& listed : *bundle.classes) visit(listed, listed.hasCategory(instrumentCategory));
    }
    for (const auto& [path, classes] : bitwigCache()) {
        // The cache can name a bundle that has since been removed, hence the look at the disk.
        if (live.contains(path) || !isFolder(path)) continue;
        for (const BitwigClass& listed : classes) visit(listed, listed.category.starts_with(instrumentCategory));
    }
}

}  // namespace

bool installed(std::string_view cid, std::string_view name, std::string_view vendor) {
    const std::string wanted = upperASCII(cid);
    const LiveModules live = liveClasses();
    bool isListed = false;
    forEachListedClass(live, [&](const VST3Class& listed, bool) { isListed |= listed.cid == wanted; });
    if (isListed) return true;

    // Asks only about bundles that Live does not know, because its word on the others is final.
    const auto anyUncovered = [&](auto test) {
        return std::ranges::any_of(scan(),
                                   [&](const Bundle& bundle) { return !live.contains(bundle.path) && test(bundle); });
    };
    const auto isShell = [](const Bundle& bundle) { return shellVersion(bundle.path).has_value(); };
    // A shell need not declare the classes it serves, so Waves' own lookup is asked, but only if
    // some shell is outside Live's database.
    if (anyUncovered(isShell) && wavesInstalled(wanted)) return true;

    const std::string key = normName(name);
    const std::string keyWithMaker = normVendor(vendor) + key;
    // The last resort is the bundle's name, with or without the maker: "Comp-X 3" by "Acme Ltd" is
    // sought as "compx3" and "acmecompx3". An empty key is refused.
    return !key.empty() && anyUncovered([&](const Bundle& bundle) {
        return !bundle.classes && (bundle.isNamed(key) || bundle.isNamed(keyWithMaker));
    });
}

std::vector<VST3Class> installedInstruments() {
    using Order = std::tuple<std::string, std::string, std::string>;
    std::map<std::string, VST3Class> byID;
    forEachListedClass(liveClasses(), [&](const VST3Class& listed, bool isInstrument) {
        // `emplace` keeps the first entry for an identifier, so Live's name and maker win over the
        // bundle's, and the bundle's over Bitwig's.
        if (isInstrument) byID.emplace(listed.cid, listed);
    });
    std::vector<VST3Class> instruments;
    for (const auto& [cid, instrument] : byID) instruments.push_back(instrument);
    sortBy(instruments, [](const VST3Class& each) {
        // The identifier comes last so that classes with equal maker and name still have a fixed
        // order.
        return Order(Unicode::lowercased(each.vendor), Unicode::lowercased(each.name), each.cid);
    });
    return instruments;
}

std::optional<VST3Class> classOf(std::string_view cid) {
    const std::string wanted = upperASCII(cid);
    for (const Bundle& bundle : scan()) {
        if (!bundle.classes) continue;
        const auto found = std::ranges::find(*bundle.classes, wanted, &VST3Class::cid);
        if (found != bundle.classes->end()) return *found;
    }
    for (const auto& [path, classes] : bitwigCache()) {
        const auto found = std::ranges::find(classes, wanted, &VST3Class::cid);
        // A hit in a bundle that is gone does not end the search, as a later path may hold the
        // same class.
        if (found != classes.end() && isFolder(path)) return *found;
    }
    return std::nullopt;
}

}  // namespace trell::VST3Twins
