// The root of a document that must be of one kind. A song file whose document is XML of another kind (a web page,
// another application's song) is refused rather than read as a song with nothing in it.
#pragma once

#include <string>
#include <string_view>

#include "platform/Xml.h"

namespace trell {

// `root` itself when it is named `name`; a null root passes too, for the caller to say it is empty. Otherwise refuses
// with "not a KIND: its root is `<NAME>`" under the reader's `code`.
XmlElement requireRoot(XmlElement root, std::string_view name, std::string_view kind, std::string code);

}  // namespace trell
