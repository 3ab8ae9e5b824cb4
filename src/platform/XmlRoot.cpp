/*
 * Lets a root through or throws, judging by its name alone.
 */
#include "platform/XmlRoot.h"

#include <fmt/core.h>

#include "base/ConversionError.h"

namespace trell {

XmlElement requireRoot(XmlElement root, std::string_view name, std::string_view kind, std::string code) {
    if (!root || root.name() == name) return root;
    // Kind `song` and root `html` give "not a song: its root is `<html>`".
    throw ConversionError::refusal(fmt::format("not a {}: its root is `<{}>`", kind, root.name()), std::move(code));
}

}  // namespace trell
