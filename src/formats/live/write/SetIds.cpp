#include "formats/live/write/SetIds.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

bool isTarget(std::string_view name) {
    return name == "AutomationTarget" || name == "ModulationTarget" || name == "Pointee" ||
           name.ends_with("ModulationTarget") || name.starts_with(LiveFormat::controllerTargetPrefix);
}

// One walk: the targets take their new ids as they are met, and the references, which may come before the target
// they name, are noted and mapped once all targets are known.
void SetIds::renew(XmlElement subtree) {
    std::unordered_map<std::string, int64_t> renamed;
    std::vector<XmlElement> references;
    walk(subtree, [&](XmlElement element) {
        const std::string_view name = element.name();
        // Every target's name ends in "Target" or "Pointee", or begins "ControllerTargets.": most names are passed
        // by their last letter.
        if (name.empty() || (name.back() != 't' && name.back() != 'e' && name.back() != 'd' && name[0] != 'C')) return;
        if (name == "PointeeId") {
            references.push_back(element);
            return;
        }
        if (!isTarget(name)) return;
        const auto id = element.attr("Id");
        if (!id) return;
        const int64_t fresh = nextTarget_++;
        renamed.insert_or_assign(std::string(*id), fresh);
        element.setAttr("Id", std::to_string(fresh));
    });
    for (const XmlElement& reference : references) {
        const auto value = reference.attr("Value");
        if (!value) continue;
        const auto found = renamed.find(std::string(*value));
        if (found != renamed.end()) reference.setAttr("Value", std::to_string(found->second));
    }
}

}  // namespace trell::AbletonWriter
