/*
 * Converts one song with a sampler to Logic twice, once without a flag and once with
 * `--logic-exs-sampler`, and checks under which metadata key the sampler's files are listed. The
 * song is built in memory and stored as a DAWproject file, which both runs of the program read.
 * The verdict comes from the MetaData.plist inside the package that a run writes.
 */
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "support/Program.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

// A song whose one sampler plays one sample over every key, as the DAWproject writer stores it.
Path samplerSong(const Scratch& folder) {
    Project song;
    auto track = std::make_shared<Track>("Bell", TrackKind::instrument);
    auto plugin = std::make_shared<Plugin>("Sampler");
    plugin->role = PluginRole::instrument;
    plugin->sampler = std::make_shared<Sampler>(writeSineWav(folder / "Bell.wav"));
    track->channel->plugins.push_back(plugin);
    track->midiClips.push_back(std::make_shared<MidiClip>(0, 4, ""));
    track->midiClips[0]->notes.push_back({0, 1, 60, 100});
    song.tracks.push_back(track);
    DAWprojectWriter::write(song, folder / "song.dawproject", folder.path(), {});
    return folder / "song.dawproject";
}

TEST(TrellToLogic, WritesSamplersAsTheUserChose) {
    const Scratch folder;
    const Path input = samplerSong(folder);
    // An empty flag stands for the default run. The key doubles as the output's file name, so the
    // two runs write to packages of their own.
    for (const auto& [flag, key] : {std::pair<std::string, std::string>{"", "QuicksamplerFiles"},
                                    {"--logic-exs-sampler", "SamplerInstrumentsFiles"}}) {
        const Path output = folder / (key + ".logicx");
        std::vector<std::string> arguments{input, output};
        if (!flag.empty()) arguments.push_back(flag);
        const ProgramResult result = runTrell(arguments);
        // Stops here on a failed run, as the property list read next may then not exist.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto meta = PropertyList::parse(readFile(output / "Alternatives/000/MetaData.plist")).value();
        EXPECT_FALSE(meta[key].elements().empty()) << key << "\n" << result.out;
        // Every real project lists its sampler instruments, none as it may be.
        EXPECT_TRUE(
            meta[key == "QuicksamplerFiles" ? "SamplerInstrumentsFiles" : "QuicksamplerFiles"].elements().empty());
    }
}

}  // namespace
}  // namespace trell
