// XML property lists in one fixed layout: tabs, one element to a line, sorted keys, reals to six decimals.
#pragma once

#include "platform/PropertyList.h"

namespace trell::PropertyListText {

std::string document(const PropertyList& top);

// Without trailing zeros: "1", "0.005", "0.123457".
std::string real(double value);

}  // namespace trell::PropertyListText
