/*
 * Turns a song archive into a project: the archive's document is parsed into a song, a timeline is
 * derived from it, and the build step fills the project from both. The timeline comes first
 * because the build and the extension record both need it.
 */
#include "formats/renoise/RenoiseReader.h"

#include <fmt/core.h>

#include "formats/renoise/Archive.h"
#include "formats/renoise/Document.h"
#include "formats/renoise/ExtensionRecord.h"
#include "model/DAWFormat.h"
#include "tracker/Engine.h"
#include "tracker/playing/Sequence.h"

namespace trell::RenoiseReader {

Project read(const Path& path, const Path& workDir) {
    const Archive archive(path);
    const Tracker::Song song = parse(archive.document());
    Tracker::Record rec;
    const Tracker::Timeline timeline = Tracker::timeline(song, rec.work);

    Project project;
    project.name = song.name.empty() ? fileStem(path) : song.name;
    project.sourceFormat = DAWFormat::renoise;
    project.sourceApp = fmt::format("Renoise (song version {})", song.doc);
    project.warnings = song.warnings;
    // Samples are fetched through this callback, which refers to `archive`, so the archive must
    // outlive the build.
    const auto load = [&](Tracker::SampleKey key) { return archive.sample(key, workDir); };
    Tracker::build({project, song, timeline, rec}, {load, workDir.empty() ? Path() : workDir / "renoise_samples"});
    project.ext["renoise"] = buildExt(song, timeline);
    return project;
}

}  // namespace trell::RenoiseReader
