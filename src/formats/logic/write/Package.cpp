/*
 * Lays out the package folder in the staging area, fills it, and moves it to the output in one
 * last step. The property lists start from the seed's, so keys that are not set here keep the
 * seed's values. Audio and sampler files are moved in, not copied, and the audio paths gathered on
 * the way go into MetaData.plist, which is therefore written after them.
 */
#include "formats/logic/write/Package.h"

#include <fmt/format.h>

#include "base/ConversionError.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "formats/logic/write/SongPatchers.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/PropertyList.h"

namespace trell::LogicWriter {
namespace {

void writeExact(const Path& path, ByteView bytes) { writeNewFile(path, bytes); }

// The seed's MetaData.plist with the song's files, tracks, rate, tempo and signature.
Bytes metaData(const Logic::Seeds& seeds, const PackageFacts& facts, const PropertyList::Array& audioFiles) {
    const auto meta = PropertyList::parse(seeds.metaData);
    if (!meta || !meta->isDictionary()) throw ConversionError("bad seed MetaData.plist", "LogicWriter-748");
    PropertyList written = *meta;
    // A seed without a usable track count is taken to have one track. The sum may fall when
    // addedTracks is negative, but the written count stops at 0.
    const int64_t seedTracks = (*meta)["NumberOfTracks"].integer().value_or(1);
    written.set("AudioFiles", audioFiles);
    written.set("NumberOfTracks", std::max<int64_t>(0, seedTracks + facts.addedTracks));
    written.set("SampleRate", facts.sampleRate);
    // The tempo is rounded to four decimals by way of text, so 123.456789 is stored as 123.4568.
    // If the text does not parse back, the unrounded value is used.
    const auto bpmText = fmt::format("{:.4f}", facts.bpm);
    written.set("BeatsPerMinute", parseDouble(bpmText).value_or(facts.bpm));
    written.set("SongSignatureNumerator", facts.numerator);
    written.set("SongSignatureDenominator", facts.denominator);
    // Logic keeps the key as its tonic and its gender apart: "A" and "minor".
    if (const std::string key = trimmed(facts.key, " \t"); !key.empty()) {
        // The first blank splits the key: "A minor" gives "A" and "minor", while "A" alone gives
        // an empty gender, replacing the seed's.
        const size_t space = key.find_first_of(" \t");
        written.set("SongKey", key.substr(0, space));
        written.set("SongGenderKey", space == std::string::npos ? std::string() : trimmed(key.substr(space), " \t"));
        // The signature is set only for a key that signatureKey recognises; otherwise the seed's
        // value stays.
        if (const auto signature = Logic::signatureKey(key)) written.set("SignatureKey", int64_t{*signature});
    }
    const auto setList = [&](const char* key, const std::vector<std::string>& paths) {
        // An empty list leaves the seed's entry alone instead of writing an empty array over it.
        if (!paths.empty()) written.set(key, PropertyList::Array(paths.begin(), paths.end()));
    };
    setList("SamplerInstrumentsFiles", facts.samplerInstruments);
    setList("QuicksamplerFiles", facts.quickSamplers);
    return written.serialiseBinary();
}

// The seed's ProjectInformation.plist, its one variant named after the output.
Bytes projectInformation(ByteView seed, const Path& output) {
    const auto parsed = PropertyList::parse(seed);
    if (!parsed) throw ConversionError("bad seed ProjectInformation.plist", "LogicWriter-760");
    // A seed that parses but is no dictionary is replaced by an empty one, while one that does not
    // parse at all is an error.
    PropertyList info = parsed->isDictionary() ? *parsed : PropertyList(PropertyList::Dictionary{});
    PropertyList variants = PropertyList::Dictionary{};
    // The whole VariantNames entry is replaced, so names the seed had there are gone. An output
    // "Song.logicx" gives the variant "Song".
    variants.set("0", fileStem(output));
    info.set("VariantNames", variants);
    return info.serialiseBinary();
}

}  // namespace

void writePackage(const Bytes& projectData, const Logic::Seeds& seeds, const PackageFacts& facts, const Path& staging,
                  const Path& output, const std::vector<std::pair<std::string, Path>>& audio) {
    const Path package = staging / "out.logicx";
    const Path alternative = package / "Alternatives/000";
    createFolders(alternative);
    writeExact(alternative / "ProjectData", projectData);
    PropertyList::Array audioFiles;
    if (!audio.empty()) createFolders(package / "Media/Audio Files");
    for (const auto& [name, file] : audio) {
        // The source file leaves its old place here, so the caller cannot use that path
        // afterwards.
        moveToNewPath(file, package / "Media/Audio Files" / name);
        audioFiles.emplace_back("Audio Files/" + name);
    }
    if (!facts.samplerInstruments.empty() || !facts.quickSamplers.empty()) {
        for (const std::string_view folder : {"Media/Sampler Instruments", "Media/Samples"}) {
            const Path staged = staging / samplerStage / folder;
            // Either folder may be missing from the stage, depending on which samplers were
            // written.
            if (!isFolder(staged)) continue;
            // Only the parent is created, because the move itself brings the folder and needs its
            // target to be free.
            createFolders((package / folder).parent_path());
            moveToNewPath(staged, package / folder);
        }
    }
    writeExact(alternative / "MetaData.plist", metaData(seeds, facts, audioFiles));
    if (seeds.projectInfo) {
        createFolders(package / "Resources");
        writeExact(package / "Resources/ProjectInformation.plist", projectInformation(*seeds.projectInfo, output));
    }
    createFolders(output.parent_path());
    // Everything that can fail while building has happened by now, so an error above leaves the
    // output path without a package.
    moveToNewPath(package, Safety::newOutput(output));
}

}  // namespace trell::LogicWriter
