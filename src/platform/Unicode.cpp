/*
 * Converts UTF-8 to ICU's UTF-16 strings, runs one Unicode operation on them and converts the
 * result back. Counting and cutting share one walk over grapheme clusters, which plain ASCII
 * skips, since there bytes and characters agree. Case mapping uses the root locale or none, so
 * results don't vary with the user's language. The break iterator and the transliterator are
 * costly and stateful, so each thread keeps its own.
 */
#include "platform/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/Icu.h"

namespace trell::Unicode {
namespace {

struct Walked {
    size_t characters = 0;
    int32_t end = 0;  // in UTF-16 units
};

// ASCII without a carriage return, which joins a line feed after it, is a character for each byte.
bool isPlainASCII(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

Walked walkCharacters(const icu::UnicodeString& text, size_t mostCharacters) {
    // Making a break iterator costs far more than walking a name; one serves every call of a thread.
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        Icu::check(status);
        return made;
    }();
    // The iterator refers to the text rather than owning it, so each call sets its own before
    // moving.
    breaks->setText(text);
    breaks->first();
    Walked walked;
    // Stopping at the text's length keeps next() from returning DONE, which is -1, as `end`.
    for (; walked.characters < mostCharacters && walked.end < text.length(); ++walked.characters) {
        walked.end = breaks->next();
    }
    return walked;
}

}  // namespace

std::string lowercased(std::string_view text) {
    return Icu::toUTF8(Icu::fromUTF8(text).toLower(icu::Locale::getRoot()));
}

std::string capitalised(std::string_view text) {
    return Icu::toUTF8(Icu::fromUTF8(text).toTitle(nullptr, icu::Locale::getRoot()));
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposer = icu::Normalizer2::getNFDInstance(status);
    Icu::check(status);
    // Case goes first, then accents are split off: "É" as one code point becomes "é", then "e" and
    // U+0301, just as "E" followed by U+0301 does.
    const icu::UnicodeString result = decomposer->normalize(Icu::fromUTF8(text).foldCase(), status);
    Icu::check(status);
    return Icu::toUTF8(result);
}

std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
    Icu::check(status);
    const icu::UnicodeString result = composer->normalize(Icu::fromUTF8(text), status);
    Icu::check(status);
    return Icu::toUTF8(result);
}

size_t characterCount(std::string_view text) {
    if (isPlainASCII(text)) return text.size();
    return walkCharacters(Icu::fromUTF8(text), std::numeric_limits<size_t>::max()).characters;
}

std::string prefix(std::string_view text, size_t mostCharacters) {
    if (isPlainASCII(text)) return std::string(text.substr(0, std::min(mostCharacters, text.size())));
    const icu::UnicodeString whole = Icu::fromUTF8(text);
    // The substring borrows the buffer of `whole`, which therefore has a name and outlives it. For
    // "e", U+0301, "a" and a limit of 1, `end` is 2, so the accent stays with its letter.
    return Icu::toUTF8(whole.tempSubString(0, walkCharacters(whole, mostCharacters).end));
}

std::string fromMacRoman(std::string_view text) {
    return Icu::toUTF8(
        icu::UnicodeString(text.data(), narrow<int32_t>(text.size(), "the length of a text"), "macintosh"));
}

std::string latinASCII(std::string_view text) {
    // Transliterators are not for use by several threads at once.
    thread_local const std::unique_ptr<icu::Transliterator> toLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        Icu::check(status);
        return made;
    }();
    icu::UnicodeString spelled = Icu::fromUTF8(text);
    // Works in place, through both steps: "鼓" becomes "gǔ", then "gu".
    toLatin->transliterate(spelled);
    return Icu::toUTF8(spelled);
}

bool isAlphanumeric(char32_t scalar) {
    // The macro gives a single bit for the scalar's category, so a combining accent (Mn) counts
    // and "_" (Pc) does not.
    return U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

}  // namespace trell::Unicode
