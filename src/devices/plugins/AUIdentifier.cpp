/*
 * Splits and joins the three-part name of an Audio Unit and converts a single code between text
 * and number. parse checks only the number of pieces, so a caller that needs real codes must also
 * ask isWellFormed.
 */
#include "devices/plugins/AUIdentifier.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Text.h"
#include "platform/Unicode.h"

namespace trell {
namespace {

constexpr size_t codeLength = 4;

}  // namespace

std::optional<AUIdentifier> AUIdentifier::parse(std::string_view text) {
    // Empty pieces count: "aumu::appl" parses with an empty subtype, which isWellFormed then turns
    // down.
    const std::vector<std::string> pieces = split(text, ':', EmptyParts::keep);
    if (pieces.size() != 3) return std::nullopt;
    return AUIdentifier{pieces[0], pieces[1], pieces[2]};
}

std::string AUIdentifier::text() const { return join({type, subtype, manufacturer}, ":"); }

bool AUIdentifier::isWellFormed() const {
    return type.size() == codeLength && subtype.size() == codeLength && manufacturer.size() == codeLength;
}

uint32_t PluginCheck::fourCC(std::string_view text) {
    std::string code(text);
    // Cuts or pads to four bytes: "abcde" becomes "abcd", and "ab" gets two spaces.
    code.resize(codeLength, ' ');
    return ByteReader(asBytes(code), std::endian::big).read<uint32_t>();
}

std::string PluginCheck::string(uint32_t code) {
    return Unicode::fromMacRoman(asText(encodeScalar(code, std::endian::big)));
}

}  // namespace trell
