/*
 * Gives the targets in a copied subtree fresh ids and points the references inside it at them. One
 * way finds targets by name during a walk. The other records their positions once in a layout and
 * replays them on later copies, which must have the same elements in the same order. Both draw
 * from the counter that the parameter makers also advance, so ids do not collide across the set.
 */
#include "formats/live/write/SetIds.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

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
        // If two targets share an old id, the later one wins, as it does in `IdLayout`. With the
        // counter at 500, a target with id 12 becomes 500, and a reference holding 12 follows it.
        renamed.insert_or_assign(std::string(*id), fresh);
        element.setAttr("Id", std::to_string(fresh));
    });
    for (const XmlElement& reference : references) {
        const auto value = reference.attr("Value");
        if (!value) continue;
        const auto found = renamed.find(std::string(*value));
        // A reference to a target outside the subtree is not in the map and keeps its value.
        if (found != renamed.end()) reference.setAttr("Value", std::to_string(found->second));
    }
}

IdLayout::IdLayout(XmlElement original) {
    std::unordered_map<std::string, uint32_t> byOldId;  // the last target of each id
    std::vector<std::pair<uint32_t, std::string>> references;
    uint32_t count = 0;
    const auto visit = [&](const auto& self, XmlElement element) -> void {
        const uint32_t index = count++;
        // Holds the element's place until its kids are counted; the size is filled in after them.
        // An element with two childless kids gives sizes 3, 1, 1.
        sizes_.push_back(0);
        const std::string_view name = element.name();
        if (name == "PointeeId") {
            if (const auto value = element.attr("Value")) references.emplace_back(index, *value);
        } else if (isTarget(name)) {
            if (const auto id = element.attr("Id")) {
                const auto target = static_cast<uint32_t>(targets_++);
                byOldId.insert_or_assign(std::string(*id), target);
                steps_.push_back({index, target, false});
            }
        }
        for (XmlElement kid = element.firstKid(); kid; kid = kid.nextKid()) self(self, kid);
        sizes_[index] = count - index;
    };
    visit(visit, original);
    for (const auto& [element, value] : references) {
        if (const auto found = byOldId.find(value); found != byOldId.end())
            steps_.push_back({element, found->second, true});
    }
    // Reference steps were appended after all target steps, but the replay reads steps in walk
    // order.
    std::ranges::stable_sort(steps_, {}, &Step::element);
}

void SetIds::renew(XmlElement copy, const IdLayout& layout) {
    // The whole block of ids is taken at once: from 500 with three targets, the copy gets 500 to
    // 502 and the counter moves to 503.
    const int64_t first = nextTarget_;
    nextTarget_ += layout.targets_;
    const auto& steps = layout.steps_;
    size_t next = 0;
    const auto visit = [&](const auto& self, XmlElement element, uint32_t index) -> void {
        for (; next < steps.size() && steps[next].element == index; ++next)
            element.setAttr(steps[next].reference ? "Value" : "Id", std::to_string(first + steps[next].target));
        uint32_t kidIndex = index + 1;
        for (XmlElement kid = element.firstKid(); kid && next < steps.size() && kidIndex < layout.sizes_.size();
             kid = kid.nextKid()) {
            const uint32_t end = kidIndex + layout.sizes_[kidIndex];
            // Earlier steps are already used, so the next one lies in this kid exactly when it
            // comes before the kid's end. Otherwise the recorded size skips the kid's whole
            // subtree.
            if (steps[next].element < end) self(self, kid, kidIndex);
            kidIndex = end;
        }
    };
    if (!steps.empty()) visit(visit, copy, 0);
}

}  // namespace trell::AbletonWriter
