/*
 * Supplies the fixed offsets of the two second-generation images and turns raw image bytes into
 * readable text. Each layout is one table, built on first use and shared by reference from then
 * on, so a reader can take either device's numbers through the same fields. Names go from Latin-1
 * bytes to UTF-8 and then lose their trailing blanks; trimming works on code points but does not
 * split a character made of several.
 */
#include "formats/elektron/format/Layout.h"

#include <fmt/core.h>

#include "base/Text.h"
#include "formats/elektron/format/NameTables.h"
#include "platform/Unicode.h"

namespace trell::ElektronReader {
namespace {

constexpr bool isBlank(char32_t scalar) {
    return (scalar >= 0x09 && scalar <= 0x0D) || (scalar >= 0x1C && scalar <= 0x20) || scalar == 0x85 || scalar == 0xA0;
}

// Whether two scalars make one character, as CR LF or a blank with a combining mark do.
bool joined(char32_t first, char32_t second) {
    std::string pair;
    appendUTF8(pair, first);
    appendUTF8(pair, second);
    return Unicode::characterCount(pair) == 1;
}

// Where the blank characters at the end of the text begin.
size_t endOfText(std::u32string_view scalars) {
    // For A, B, space, space the end moves from 4 to 2. For A, CR, LF it stays at 3, as LF is
    // blank but makes one character with the CR before it.
    size_t end = scalars.size();
    while (end > 0 && isBlank(scalars[end - 1]) && !(end >= 2 && joined(scalars[end - 2], scalars[end - 1]))) --end;
    return end;
}

}  // namespace

const Layout& dn2Layout() {
    // The pattern offsets depend on each other: 16 blocks of 1187 bytes plus 4 give trigs at
    // 18996, 8192 note records of 6 bytes then lead to locks at 68148, and 80 lanes of 258 bytes
    // to meta at 88788.
    static const Layout layout{.trackSize = 1187,
                               .settings = 1152,
                               .trigs = 18996,
                               .locks = 68148,
                               .meta = 88788,
                               .kitBase = 0xAE0200,
                               .kitSize = 10752,
                               .sndSize = 359,
                               .sndMachine = 244,
                               .midiRec = 5964,
                               .midiMask = 10260,
                               .globals = 0xC3E000,
                               .songs5 = 12837892,
                               .songs3 = 12837380,
                               .midiMachine = 4,
                               .samples = 0,
                               .pool = 12790788,
                               .machines = &dn2Machines(),
                               .names = &dn2ParamNames(),
                               .device = "Digitone II"};
    return layout;
}

const Layout& dt2Layout() {
    static const Layout layout{.trackSize = 1184,
                               .settings = 1152,
                               .trigs = 18948,
                               .locks = 68100,
                               .meta = 88740,
                               .kitBase = 0xAE0200,
                               .kitSize = 22528,
                               .sndSize = 1109,
                               .sndMachine = 210,
                               .midiRec = 17964,
                               .midiMask = 22260,
                               .globals = 0xDC8600,
                               .songs5 = 14469636,
                               .songs3 = 14469124,
                               .midiMachine = 5,
                               .samples = 14452475,
                               .pool = 14309892,
                               .machines = &dt2Machines(),
                               .names = &dt2ParamNames(),
                               .device = "Digitakt II"};
    return layout;
}

std::string Image::cstr(int64_t start, int64_t count) const {
    // The bytes are converted first because rstrip decodes UTF-8, in which a lone byte such as
    // 0xA0 is not valid.
    return rstrip(fromLatin1(reader_.cStringAt(start, count)));
}

std::string Image::hex(int64_t start, int64_t count) const { return toHex(reader_.bytesAt(start, count)); }

std::string rstrip(std::string_view text) {
    const std::u32string scalars = decodeUTF8(text);
    return encodeUTF8(std::u32string_view(scalars).substr(0, endOfText(scalars)));
}

std::string strip(std::string_view text) {
    const std::u32string scalars = decodeUTF8(text);
    // The end is found first and bounds the search from the front, so a text of plain spaces gives
    // end 0 and an empty result.
    const size_t end = endOfText(scalars);
    size_t start = 0;
    while (start < end && isBlank(scalars[start]) && !(start + 1 < end && joined(scalars[start], scalars[start + 1])))
        ++start;
    return encodeUTF8(std::u32string_view(scalars).substr(start, end - start));
}

// Index 17 gives 17 / 16 = 1, the letter B, and 17 % 16 + 1 = 2, so "B02". The % 8 wraps the
// letter, so 128 gives "A01" again; the index must not be negative.
std::string patternLabel(int index) { return fmt::format("{}{:02}", "ABCDEFGH"[index / 16 % 8], index % 16 + 1); }

}  // namespace trell::ElektronReader
