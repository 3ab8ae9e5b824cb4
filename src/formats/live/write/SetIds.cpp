#include "formats/live/write/SetIds.h"

#include <map>
#include <string>

#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

bool isTarget(std::string_view name) {
    return name == "AutomationTarget" || name == "ModulationTarget" || name == "Pointee" ||
           name.ends_with("ModulationTarget") || name.starts_with(LiveFormat::controllerTargetPrefix);
}

void SetIds::renew(XmlElement subtree) {
    std::map<std::string, std::string> renamed;
    walk(subtree, [&](XmlElement element) {
        const auto id = element.attr("Id");
        if (!id) return;
        if (isTarget(element.name())) {
            const std::string fresh = std::to_string(nextTarget_++);
            renamed[std::string(*id)] = fresh;
            element.setAttr("Id", fresh);
        }
    });
    walk(subtree, [&](XmlElement element) {
        if (element.name() != "PointeeId") return;
        const auto value = element.attr("Value");
        if (!value) return;
        const auto found = renamed.find(std::string(*value));
        if (found != renamed.end()) element.setAttr("Value", found->second);
    });
}

}  // namespace trell::AbletonWriter
