// The run of a Reason write: the plan, its stages in order, the file and the report.
#include <fmt/format.h>

#include "base/Text.h"
#include "files/Safety.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/write/Mixer.h"
#include "formats/reason/write/Song.h"
#include "formats/reason/write/Tracks.h"
#include "model/Colours.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::ReasonWriter {

// Throws when the folder is absent; `write` calls this before it creates the output file.
Path seedsFolder() {
    const Path folder = resourceFolder() / std::string(SeedLayout::folderName);
    if (!isFolder(folder)) throw ConversionError("Reason export resources (" + folder.string() + ") are missing");
    return folder;
}

Counts write(Project& song, const Path& output, const std::optional<Path>& workDir) {
    const Colours::Scope scope(song);
    const SeedFolder seeds(seedsFolder());
    // The template, the library and the plan are all made before the output file, so a failure in
    // any of them ends the write before `OutputFile` is constructed.
    TemplateSong doc = TemplateSong::load(seeds);
    const Library library = Library::load(seeds);
    const Plan plan = planWrite(song, output, workDir);
    // The recordings go into the file as they are made, the song's own stream when it is done.
    CreationJournal journal;
    OutputFile file(output);
    // Both callbacks hold `file` by reference, so it has to be declared before the container and
    // outlive it.
    ContainerWriter container([&](ByteView bytes) { file.write(bytes); },
                              [&](int64_t offset, ByteView bytes) { file.writeAt(offset, bytes); });
    Report report;
    Rack rack;
    // The stages share `report`, `doc` and `rack` and add to them in turn, which makes their order
    // matter.
    Effects effects(song, seeds, library, report, doc, rack);
    MasterSection master(song, plan, report, doc, effects);
    master.loseExtraReturns();
    const std::vector<int64_t> returnDevices = master.writeReturns();
    master.writeMaster();
    SongStreams streams(container);
    UniqueNames patchNames;
    const int64_t sequencerTracks =
        writeTracks({seeds, library, plan, song, doc, report, rack, effects, streams, patchNames});
    // Runs after the tracks because it takes their count, the returns' devices and the rack that
    // the earlier stages filled. The document is serialized straight after, so later edits to
    // `doc` would not reach the file.
    SongSettings(song, plan, rack, seeds, doc).write(sequencerTracks, returnDevices);
    container.addSong(doc.serialize());
    container.finish();
    file.close();
    // Reached only once the container is finished and the file closed; an exception in an earlier
    // step skips it.
    journal.keep();
    // Has to come before `report.finish`, which folds `report.lost` into a single item; anything
    // added to the list later would not reach the song.
    loseTimeline(song, report.lost);
    streams.report(song.warnings);
    report.finish(song);
    if (seeds.generated()) {
        song.warnings.emplace_back("written on the generated stand-in seeds: Reason has not been seen to open "
                                   "such a song; real seeds saved "
                                   "by Reason in the ReasonSeeds resource folder replace them");
    }
    return report.counts;
}

}  // namespace trell::ReasonWriter
