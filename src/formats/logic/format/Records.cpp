/*
 * Decodes strip and slot fields that take more than one plain read: a level stored twice, an
 * identifier that moves, and text that may hold stray bytes.
 */
#include "formats/logic/format/Records.h"

#include <algorithm>

#include "base/Text.h"
#include "model/LogicTaper.h"

namespace trell::Logic {

double StripView::fader() const {
    const uint32_t raw = get(ChannelStrip::fader);
    const uint8_t whole = get(ChannelStrip::faderByte);
    // Raw 0x5A800000 is 90.5 while the byte says 90; if the byte says 100, the result is 100.
    return whole == raw >> 24 ? raw / LogicTaper::fixedPointOne : whole;
}

std::optional<ByteView> StripView::busId() const {
    const int64_t at = uuidOffset();
    // A shift of 2 puts the identifier at 197 and its marker at 196.
    if (size() < at + ChannelStrip::uuidSize || get(Field<uint8_t>{at - 1}) != ChannelStrip::busMarker)
        return std::nullopt;
    return uuid();
}

std::string SlotView::shortName() const {
    const std::string_view text = asText(bytes(Slot::shortName, Slot::shortName + Slot::shortNameWidth));
    const std::string_view name = text.substr(0, text.find('\0'));
    const bool printable = std::ranges::all_of(name, [](char c) { return c >= 32 && c <= 126; });
    return printable ? std::string(name) : "";
}

std::string SlotView::code4(int64_t at) const { return repairUTF8(asText(bytes(at, at + Slot::codeWidth))); }

}  // namespace trell::Logic
