// Bounds on everything that a small, damaged or hostile file could blow up. No real song comes near them.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace trell {

namespace Limits {

inline constexpr int64_t mebibyte = int64_t{1} << 20;

// Files
inline constexpr int64_t inflatedDocumentBytes = 768 * mebibyte;
inline constexpr int64_t inflatedMediaBytes = 4096 * mebibyte;
// Of all media that the reading of one song unpacks or decodes (see MediaBudget): ten minutes of forty stereo stems at
// 48 kHz and 24 bits take 7 GB.
inline constexpr int64_t unpackedMediaBytes = 8192 * mebibyte;
inline constexpr int nestingDepth = 256;  // of XML, JSON, property lists, chunks, groups and racks
// Of one XML document as it is parsed: its text, and each element, attribute and text that the parser makes of it at
// `parsedXmlNodeBytes`, what they take with the reader's walks over them. A short document may hold 20 million nodes,
// where real songs hold 250,000; a longer one fewer, as its text takes the room. A run that may use less than twice
// this has half of what it may.
inline constexpr int64_t parsedXmlBytes = 1536 * mebibyte;
inline constexpr int64_t parsedXmlNodeBytes = 80;
inline constexpr int64_t searchedEntries = 200'000;  // in one folder tree, for a missing file
// Of all the searches for missing files in one conversion, which walk some 200,000 entries a second.
inline constexpr int64_t searchedEntriesInAll = 500'000;
inline constexpr int64_t searchedTrees = 256;                 // folders searched with all below them
inline constexpr int64_t propertyListBytes = 512 * mebibyte;  // in memory, with every shared value copied

// Audio
inline constexpr int64_t decodedSampleBytes = 1024 * mebibyte;  // of one compressed sample inside a song
inline constexpr int64_t wavDataBytes = 0xFFFF'FF00;            // what the 32-bit lengths of a WAV file allow
inline constexpr int sampleRate = 3'072'000;
inline constexpr int64_t renderedSamples = 256 * mebibyte;  // of one rendered sound, all channels together
// Of the samples that one conversion holds decoded, as 32-bit floats, to render samplers: beyond it they are read from
// their files as they play.
inline constexpr int64_t decodedSampleAudioBytes = 1024 * mebibyte;
// Of all sampler audio that one conversion renders, all channels together: about 25 minutes of stereo at 44.1 kHz.
// The real songs with the most need under a quarter of it.
inline constexpr int64_t samplerAudioSamples = 128 * mebibyte;  // and of one recording made of it
// Of all recordings that one Reason song holds, all channels together, as 32-bit floats in memory until it is written:
// 512 MiB. The real songs with the most need under 400 MiB.
inline constexpr int64_t reasonRecordingSamples = 128 * mebibyte;
inline constexpr int resamplingRatio = 4096;
// Of a source that the plain audio clips of a Logic project share whole, as the package holds it: the clips of a
// longer one share a copy of what they play.
inline constexpr int64_t sharedSourceBytes = 1024 * mebibyte;

// Tracker songs
inline constexpr int64_t renoiseDocumentBytes = 256 * mebibyte;
inline constexpr int64_t renoiseSampleBytes = 512 * mebibyte;
inline constexpr int64_t trackerSteps = 600'000'000;          // all the work of one read, see Tracker::Cost
inline constexpr int64_t moduleSampleBytes = 256 * mebibyte;  // all samples of a module, decoded to 16 bits
inline constexpr int64_t moduleTicks = 20'000'000;            // played, over all rows

// Groovebox projects
inline constexpr int64_t elektronImageBytes = 64 * mebibyte;  // a device's whole memory image is under 15 MiB

// The song
inline constexpr int64_t tempoSteps = 1'000'000;
inline constexpr int64_t clipRepeats = 100'000;   // copies made by unrolling loops
inline constexpr int64_t trackSlots = 1'000'000;  // launcher slots and sends written, over all tracks
inline constexpr int64_t unrolledNotes = 10'000'000;
// Of one Live set, as written: each note takes nine nodes and some 160 bytes of the text, so that a set of so many
// reads back within the memory of one parsed document.
inline constexpr int64_t liveSetNotes = 1'500'000;
inline constexpr int64_t laneSamples = 20'000'000;  // points made by sampling or subdividing automation

}  // namespace Limits

// Fails with "too many <what> (the limit is <limit>)" when the amount is above the limit or is not a number.
void checkLimit(double amount, int64_t limit, std::string_view what,
                std::source_location where = std::source_location::current());

// Refuses with the same message: the song asks for more than the format it is written to holds.
void refuseBeyond(double amount, int64_t limit, std::string_view what,
                  std::source_location where = std::source_location::current());

// A limit that many small steps share.
class Budget {
public:
    // `what` is a plural noun for the message, and must outlive the budget.
    Budget(int64_t limit, std::string_view what) : limit_(limit), what_(what) {}

    // Call it before the work is done.
    void spend(double amount = 1, std::source_location where = std::source_location::current()) {
        spent_ += amount < 0 ? 0 : amount;
        checkLimit(spent_, limit_, what_, where);
    }

private:
    int64_t limit_;
    std::string_view what_;
    double spent_ = 0;
};

}  // namespace trell
