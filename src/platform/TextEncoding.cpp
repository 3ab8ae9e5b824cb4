#include "platform/TextEncoding.h"

#include <fmt/core.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "platform/Icu.h"

namespace trell {
namespace {

constexpr std::string_view utf8 = "UTF-8";
constexpr std::string_view latin1 = "ISO-8859-1";

// Latin-1 reads the bytes 0x80 to 0x9F as control characters, which no text holds: a text with them is in a Windows
// code page or a double-byte encoding.
bool holdsC1Bytes(std::string_view bytes) {
    return std::ranges::any_of(
        bytes, [](char byte) { return static_cast<uint8_t>(byte) >= 0x80 && static_cast<uint8_t>(byte) <= 0x9F; });
}

bool isControl(UChar32 c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F); }

// What Windows code pages make of bytes that are lead bytes in double-byte encodings, and that real text
// hardly ever holds.
bool isRareSymbol(UChar32 c) {
    constexpr UChar32 rare[] = {0x0192, 0x2020, 0x2021, 0x02C6, 0x2030, 0x2039, 0x203A, 0x02DC,
                                0x201A, 0x201E, 0x0453, 0x0402, 0x0403, 0x045C, 0x045B, 0x045F};
    return std::ranges::find(rare, c) != std::end(rare);
}

// Null when a byte sequence is illegal or unassigned in the charset, or gives a control character.
std::optional<icu::UnicodeString> strictly(std::string_view bytes, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), status);
    if (U_FAILURE(status)) return std::nullopt;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (isControl(text.char32At(i))) return std::nullopt;
    }
    return text;
}

bool isSingleByte(std::string_view charset) {
    return charset.starts_with("windows-") || charset.starts_with("ISO-8859") || charset.starts_with("KOI8");
}

bool isCandidate(std::string_view charset) {
    constexpr std::string_view doubleByte[] = {"Shift_JIS", "EUC-JP", "EUC-KR", "GB18030", "Big5"};
    return isSingleByte(charset) || std::ranges::find(doubleByte, charset) != std::end(doubleByte);
}

struct Detected {
    std::string charset;
    int confidence;
};

std::vector<Detected> detected(const std::string& sample) {
    std::vector<Detected> found;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    Icu::check(status);
    ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status)) return found;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = ucsdet_getName(matches[i], &status);
        const int confidence = ucsdet_getConfidence(matches[i], &status);
        if (U_SUCCESS(status) && isCandidate(name)) found.push_back({name, confidence});
    }
    return found;
}

// How likely the texts are in the charset: the detector's confidence, less what a wrong code page gives away.
std::optional<int> score(const std::vector<std::string_view>& texts, const Detected& candidate) {
    constexpr int rareSymbolCost = 50;
    int result = candidate.confidence;
    for (const std::string_view text : texts) {
        const auto decoded = strictly(text, candidate.charset.c_str());
        if (!decoded) return std::nullopt;
        if (!isSingleByte(candidate.charset)) continue;
        for (int32_t i = 0; i < decoded->length(); i = decoded->moveIndex32(i, 1)) {
            if (isRareSymbol(decoded->char32At(i))) result -= rareSymbolCost;
        }
    }
    return result;
}

// Today's rule: the detector's likeliest candidate, where bytes that Latin-1 reads as controls rule it out or the
// detector is confident; else Latin-1.
std::string usualChoice(const std::vector<std::string_view>& texts, std::vector<Detected> candidates, bool c1) {
    constexpr int confident = 50;
    if (!c1) std::erase_if(candidates, [](const Detected& each) { return each.confidence < confident; });
    if (c1) {
        for (const char* fallback : {"Shift_JIS", "windows-1252"}) {
            if (std::ranges::none_of(candidates, [&](const Detected& each) { return each.charset == fallback; }))
                candidates.push_back({fallback, 0});
        }
    }
    std::optional<std::pair<int, std::string>> best;
    for (const Detected& candidate : candidates) {
        const auto scored = score(texts, candidate);
        if (scored && (!best || *scored > best->first)) best = std::pair(*scored, candidate.charset);
    }
    return best ? best->second : std::string(latin1);
}

// What a word looks like in one reading: one of letters of one script is good; one of mixed scripts, of misplaced
// capitals or with a symbol among its letters is bad. A single letter, and a Latin word without one plain ASCII
// letter (which a Cyrillic or Greek word read as Latin-1 is), are weak evidence either way.
enum class WordReading { none, weak, good, bad };

