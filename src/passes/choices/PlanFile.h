// What the files of effect plans and of instrument plans have in common.
#pragma once

#include "base/Path.h"
#include "model/DAWFormat.h"
#include "platform/Json.h"

namespace trell {

template <class Row>
Json jsonOfEach(const std::vector<Row>& rows, Json (*jsonOf)(const Row&)) {
    Json::Array elements;
    for (const Row& row : rows) elements.push_back(jsonOf(row));
    return elements;
}

// Throws when the members cannot be serialised.
inline std::string planFileText(const Path& source, DAWFormat target, Json::Object members) {
    members["source"] = source.string();
    members["target"] = rawValue(target);
    return Json(std::move(members)).serialise({.pretty = true});
}

}  // namespace trell
