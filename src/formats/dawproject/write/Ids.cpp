/*
 * Makes parameter elements whose ids come from a counter shared through `ids`, so each call moves
 * the count on by one and the order of calls decides the ids.
 */
#include "formats/dawproject/write/Ids.h"

#include "formats/dawproject/format/Numbers.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

XmlElement real(XmlElement parent, Ids& ids, std::string_view name, double value, std::string_view unit,
                std::optional<double> min, std::optional<double> max, std::optional<std::string> paramName) {
    const XmlElement element = parent.append(name);
    // Without a limit the attribute is left out, not written as zero.
    if (max) element.setAttr("max", fmtNum(*max));
    if (min) element.setAttr("min", fmtNum(*min));
    element.setAttr("unit", unit).setAttr("value", fmtNum(value)).setAttr("id", ids.next());
    if (paramName) element.setAttr("name", *paramName);
    return element;
}

}  // namespace trell::DAWprojectWriter
