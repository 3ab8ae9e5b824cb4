// The run of a Reason write: the plan, its stages in order, the file and the report.
#include <fmt/format.h>

#include "base/Text.h"
#include "files/Safety.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/write/Song.h"
#include "formats/reason/write/Writer.h"
#include "model/Colours.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::ReasonWriter {

namespace {

void writeFile(TemplateSong& doc, SongStreams& streams, const Path& output) {
    const Bytes chunks = doc.serialize();
    CreationJournal journal;
    OutputFile file(output);
    writeContainer(chunks, streams.take(), [&](ByteView bytes) { file.write(bytes); });
    file.close();
    journal.keep();
}

}  // namespace

Written Writer::write() {
    loseExtraReturns();
    std::vector<int64_t> returnDevices = writeReturns();
    writeMaster();
    const int64_t sequencerTracks = writeTracks();
    samplerAudioWarning();
    return {std::move(rack_), std::move(streams_), std::move(returnDevices), sequencerTracks};
}

Path seedsFolder() {
    const Path folder = resourceFolder() / std::string(SeedLayout::folderName);
    if (!isFolder(folder)) throw ConversionError("Reason export resources (" + folder.string() + ") are missing");
    return folder;
}

Counts write(Project& song, const Path& output, const std::optional<Path>& workDir) {
    const Colours::Scope scope(song);
    const SeedFolder seeds(seedsFolder());
    TemplateSong doc = TemplateSong::load(seeds);
    const Library library = Library::load(seeds);
    const Plan plan = planWrite(song, output, workDir);
    Report report;
    Writer tracks(song, seeds, library, plan, doc, report);  // lives on: it holds the tracks made for the writing
    Written written = tracks.write();
    SongSettings(song, plan, written.rack, seeds, doc).write(written.sequencerTracks, written.returnDevices);
    writeFile(doc, written.streams, output);
    loseTimeline(song, report.lost);
    written.streams.report(song.warnings);
    report.finish(song);
    if (seeds.generated()) {
        song.warnings.emplace_back("written on the generated stand-in seeds: Reason has not been seen to open "
                                   "such a song; real seeds saved "
                                   "by Reason in the ReasonSeeds resource folder replace them");
    }
    return report.counts;
}

}  // namespace trell::ReasonWriter
