/*
 * Looks for the one installed VST3 class that matches an Audio Unit. Waves units go to a lookup of
 * their own, while others pass through three rules: what bundles declare, then two kinds of
 * identifier derived from the unit's codes and backed by the contents of executables. The first
 * rule with candidates must yield a single class, which Bitwig's cache may then confirm, correct
 * or reject. The unit's version is filled in at the end. Searches of executables go through a
 * shared cache.
 */
#include "devices/plugins/Twins.h"

#include <utility>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/SharedCache.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/HostFiles.h"
#include "devices/plugins/NameKeys.h"
#include "platform/FileSystem.h"

namespace trell::VST3Twins {
namespace {

constexpr std::string_view typesWithTwins[] = {AUType::instrument, AUType::effect, AUType::musicEffect,
                                               AUType::midiEffect};

// The Audio Unit whose twin is sought.
struct Wanted {
    AUIdentifier id;
    std::string name;
    std::string vendor;
    // The keys are computed from the members above when only the first three are given. Members
    // are initialised in the order of declaration, so these must stay below `name` and `vendor`.
    std::string nameKey = normName(name);
    std::string makerKey = normVendor(vendor);
};

using Candidates = std::vector<Twin>;

bool fitsType(const DeclaredClass& declared, std::string_view type) {
    // A class without subcategories cannot be ruled out. Of the types, only instruments and plain
    // effects make a demand; the others accept any class.
    if (declared.sub.empty()) return true;
    if (type == AUType::instrument) return declared.hasCategory("Instrument");
    return type != AUType::effect || declared.hasCategory("Fx");
}

Candidates byModuleInfo(const Wanted& wanted) {
    // An empty maker key would match every declared vendor whose key is empty too.
    if (wanted.makerKey.empty()) return {};
    Candidates found;
    for (const Bundle& bundle : scan()) {
        if (!bundle.classes) continue;
        for (const DeclaredClass& declared : *bundle.classes) {
            if (normName(declared.name) != wanted.nameKey || normVendor(declared.vendor) != wanted.makerKey) continue;
            if (fitsType(declared, wanted.id.type)) found.push_back({declared, Rule::moduleinfo, bundle.path});
        }
    }
    return found;
}

// Those that declare no classes, so that only their executables can tell more.
std::vector<Bundle> nameMatchedBundles(const Wanted& wanted) {
    std::vector<Bundle> matched;
    for (const Bundle& bundle : scan()) {
        // Bundles with declared classes are left to the rule that reads those declarations.
        if (!bundle.classes && !bundle.exe.empty() && bundle.isNamed(wanted.nameKey)) matched.push_back(bundle);
    }
    return matched;
}

// The executable holds an identifier as raw bytes, not as digits: "4142" becomes the two bytes
// "AB".
std::string patternOf(std::string_view hexText) { return std::string(asText(hex(hexText))); }

Candidates byJuceID(const Wanted& wanted) {
    const auto makerCode = code(wanted.id.manufacturer);
    const auto pluginCode = code(wanted.id.subtype);
    if (!makerCode || !pluginCode) return {};
    // The maker's code comes before the plug-in's, the reverse of their order in the Audio Unit's
    // identifier.
    const std::string cid = std::string(juceCIDPrefix) + hexString(*makerCode) + hexString(*pluginCode);
    Candidates found;
    for (const Bundle& bundle : nameMatchedBundles(wanted)) {
        if (contains(bundle.exe, {patternOf(cid)}).front()) {
            found.push_back({{cid, wanted.name, wanted.vendor}, Rule::juce, bundle.path});
        }
    }
    return found;
}

// Such a plug-in prints its identifier at run time, so it holds the formats for that and not JUCE's default prefix.
bool isJuceReplacingVST2(const Bundle& bundle, const std::string& maker) {
    // The answers come in the order of the patterns, so this demands the first three and the
    // maker's name, and demands that the default prefix is missing.
    return contains(bundle.exe, {"JUCEPrivateData", "%06X", "%08X", patternOf(juceCIDPrefix), maker}) ==
           std::vector{true, true, true, false, true};
}

Candidates byJuceVST2ID(const Wanted& wanted) {
    const std::vector<Bundle> matched = nameMatchedBundles(wanted);
    const Component* component = auComponent(wanted.id.text());
    const auto cid = juceVST2CID(wanted.id.subtype, wanted.name);
    if (matched.empty() || !component || !cid) return {};
    // The maker is sought in the executable letter by letter, so the registered spelling is
    // preferred to the caller's and no key is used.
    const std::string& maker = component->vendor.empty() ? wanted.vendor : component->vendor;
    // The Audio Unit must itself show that it is built with JUCE, by the name of the entry that
    // holds its saved state.
    if (maker.empty() || !contains(component->exe, {"jucePluginState"}).front()) return {};
    Candidates found;
    for (const Bundle& bundle : matched) {
        if (isJuceReplacingVST2(bundle, maker))
            found.push_back({{*cid, wanted.name, wanted.vendor}, Rule::juceVST2, bundle.path});
    }
    return found;
}

// The first rule that has candidates decides.
std::optional<Twin> byGeneralRules(const Wanted& wanted) {
    // Names without a Latin letter or digit all have the empty key and would match each other.
    if (wanted.nameKey.empty()) return std::nullopt;
    for (const auto rule : {byModuleInfo, byJuceID, byJuceVST2ID}) {
        const Candidates candidates = rule(wanted);
        if (candidates.empty()) continue;
        const auto twin = soleClass(candidates);
        // Candidates of different classes end the search without a twin; a later rule is not asked
        // to break the tie. A rejection by the cache ends it too.
        return twin ? cacheCheck(*twin, wanted.name) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Twin> find(std::string_view auID, std::string_view name, std::string_view vendor) {
    const auto id = AUIdentifier::parse(auID);
    // The qualified name is needed because the search for byte patterns, also called `contains`,
    // hides the general one in this namespace.
    if (!id || id->manufacturer == AUMaker::apple || !trell::contains(typesWithTwins, id->type)) return std::nullopt;
    auto twin = id->manufacturer == AUMaker::waves ? wavesTwin(id->type, id->subtype, name)
                                                   : byGeneralRules({*id, std::string(name), std::string(vendor)});
    // The rules above leave the version at 0, so it is set here for whichever of them succeeded.
    if (twin) twin->auVersion = componentVersion(auID);
    return twin;
}

std::optional<Twin> cacheCheck(Twin twin, std::string_view name) {
    const auto* listed = findValue(bitwigCache(), withoutTrailingSlashes(twin.bundle));
    // A bundle that the cache does not know leaves the twin as it was, with an empty `idSource`.
    if (!listed) return twin;
    twin.idSource = bitwigSource;
    if (std::ranges::count(*listed, twin.cid, &VST3Class::cid) > 0) return twin;

    std::vector<BitwigClass> matches = *listed;
    // If the cache lists a single class for the bundle, that one is taken whatever its name. Among
    // several, the name must decide.
    if (matches.size() > 1) {
        std::erase_if(matches, [key = normName(name)](const BitwigClass& each) { return normName(each.name) != key; });
    }
    const auto match = soleClass(matches);
    if (!match) return std::nullopt;
    // Only the identifier is replaced, and the derived one is kept in `idReplaced`. The twin's
    // name and vendor stay as the rule gave them.
    twin.idReplaced = std::exchange(twin.cid, match->cid);
    return twin;
}

const std::vector<bool>& contains(const std::string& path, const std::vector<std::string>& patterns) {
    static SharedCache<std::pair<std::string, std::vector<std::string>>, std::vector<bool>> binCache;
    // The key holds the path and the patterns in their order, so the same patterns in another
    // order are a separate question.
    return binCache.get({path, patterns}, [&] {
        const auto mapped = tryMapFile(path);
        // A file that cannot be mapped is treated as empty, so its answers are false, and they are
        // kept like any others.
        const ByteReader file(mapped ? mapped->bytes() : ByteView());
        std::vector<bool> answers;
        for (const std::string& pattern : patterns) answers.push_back(!pattern.empty() && file.find(pattern));
        return answers;
    });
}

}  // namespace trell::VST3Twins
