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
    startCounts();
    loadLibrary();
    plan_ = planWrite(song_, output_, work_);
    loseExtraReturns();
    writeReturns();
    writeMaster();
    const int64_t sequencerTracks = writeTracks();
    writeRackAndSettings(sequencerTracks);
    writeFile();
    loseTimeline();
    report();
    return counts_;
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
    if (!lost_.empty()) {
        std::vector<std::pair<std::string, int>> groups;
        for (const std::string& item : lost_) {
            const auto found = std::ranges::find(groups, item, &std::pair<std::string, int>::first);
            if (found == groups.end()) {
                groups.emplace_back(item, 1);
            } else {
                ++found->second;
            }
        }
        std::vector<std::string> parts;
        for (const auto& [item, count] : groups)
            parts.push_back(count == 1 ? item : fmt::format("{} × {}", count, item));
        song_.lost.push_back("not written to Reason: " + join(parts, ", "));
    }
    if (!vst3Notes_.empty()) {
        std::set<std::string> names(vst3Notes_.begin(), vst3Notes_.end());
        const std::string note = "VST3 plug-ins start at their default settings (their AU state is not convertible): " +
                                 join(std::vector<std::string>(names.begin(), names.end()), ", ");
        song_.warnings.push_back(note);
        for (const TodoPtr& entry : vst3Todos_) entry->note = note;
    }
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
