// The built-in device of one application that comes closest to another application's. Empty where there is none.
#pragma once

#include <string>
#include <string_view>

namespace trell::TodoSuggestions {

std::string_view closestInLive(std::string_view logicName);
std::string_view closestInLogic(std::string_view liveClass);

struct ClosestPair {
    std::string_view live;
    std::string_view logic;
};
// `kind` is that of the to-do entry.
ClosestPair reasonPair(std::string_view device, std::string_view kind);

// The name of a Live device, with a remark if only Live Suite has it.
std::string liveSuggestion(std::string_view name);

}  // namespace trell::TodoSuggestions
