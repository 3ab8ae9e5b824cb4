// The run of a Reason write: its steps in order, the file and the report.
#include <fmt/format.h>

#include "base/Text.h"
#include "files/Safety.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/write/Writer.h"
#include "model/Colours.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::ReasonWriter {

Counts Writer::write() {
    doc_ = TemplateSong::load(seeds_);
    library_ = Library::load(seeds_);
    plan_ = planWrite(song_, output_, work_);
    loseExtraReturns();
    const std::vector<int64_t> returnDevices = writeReturns();
    writeMaster();
    const int64_t sequencerTracks = writeTracks();
    writeRackAndSettings(sequencerTracks, returnDevices);
    writeFile();
    loseTimeline();
    report();
    return report_.counts;
}

void Writer::writeFile() {
    const Bytes chunks = doc_.serialize();
    CreationJournal journal;
    OutputFile file(output_);
    writeContainer(chunks, streams_.take(), [&](ByteView bytes) { file.write(bytes); });
    file.close();
    journal.keep();
}

void Writer::report() {
    streams_.report(song_.warnings);
    report_.finish(song_);
    if (seeds_.generated()) {
        song_.warnings.emplace_back("written on the generated stand-in seeds: Reason has not been seen to open "
                                    "such a song; real seeds saved "
                                    "by Reason in the ReasonSeeds resource folder replace them");
    }
}

Path seedsFolder() {
    const Path folder = resourceFolder() / std::string(SeedLayout::folderName);
    if (!isFolder(folder)) throw ConversionError("Reason export resources (" + folder.string() + ") are missing");
    return folder;
}

Counts write(Project& song, const Path& output, const std::optional<Path>& workDir) {
    const Colours::Scope scope(song);
    return Writer(song, output, workDir).write();
}

}  // namespace trell::ReasonWriter