// Japanese and Chinese words mix the ideographs with their syllabaries.
UScriptCode scriptGroup(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status)) return USCRIPT_INVALID_CODE;
    switch (script) {
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_KATAKANA_OR_HIRAGANA:
        case USCRIPT_HANGUL:
        case USCRIPT_BOPOMOFO: return USCRIPT_HAN;
        case USCRIPT_COMMON:
        case USCRIPT_INHERITED:
        case USCRIPT_UNKNOWN: return USCRIPT_INVALID_CODE;
        default: return script;
    }
}

bool separatesWords(UChar32 c) {
    if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    return (U_GET_GC_MASK(c) & (U_GC_Z_MASK | U_GC_P_MASK | U_GC_ND_MASK)) != 0;
}

WordReading readingOf(const std::vector<UChar32>& word) {
    if (std::ranges::all_of(word, [](UChar32 c) { return c < 0x80; })) return WordReading::none;
    int letters = 0, plainLetters = 0;
    std::optional<UScriptCode> group;
    UChar32 previous = 0;
    for (const UChar32 c : word) {
        const bool letter = (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
        if (!letter && (U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) return WordReading::bad;
        if (isRareSymbol(c)) return WordReading::bad;
        if (!letter) continue;
        ++letters;
        plainLetters += c < 0x80;
        if (const UScriptCode script = scriptGroup(c); script != USCRIPT_INVALID_CODE) {
            if (group && *group != script) return WordReading::bad;
            group = script;
        }
        if (previous && u_isULowercase(previous) && u_isUUppercase(c) && (previous >= 0x80 || c >= 0x80))
            return WordReading::bad;
        previous = c;
    }
    if (letters == 0) return WordReading::none;
    if (letters == 1 || (group == USCRIPT_LATIN && plainLetters == 0)) return WordReading::weak;
    return WordReading::good;
}

// Good words less bad ones over every text, or null when a text is not in the charset at all.
std::optional<int> plausibility(const std::vector<std::string_view>& texts, const std::string& charset) {
    int result = 0;
    for (const std::string_view text : texts) {
        const auto decoded = strictly(text, charset.c_str());
        if (!decoded) return std::nullopt;
        std::vector<UChar32> word;
        const auto endWord = [&] {
            const WordReading reading = readingOf(word);
            result += reading == WordReading::good ? 1 : reading == WordReading::bad ? -1 : 0;
            word.clear();
        };
        for (int32_t i = 0; i < decoded->length(); i = decoded->moveIndex32(i, 1)) {
            const UChar32 c = decoded->char32At(i);
            if (separatesWords(c)) {
                endWord();
            } else {
                word.push_back(c);
            }
        }
        endWord();
    }
    return result;
}

// The Windows code page of each ISO page that the detector names: Windows wrote its own where the detector sees the ISO
// one.
constexpr std::pair<std::string_view, std::string_view> windowsOf[] = {{"ISO-8859-1", "windows-1252"},
                                                                       {"ISO-8859-2", "windows-1250"},
                                                                       {"ISO-8859-7", "windows-1253"},
                                                                       {"ISO-8859-9", "windows-1254"}};

// How confident the detector is of the charset, or of the ISO page whose Windows page it is.
int confidenceIn(const std::vector<Detected>& found, std::string_view charset) {
    int most = 0;
    for (const Detected& each : found) {
        const auto windows = lookUp(windowsOf, std::string_view(each.charset));
        if (each.charset == charset || (windows && *windows == charset)) most = std::max(most, each.confidence);
    }
    return most;
}

// The code pages that names in Central European, Cyrillic, Greek and Turkish scripts come in, Windows's first: the
// detector gives short names too little confidence to overrule Latin-1.
std::vector<Detected> contenders(const std::vector<Detected>& found) {
    std::vector<Detected> result{
        {"windows-1250", 0}, {"windows-1251", 0}, {"windows-1253", 0}, {"windows-1254", 0}, {"KOI8-R", 0}};
    const auto raise = [&](std::string_view charset, int confidence) {
        const auto known = std::ranges::find(result, charset, &Detected::charset);
        if (known == result.end()) {
            result.push_back({std::string(charset), confidence});
        } else {
            known->confidence = std::max(known->confidence, confidence);
        }
    };
    for (const Detected& each : found) {
        if (const auto windows = lookUp(windowsOf, std::string_view(each.charset))) raise(*windows, each.confidence);
        raise(each.charset, each.confidence);
    }
    return result;
}

// Today's choice stands unless another reads more words of the texts as words of one script (a Cyrillic, Greek or
// Polish name read as Latin-1 is letters of no language, or symbols among letters), or as many and the detector is
// more confident of it: a Turkish name read as Latin-1 is made of Icelandic letters, words of one script too.
std::string likeliest(const std::vector<std::string_view>& texts) {
    std::string sample;
    bool c1 = false;
    for (const std::string_view text : texts) {
        sample.append(text).push_back('\n');
        c1 = c1 || holdsC1Bytes(text);
    }
    const std::vector<Detected> found = detected(sample);
    const std::string usual = usualChoice(texts, found, c1);
    const std::optional<int> usualPlausibility = plausibility(texts, usual);
    const int usualConfidence = confidenceIn(found, usual);
    std::optional<std::pair<Detected, int>> best;
    for (const Detected& candidate : contenders(found)) {
        const auto plausible = plausibility(texts, candidate.charset);
        if (!plausible || *plausible < 1) continue;
        if (usualPlausibility && (*plausible < *usualPlausibility ||
                                  (*plausible == *usualPlausibility && candidate.confidence <= usualConfidence)))
            continue;
        if (!best || *plausible > best->second ||
            (*plausible == best->second && candidate.confidence > best->first.confidence))
            best = std::pair(candidate, *plausible);
    }
    return best ? best->first.charset : usual;
}

}  // namespace

TextEncoding::TextEncoding(const std::vector<std::string_view>& texts) {
    std::vector<std::string_view> foreign;
    for (const std::string_view text : texts) {
        if (!isValidUTF8(text)) foreign.push_back(text);
    }
    name_ = foreign.empty() ? std::string(utf8) : likeliest(foreign);
}

std::string TextEncoding::decode(std::string_view bytes) const {
    if (isValidUTF8(bytes)) return std::string(bytes);
    if (name_ != latin1 && name_ != utf8) {
        if (const auto decoded = strictly(bytes, name_.c_str())) return Icu::toUTF8(*decoded);
    }
    return fromLatin1(bytes);
}

namespace {

// Converts `bytes` from `from` to UTF-8 a piece at a time, handing each piece to `take`; false when the charset
// cannot read them.
template <class Take>
bool convertToUTF8(std::string_view bytes, UConverter* from, UConverter* to, Take take) {
    std::array<UChar, 16384> pivot;
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    std::array<char, 65536> piece;
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    for (bool first = true;; first = false) {
        UErrorCode status = U_ZERO_ERROR;
        char* target = piece.data();
        ucnv_convertEx(to, from, &target, piece.data() + piece.size(), &source, sourceEnd, pivot.data(), &pivotSource,
                       &pivotTarget, pivot.data() + pivot.size(), first, true, &status);
        take(std::string_view(piece.data(), static_cast<size_t>(target - piece.data())));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        return U_SUCCESS(status);
    }
}

}  // namespace

std::optional<DecodedBytes> decodeAs(std::string_view bytes, const std::string& charset, int64_t mostBytes) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open(charset.c_str(), &status), ucnv_close);
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), ucnv_close);
    if (U_FAILURE(status)) return std::nullopt;
    // Measured first, so that the text is made in one piece of its own length, and a text too long takes no room.
    int64_t length = 0;
    if (!convertToUTF8(bytes, from.get(), to.get(), [&](std::string_view piece) {
            length += std::ssize(piece);
            if (length > mostBytes) {
                throw ConversionError::refusal(
                    fmt::format("the text decoded from {} is longer than {} MiB, the most that one document may be",
                                charset, mostBytes >> 20));
            }
        }))
        return std::nullopt;
    DecodedBytes decoded;
    decoded.reserve(static_cast<size_t>(length));
    ucnv_reset(from.get());
    ucnv_reset(to.get());
    convertToUTF8(bytes, from.get(), to.get(),
                  [&](std::string_view piece) { decoded.insert(decoded.end(), piece.begin(), piece.end()); });
    return decoded;
}

}  // namespace trell
