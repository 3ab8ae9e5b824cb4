/*
 * Loads the samples of the instruments that notes play, writes each as a WAV file and returns
 * where it went with its format. Keys that share an identity are loaded once and then point to the
 * same file. Where the conversion plays no media the returned entries are the same, but no folder
 * or file is made.
 */
#include "tracker/building/SampleFiles.h"

#include <fmt/core.h>

#include "base/MediaBudget.h"
#include "base/Text.h"
#include "platform/Output.h"

namespace trell::Tracker {
namespace {

std::string fileNameOf(const Song& song, SampleKey key) {
    constexpr size_t mostCharacters = 40;
    const Instrument& instrument = song.instruments[key.instrument];
    const std::string& sample = instrument.samples[key.sample].name;
    // The two numbers keep files apart when names are equal: instrument 3 called "Drums" with
    // sample 0 called "Kick/1" gives "03-00 Drums - Kick_1.wav".
    return fmt::format("{:02}-{:02} {} - {}.wav", key.instrument, key.sample,
                       asciiName(instrument.name.empty() ? "Instrument" : instrument.name, mostCharacters),
                       asciiName(sample.empty() ? "Sample" : sample, mostCharacters));
}

}  // namespace

WrittenSamples writeSamples(const Song& song, const PlayedNotes& notes, const SampleSource& source, Record& rec) {
    if (!source.load || source.folder.empty()) return {};
    // A set, so an instrument is handled once however many notes play it.
    std::set<int> used;
    for (const PlayedNote& note : notes) used.insert(note.inst);

    Budget disk(Limits::inflatedMediaBytes, "bytes of samples");
    WrittenSamples written;
    std::map<int64_t, std::optional<WrittenSample>> byIdentity;
    for (const int instrument : used) {
        const std::vector<SampleInfo>& samples = song.instruments[instrument].samples;
        for (SampleKey key{instrument, 0}; key.sample < std::ssize(samples); ++key.sample) {
            if (!samples[key.sample].soundsOnNote()) continue;
            std::optional<WrittenSample>* same = nullptr;
            if (source.identity) {
                // The entry is made empty before loading. If the load fails it stays empty, and
                // later keys of that identity are skipped without another try.
                const auto [entry, isNew] = byIdentity.try_emplace(source.identity(key));
                if (!isNew) {
                    if (entry->second) written[key] = *entry->second;
                    continue;
                }
                // The pointer stays valid while more identities are added, since a std::map does
                // not move its entries.
                same = &entry->second;
            }
            const LoadedSample loaded = source.load(key);
            // Only audio that cannot be decoded is counted; a sample for which the song has no
            // audio is passed over silently.
            if (loaded.status == LoadedSample::Status::bad) rec.inc(keyOf(Case::undecodable, instrument));
            if (loaded.status != LoadedSample::Status::ok || loaded.frames <= 0) continue;
            const Path file = source.folder / fileNameOf(song, key);
            if (MediaBudget::used()) {
                // The budget is charged before anything is put on disk.
                disk.spend(loaded.wav.size());
                createFolders(source.folder);
                writeNewFile(file, loaded.wav);
            }
            written[key] = {loaded.rate, loaded.channels, loaded.frames, file};
            if (same) *same = written[key];
        }
    }
    return written;
}

std::string asciiName(std::string_view text, size_t mostCharacters) {
    constexpr std::u32string_view punctuation = U" -_.()";
    std::string name;
    for (const char32_t scalar : decodeUTF8(text)) {
        const bool isPlain = (scalar >= '0' && scalar <= '9') || (scalar >= 'A' && scalar <= 'Z') ||
                             (scalar >= 'a' && scalar <= 'z') || punctuation.find(scalar) != punctuation.npos;
        // One underscore stands for a whole character, not for each of its bytes. The result is
        // plain ASCII, so the cut below cannot split a character.
        name += isPlain ? static_cast<char>(scalar) : '_';
    }
    name = trimmed(name).substr(0, mostCharacters);
    return name.empty() ? "sample" : name;
}

}  // namespace trell::Tracker
