/*
 * Checks how samplers and audio clips reach a Logic package and come back out of it. One group
 * runs the sampler stage alone through Staging, which collects warnings and losses and looks at
 * the files under stage/Media. A second group writes whole projects with LogicWriter and reads
 * them back with LogicReader, so both sides have to agree. The level tests call samplerFaderRest
 * on projects in memory, and the last group drives the clip renderer, counting the process's open
 * files and comparing output byte for byte.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "audio/Chunks.h"
#include "audio/Wav.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/sampler/Exs.h"
#include "devices/sampler/QuickSampler.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/read/Samplers.h"
#include "formats/logic/write/AudioRegions.h"
#include "formats/logic/write/ClipAudio.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/logic/write/SamplerInstruments.h"
#include "formats/logic/write/SamplerLevels.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "support/Program.h"
#include "support/Scratch.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;

// Wraps a sampler as an instrument plugin that comes from Live, the form in which the writer
// receives it. The pointer is shared, so a test can still change the sampler through
// plugins[0]->sampler before it writes.
PluginPtr samplerPlugin(SamplerPtr sampler) {
    auto plugin = std::make_shared<Plugin>("Simpler");
    plugin->role = PluginRole::instrument;
    plugin->sourceApp = "Live";
    plugin->sampler = std::move(sampler);
    return plugin;
}

// Builds a new channel and sampler on each call, so two tracks that play the same file share no
// state. The level tests pass it paths for which they create no file, because they write no
// package.
ChannelPtr channelPlaying(const Path& sample) {
    auto channel = std::make_shared<Channel>();
    channel->plugins.push_back(samplerPlugin(std::make_shared<Sampler>(sample)));
    return channel;
}

// One call of the lose callback. The callback's fourth argument is dropped, since no test looks at
// it.
struct Lost {
    std::string track, plugin, problem;
};

// Holds the scratch folder and what the callbacks report. The callbacks capture this, and the
// lists are not cleared between writes, so each test makes its own Staging and writes once.
struct Staging {
    Scratch scratch;
    std::vector<std::string> warnings;
    std::vector<Lost> lost;

    // The instruments set names the tracks that may carry an instrument; a sampler on a track
    // outside it is refused. The package's name without its extension starts each .exs name:
    // "Song.logicx" and track "Lead" give "Song - Lead.exs".
    SamplerFiles write(const NamedChannels& tracks, const std::set<std::string>& instruments, bool quick,
                       const std::string& package = "Song.logicx") {
        return samplerChannels(tracks, instruments,
                               {.output = scratch / package,
                                .stage = scratch / "stage",
                                .quick = quick,
                                .warn = [this](std::string text) { warnings.push_back(std::move(text)); },
                                .lose =
                                    [this](const std::string& track, const Plugin& plugin, const std::string& problem,
                                           const std::string&) {
                                        lost.push_back({track, plugin.name, problem});
                                    }});
    }
    // Files are staged under Media with the same relative paths that the result lists, so a listed
    // path can be passed here unchanged.
    Path media(const std::string& path) const { return scratch / "stage/Media" / path; }
};

// Names in other scripts are spelled in Latin letters, so that two of them stay two names.
TEST(LogicSamplers, SpellsNamesOfOtherScriptsInLatinLetters) {
    Staging staging;
    // The two tones differ in pitch so that the files differ in content. Samples with equal
    // content may share one stored file, and then there would be no second name to check.
    const NamedChannels tracks{{"鼓", channelPlaying(writeSineWav(staging.scratch / "in/大鼓.wav"))},
                               {"Café", channelPlaying(writeSineWav(staging.scratch / "in/小鼓.wav", 0.1, 330))}};
    const SamplerFiles files = staging.write(tracks, {"鼓", "Café"}, false);
    EXPECT_EQ(files.exsFiles,
              (std::vector<std::string>{"Sampler Instruments/Song - gu.exs", "Samples/Song - gu/da gu.wav",
                                        "Sampler Instruments/Song - Cafe.exs", "Samples/Song - Cafe/xiao gu.wav"}));
}

// Walks through the numbering. "Lead" takes its name, and the "lead" that has a sampler becomes
// "lead 2", while the one without a sampler uses up no number. The samples are numbered across all
// instruments, not within each folder: Kick, then Kick 2, then kick 3.
TEST(LogicSamplers, NamesInstrumentsAndSamplesUniquelyWithoutRegardToCase) {
    Staging staging;
    const Path wav = writeSineWav(staging.scratch / "in/Kick.wav");
    const Path aiff = staging.scratch / "in/Kick.aif";
    // An AIFF with 16-bit samples forces a conversion, where a WAV would be copied. The assertion
    // stops the test here if ffmpeg is not on the path, since the file is needed below.
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "quiet", "-i", wav, "-c:a", "pcm_s16be", aiff}).exitCode, 0);
    const Path other = writeSineWav(staging.scratch / "in/other/kick.WAV", 0.1, 330);
    // This name is the one that the second Kick gets by numbering, so it is taken when its turn
    // comes and becomes "Kick 2 2".
    const Path second = writeSineWav(staging.scratch / "in/Kick 2.wav", 0.1, 220);
    auto pads = std::make_shared<Sampler>(other);
    pads->zones.push_back(std::make_shared<SampleZone>(second));
    // A key that differs from the default shows further down that the zone's own range was written
    // and read.
    pads->zones.back()->keyLo = 61;
    auto plain = std::make_shared<Channel>();
    const NamedChannels tracks{{"Lead", channelPlaying(aiff)},
                               {"lead", std::make_shared<Channel>()},
                               {"lead", channelPlaying(wav)},
                               {"Pads", std::make_shared<Channel>()},
                               {"Voice", channelPlaying(wav)}};
    tracks[3].second->plugins.push_back(samplerPlugin(pads));
    // Set to something other than 1 so that the check on the written channel can tell a new
    // channel from a copy of this one.
    tracks[3].second->volume = 0.5;
    const SamplerFiles files = staging.write(tracks, {"Lead", "lead", "Pads"}, false);

    // Lead, the second lead and Pads are written. Voice has a sampler too but is not in the
    // instruments set, so it does not count.
    EXPECT_EQ(files.count, 3);
    EXPECT_EQ(files.exsFiles,
              (std::vector<std::string>{"Sampler Instruments/Song - Lead.exs", "Samples/Song - Lead/Kick.wav",
                                        "Sampler Instruments/Song - lead 2.exs", "Samples/Song - lead 2/Kick 2.wav",
                                        "Sampler Instruments/Song - Pads.exs", "Samples/Song - Pads/kick 3.wav",
                                        "Samples/Song - Pads/Kick 2 2.wav"}))
        << "a number that another sample already has is passed over";
    EXPECT_TRUE(files.quickFiles.empty());
    for (const std::string& path : files.exsFiles) EXPECT_TRUE(isRegularFile(staging.media(path))) << path;
    EXPECT_EQ(readFile(staging.media("Samples/Song - lead 2/Kick 2.wav")), readFile(wav)) << "a WAV is copied as it is";
    // The converted file has 24 bits although the AIFF had 16, and keeps its length: 4410 frames
    // are 0.1 seconds at 44100 Hz.
    const Exs::WavInfo converted = Exs::wavInfo(readFile(staging.media("Samples/Song - Lead/Kick.wav")));
    EXPECT_EQ(converted.bits, 24);
    EXPECT_EQ(converted.frames, 4410);

    // The order of the sample entries matters: the sampler's own file comes first and its zones
    // follow, which is how the reading below tells the main sample from the zone.
    const Exs::Instrument pad = Exs::read(readFile(staging.media("Sampler Instruments/Song - Pads.exs")));
    ASSERT_EQ(pad.samples.size(), 2u);
    EXPECT_EQ(pad.samples[0].file, "kick 3.wav");
    EXPECT_EQ(pad.samples[1].file, "Kick 2 2.wav");
    // The instrument names its sample by file name alone, without a folder, so a reader has to
    // look for the file in the package. That is why sample names must be unique over the whole
    // package.
    EXPECT_EQ(pad.samples[0].folder, "");

    ASSERT_EQ(files.tracks.size(), tracks.size());
    EXPECT_EQ(files.tracks[1].second, tracks[1].second) << "a track without a sampler keeps its channel";
    // A track whose sampler was written gets a new channel at volume 1 that holds just the Logic
    // plugin. The input's 0.5 is not carried over.
    const Channel& pads2 = *files.tracks[3].second;
    EXPECT_NE(&pads2, tracks[3].second.get());
    EXPECT_EQ(pads2.volume, 1);
    ASSERT_EQ(pads2.plugins.size(), 1u);
    const Plugin& logic = *pads2.plugins[0];
    EXPECT_EQ(std::tie(logic.name, logic.pluginID, logic.presetName, logic.stateExt),
              std::tuple("Sampler", "logic.Sampler", "Song - Pads.exs", ".pst"));
    // The plugin no longer carries the generic sampler; what it plays is now in its state and in
    // the .exs file.
    EXPECT_FALSE(logic.sampler);
    // The stage has the same Media layout as a package, so the reader can resolve samples against
    // it before anything is moved.
    const LogicRead::SamplerRead back = LogicRead::samplerOf(staging.scratch / "stage", logic.state.value());
    ASSERT_TRUE(back.sampler) << back.note;
    EXPECT_EQ(back.sampler->file, staging.media("Samples/Song - Pads/kick 3.wav"));
    ASSERT_EQ(back.sampler->zones.size(), 1u);
    EXPECT_EQ(back.sampler->zones[0]->file, staging.media("Samples/Song - Pads/Kick 2 2.wav"));
    EXPECT_EQ(back.sampler->zones[0]->keyLo, 61);

    // The refused sampler is taken off its track and reported twice: as a warning that names the
    // track, and as a loss whose text leaves the track out because it is passed separately.
    EXPECT_TRUE(files.tracks[4].second->plugins.empty());
    EXPECT_THAT(staging.warnings,
                ElementsAre("sampler on 'Voice' not written: Logic plays instruments on instrument tracks only"));
    ASSERT_EQ(staging.lost.size(), 1u);
    EXPECT_EQ(staging.lost[0].problem, "not written: Logic plays instruments on instrument tracks only");
}

// A sample's name is cut to 50 characters; a cut that ends in a space drops it, so the name stays as it is when the
// project is read and written again.
TEST(LogicSamplers, SampleNamesCutAfterASpaceDropIt) {
    Staging staging;
    // With 49 letters, the 50th character of "aaa… tail" is the space. The cut therefore keeps 49
    // letters and a space, and the space goes, leaving exactly this stem.
    const std::string stem = std::string(49, 'a');
    const Path wav = writeSineWav(staging.scratch / ("in/" + stem + " tail.wav"));
    const SamplerFiles files = staging.write({{"Lead", channelPlaying(wav)}}, {"Lead"}, false);
    EXPECT_THAT(files.exsFiles, Contains("Samples/Song - Lead/" + stem + ".wav"));
}

// Of three samplers just Bell fits the Quick Sampler, with one sample over the full key range.
// Keys has several samples and Bass a narrow range, so both fall back to an .exs instrument even
// though quick is asked for.
TEST(LogicSamplers, QuickSamplerPlaysOneSampleOverEveryKey) {
    Staging staging;
    const Path wav = writeSineWav(staging.scratch / "in/Bell.wav");
    auto zoned = std::make_shared<Sampler>(wav);
    // The three zones and the sampler's own sample make the "4 samples" of the warning, although
    // all of them are the same file.
    for (int i = 0; i < 3; ++i) zoned->zones.push_back(std::make_shared<SampleZone>(wav));
    auto narrow = std::make_shared<Sampler>(wav);
    narrow->keyLo = 36;
    narrow->keyHi = 48;
    auto zonedChannel = std::make_shared<Channel>(), narrowChannel = std::make_shared<Channel>();
    zonedChannel->plugins.push_back(samplerPlugin(zoned));
    narrowChannel->plugins.push_back(samplerPlugin(narrow));
    const SamplerFiles files =
        staging.write({{"Bell", channelPlaying(wav)}, {"Keys", zonedChannel}, {"Bass", narrowChannel}},
                      {"Bell", "Keys", "Bass"}, true, "Caf\u00e9.logicx");

    // Samples of the Quick Sampler go into one common folder, not into a folder for each
    // instrument.
    EXPECT_EQ(files.quickFiles, std::vector<std::string>{"Samples/Quick Sampler/Bell.wav"});
    EXPECT_EQ(files.exsFiles.front(), "Sampler Instruments/Cafe - Keys.exs") << "only ASCII in instrument names";
    EXPECT_EQ(std::ranges::count_if(files.exsFiles, [](const auto& path) { return path.ends_with(".exs"); }), 2);
    // The list must match exactly, so this also checks that Bass, moved to the .exs sampler for
    // its key range, gives no warning at this stage.
    EXPECT_THAT(staging.warnings, ElementsAre("sampler on 'Keys' with 4 samples written as Logic's Sampler (.exs): the "
                                              "Quick Sampler plays one sample over every key"));
    const Plugin& quick = *files.tracks[0].second->plugins.at(0);
    // The Quick Sampler has no instrument file, so its preset name stays empty where the other
    // sampler's holds the .exs name.
    EXPECT_EQ(std::tie(quick.name, quick.pluginID, quick.presetName),
              std::tuple("Quick Sampler", "logic.QuickSampler", ""));
    const QuickSampler::Read back = QuickSampler::samplerOf(staging.scratch / "stage", quick.state.value());
    ASSERT_TRUE(back.sampler) << back.note;
    EXPECT_EQ(fileName(back.sampler->file), "Bell.wav");
    EXPECT_EQ(files.tracks[2].second->plugins.at(0)->pluginID, "logic.Sampler");
    // The one sound is stored once: the four zones and the other instrument name the Quick Sampler's file.
    EXPECT_EQ(listFolder(staging.media("Samples")), std::vector<Path>{staging.media("Samples/Quick Sampler")});
    EXPECT_THAT(listFolder(staging.media("Samples/Quick Sampler")), SizeIs(1));
    // No sample path appears here, because Bell.wav is already listed in quickFiles and a file
    // must not be listed twice.
    EXPECT_EQ(files.exsFiles,
              (std::vector<std::string>{"Sampler Instruments/Cafe - Keys.exs", "Sampler Instruments/Cafe - Bass.exs"}));
    const Exs::Instrument keys = Exs::read(readFile(staging.media("Sampler Instruments/Cafe - Keys.exs")));
    // Sharing the file does not merge the entries: each of the four keeps its own record, and all
    // four name the same file.
    ASSERT_EQ(keys.samples.size(), 4u);
    for (const Exs::SampleRef& sample : keys.samples) EXPECT_EQ(sample.file, "Bell.wav");
    // The reader has to find the sample in the Quick Sampler's folder, although this plugin is the
    // other sampler and has no sample folder of its own.
    const LogicRead::SamplerRead keysBack =
        LogicRead::samplerOf(staging.scratch / "stage", files.tracks[1].second->plugins.at(0)->state.value());
    ASSERT_TRUE(keysBack.sampler) << keysBack.note;
    EXPECT_EQ(keysBack.sampler->file, staging.media("Samples/Quick Sampler/Bell.wav"));
}

// A sampler is written whole or not at all. The good sample comes first, so something has been
// stored by the time the bad one fails, and that has to be undone without harming the next track.
TEST(LogicSamplers, SampleThatIsNotAWaveFileLeavesItsSamplerOut) {
    Staging staging;
    const Path good = writeSineWav(staging.scratch / "in/Good.wav");
    // The extension says WAV but the content does not, so the failure has to come from looking
    // into the file.
    const Path bad = staging.scratch.write("in/Bad.wav", "not audio at all");
    auto both = std::make_shared<Sampler>(good);
    both->zones.push_back(std::make_shared<SampleZone>(bad));
    auto channel = std::make_shared<Channel>();
    channel->plugins.push_back(samplerPlugin(both));
    const SamplerFiles files =
        staging.write({{"Lead", channel}, {"Keys", channelPlaying(good)}}, {"Lead", "Keys"}, false);
    EXPECT_EQ(files.count, 1);
    EXPECT_THAT(staging.warnings, ElementsAre("sampler on 'Lead' not written: not a WAVE file"));
    ASSERT_EQ(staging.lost.size(), 1u);
    EXPECT_EQ(staging.lost[0].problem, "not written: not a WAVE file");
    EXPECT_FALSE(pathExists(staging.media("Samples/Song - Lead"))) << "what it wrote is removed";
    EXPECT_TRUE(files.tracks[0].second->plugins.empty());
    // The name "Good" stays taken after the failed sampler is removed, hence the number. Keys
    // plays the same sound, so it must store a file again and not point at the one that was
    // deleted.
    EXPECT_TRUE(isRegularFile(staging.media("Samples/Song - Keys/Good 2.wav")));
}

TEST(LogicWriterSamplers, StagedFilesGoIntoThePackageAndItsMetaData) {
    const Scratch scratch;
    const Path wav = writeSineWav(scratch / "in/Bell.wav");
    Project song;
    auto track = std::make_shared<Track>("Bell", TrackKind::instrument);
    track->channel = channelPlaying(wav);
    // The sampler holds whole decibels. Of 2.3 dB it takes 2, and the remaining 0.3 dB goes to the
    // track's fader as a factor of about 1.035.
    track->channel->plugins[0]->sampler->volume = 2.3;
    track->midiClips.push_back(std::make_shared<MidiClip>(0, 4, ""));
    song.tracks.push_back(track);
    // Each row gives the writer's choice, the metadata key that has to list the file, and the
    // file's path relative to Media.
    for (const auto& [sampler, key, file] :
         {std::tuple("quick", "QuicksamplerFiles", "Samples/Quick Sampler/Bell.wav"),
          std::tuple("exs", "SamplerInstrumentsFiles", "Sampler Instruments/Song - Bell.exs")}) {
        // Both packages are called Song.logicx because the .exs name is derived from it; the
        // folder keeps the two apart.
        const Path output = scratch / sampler / "Song.logicx";
        const Counts counts = LogicWriter::write(song, output, scratch.path(), {.sampler = sampler});
        EXPECT_EQ(counts.at("samplers"), 1);
        EXPECT_TRUE(isRegularFile(output / "Media" / file)) << sampler;
        const auto meta = PropertyList::parse(readFile(output / "Alternatives/000/MetaData.plist")).value();
        ASSERT_TRUE(meta[key].isArray()) << sampler;
        EXPECT_EQ(meta[key].elements().at(0).text().value_or(""), file);
        const Project back = LogicReader::read(output);
        EXPECT_NEAR(back.tracks.at(0)->channel->volume, std::pow(10, 0.3 / 20), 1e-3)
            << "the fader plays what the sampler's whole decibels leave";
        const auto& plugins = back.tracks[0]->channel->plugins;
        EXPECT_TRUE(plugins.size() == 1 && plugins[0]->sampler) << "the sampler plays on its track: " << sampler;
    }
    // The fader is raised for the time of the write and then put back. If it stayed raised, the
    // second pass of the loop would start from the wrong level.
    EXPECT_EQ(track->channel->volume, 1);
    // A sampler that was written must not also be reported as lost.
    EXPECT_THAT(song.lost, Each(Not(HasSubstr("sampler"))));
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"exs", "in", "quick"})) << "no staging is left behind";
}

// A tracker's sample that several channels play is one sound in the package, whichever of Logic's samplers plays
// it: stored once, listed once, and found by every instrument that names it, also after a sampler that fails.
TEST(LogicWriterSamplers, SamplersThatPlayOneSoundStoreItOnce) {
    const Scratch scratch;
    const Path snare = writeSineWav(scratch / "in/Snare.wav");
    // Same content as the first snare at another path, so the two can be recognised as one sound
    // just by what they contain.
    const Path copy = writeSineWav(scratch / "in/copy/Snare.wav");
    const Path hat = writeSineWav(scratch / "in/Hat.wav", 0.1, 880);
    const Path bad = scratch.write("in/Bad.wav", "not audio at all");
    // Makes a sampler from its main sample and any number of further samples, in the order given;
    // the comparison after reading relies on that order.
    const auto zoned = [](const Path& main, const std::vector<Path>& zones) {
        auto sampler = std::make_shared<Sampler>(main);
        for (const Path& zone : zones) sampler->zones.push_back(std::make_shared<SampleZone>(zone));
        return sampler;
    };
    for (const char* choice : {"exs", "quick"}) {
        Project song;
        // The order is what makes this hard. Channel 4 fails on its bad zone after hat was already
        // stored for Channel 2, so its cleanup must leave hat in place, and Channel 5 then has to
        // find both sounds. With "quick", Channels 1 and 3 use the Quick Sampler while the others
        // need an .exs, so files are shared across both kinds.
        const std::vector<std::pair<std::string, SamplerPtr>> plays{{"Channel 1", zoned(snare, {})},
                                                                    {"Channel 2", zoned(hat, {snare})},
                                                                    {"Channel 3", zoned(copy, {})},
                                                                    {"Channel 4", zoned(hat, {bad})},
                                                                    {"Channel 5", zoned(copy, {hat, copy})}};
        for (const auto& [name, sampler] : plays) {
            auto track = std::make_shared<Track>(name, TrackKind::instrument);
            track->channel = std::make_shared<Channel>();
            track->channel->plugins.push_back(samplerPlugin(sampler));
            track->midiClips.push_back(std::make_shared<MidiClip>(0, 4, ""));
            song.tracks.push_back(track);
        }
        const Path output = scratch / choice / "Song.logicx";
        LogicWriter::write(song, output, scratch.path(), {.sampler = choice});

        std::vector<Path> stored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(output / "Media/Samples"))
            if (entry.is_regular_file()) stored.push_back(entry.path());
        // The two are snare and hat: the copy counts as snare, and the bad file must leave nothing
        // behind.
        EXPECT_THAT(stored, SizeIs(2)) << choice << ": one file for each sound";
        const auto meta = PropertyList::parse(readFile(output / "Alternatives/000/MetaData.plist")).value();
        std::vector<std::string> listed;
        // Both lists are joined because a sample shared by the two samplers may stand in either
        // one, but must not stand in both. The .exs files are skipped, as they are not samples.
        for (const char* key : {"SamplerInstrumentsFiles", "QuicksamplerFiles"}) {
            for (const auto& entry : meta[key].elements())
                if (!entry.text().value_or("").ends_with(".exs")) listed.push_back(entry.text().value_or(""));
        }
        std::vector<std::string> expected;
        for (const Path& file : stored) expected.push_back(std::filesystem::relative(file, output / "Media").string());
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::ranges::sort(listed), std::ranges::sort(expected);
        EXPECT_EQ(listed, expected) << choice << ": each stored file listed once";

        const Project back = LogicReader::read(output);
        ASSERT_EQ(back.tracks.size(), plays.size()) << choice;
        for (size_t i = 0; i < plays.size(); ++i) {
            const auto& plugins = back.tracks[i]->channel->plugins;
            // Index 3 is Channel 4, the one with the unreadable zone. Its track is kept, so the
            // indexes of the tracks after it still match.
            if (i == 3) {
                EXPECT_TRUE(plugins.empty()) << choice << ": the sampler whose sample fails is left out";
                continue;
            }
            ASSERT_TRUE(plugins.size() == 1 && plugins[0]->sampler) << choice << " " << plays[i].first;
            const Sampler& read = *plugins[0]->sampler;
            const Sampler& wrote = *plays[i].second;
            // Contents are compared, not paths: a channel that was given the copy may read back
            // the file stored for the first snare.
            EXPECT_EQ(readFile(read.file), readFile(wrote.file)) << choice << " " << plays[i].first;
            ASSERT_EQ(read.zones.size(), wrote.zones.size()) << choice << " " << plays[i].first;
            for (size_t z = 0; z < read.zones.size(); ++z)
                EXPECT_EQ(readFile(read.zones[z]->file), readFile(wrote.zones[z]->file)) << choice << " " << z;
        }
    }
}

// What a one-sample sampler plays by survives a write and a read, whichever of Logic's samplers takes it.
TEST(LogicWriterSamplers, RangesBendAndLoopReadBack) {
    const Scratch scratch;
    const Path wav = writeSineWav(scratch / "in/Bell.wav");
    const auto narrow = [](Sampler& s) { s.keyLo = 36, s.keyHi = 48, s.velLo = 20, s.velHi = 100; };
    const auto bend = [](Sampler& s) { s.bendRange = 7; };
    // Not gated and looped at once: a one-shot with a loop, which makes the Quick Sampler hand
    // over to the .exs sampler.
    const auto oneShotLoop = [](Sampler& s) { s.gated = false, s.loop = true, s.loopStart = 0.25; };
    const std::vector<std::pair<std::string, std::function<void(Sampler&)>>> cases{
        {"Narrow", narrow}, {"Bend", bend}, {"Loop", oneShotLoop}};
    for (const char* choice : {"exs", "quick"}) {
        Project song;
        for (const auto& [name, change] : cases) {
            auto track = std::make_shared<Track>(name, TrackKind::instrument);
            track->channel = channelPlaying(wav);
            change(*track->channel->plugins[0]->sampler);
            track->midiClips.push_back(std::make_shared<MidiClip>(0, 4, ""));
            song.tracks.push_back(track);
        }
        const Path output = scratch / choice / "Song.logicx";
        LogicWriter::write(song, output, scratch.path(), {.sampler = choice});
        const Project back = LogicReader::read(output);
        ASSERT_EQ(back.tracks.size(), cases.size()) << choice;
        for (size_t i = 0; i < cases.size(); ++i) {
            const auto& plugins = back.tracks[i]->channel->plugins;
            ASSERT_TRUE(plugins.size() == 1 && plugins[0]->sampler) << choice << " " << cases[i].first;
            Sampler expected(wav);
            cases[i].second(expected);
            const Sampler& read = *plugins[0]->sampler;
            EXPECT_EQ(std::tie(read.keyLo, read.keyHi, read.velLo, read.velHi),
                      std::tie(expected.keyLo, expected.keyHi, expected.velLo, expected.velHi))
                << choice << " " << cases[i].first;
            // An unset bend range counts as 2 on both sides, so a reader may return either nothing
            // or an explicit 2.
            EXPECT_EQ(read.bendRange.value_or(2), expected.bendRange.value_or(2)) << choice << " " << cases[i].first;
            EXPECT_EQ(std::tie(read.gated, read.loop), std::tie(expected.gated, expected.loop))
                << choice << " " << cases[i].first;
            EXPECT_NEAR(read.loopStart, expected.loopStart, 1e-3) << choice << " " << cases[i].first;
        }
        // The warning is about falling back from the Quick Sampler, so it is looked for just when
        // that one was chosen.
        if (std::string_view(choice) == "quick") {
            EXPECT_THAT(song.warnings, Contains("one-shot sampler with a loop on 'Loop' written as Logic's Sampler "
                                                "(.exs): the Quick Sampler loops in its Classic mode only"));
        }
    }
}

// An instrument track and an audio track share one name, and just the audio one may be refused.
// The writer has to keep them apart without the means showing: no warning may contain the control
// character 0x7F.
TEST(LogicWriterSamplers, WarningsNameTracksByTheirOwnNames) {
    const Scratch scratch;
    const Path sample = writeSineWav(scratch / "in/Lead.wav");
    Project song;
    for (const TrackKind kind : {TrackKind::instrument, TrackKind::audio}) {
        auto track = std::make_shared<Track>("Lead", kind);
        track->channel = channelPlaying(sample);
        song.tracks.push_back(track);
    }
    LogicWriter::write(song, scratch / "Song.logicx", scratch.path());
    EXPECT_THAT(song.warnings,
                Contains("sampler on 'Lead' not written: Logic plays instruments on instrument tracks only"));
    for (const std::string& warning : song.warnings) EXPECT_FALSE(containsText(warning, "\x7f")) << warning;
}

// The sampler's volume and what its track's fader gains: dB to the fader's linear factor.
TEST(LogicSamplerLevels, WhatTheSamplerCannotHoldMovesOntoTheFader) {
    const std::tuple<double, double, bool> cases[] = {
        {2.3, std::pow(10, 0.3 / 20), false},    {10, 1, false},  {110, std::pow(10, 8.0 / 20), true}, {-100, 1, false},
        {-96.3, std::pow(10, -0.3 / 20), false}, {NAN, 1, false}, {108, std::pow(10, 6.0 / 20), false}};
    for (const auto& [volume, factor, todo] : cases) {
        Project song;
        auto track = std::make_shared<Track>("Lead", TrackKind::instrument);
        track->channel = channelPlaying("/a.wav");
        track->channel->plugins[0]->sampler->volume = volume;
        // Volume automation sets the fader while the song plays, so its points and its default
        // need the same factor as the channel's volume; otherwise the correction would vanish on
        // automated tracks.
        auto lane =
            std::make_shared<Automation>(AutoTarget{AutoKind::volume}, std::vector<AutoPoint>{{0, 0.5}, {4, 1}}, 0.5);
        track->channel->automation.push_back(lane);
        song.tracks.push_back(track);
        // The call changes the project at once and returns the function that takes the change
        // back, so the checks up to undo() see the adjusted levels.
        const std::function<void()> undo = samplerFaderRest(song);
        EXPECT_NEAR(track->channel->volume, factor, 1e-12) << volume;
        // The second point starts at 1, so after scaling it equals the factor itself; the default
        // starts at 0.5 and becomes half of it.
        EXPECT_NEAR(lane->points[1].value, factor, 1e-12) << volume;
        EXPECT_NEAR(lane->defaultValue.value(), 0.5 * factor, 1e-12) << volume;
        ASSERT_EQ(song.todo.size(), todo ? 1u : 0u) << volume;
        if (todo) {
            EXPECT_THAT(song.todo[0]->problem, HasSubstr("+6 dB: 2.0 dB of it is not played"));
        }
        undo();
        // Compared exactly, without a tolerance: the old values must be put back as they were,
        // since dividing by the factor could leave a rounding error.
        EXPECT_EQ(track->channel->volume, 1) << volume;
        EXPECT_EQ(lane->points, (std::vector<AutoPoint>{{0, 0.5}, {4, 1}})) << volume;
        EXPECT_EQ(lane->defaultValue, 0.5) << volume;
    }
}

// One fader cannot make up different amounts for two samplers, so it is left alone and the excess
// is reported. The samplers exceed 102 dB by 8 and by 2, and the single entry names the larger
// amount.
TEST(LogicSamplerLevels, SeveralSamplersOnATrackOnlyReport) {
    Project song;
    auto track = std::make_shared<Track>("Kit", TrackKind::instrument);
    track->channel = channelPlaying("/a.wav");
    track->channel->plugins.push_back(samplerPlugin(std::make_shared<Sampler>("/b.wav")));
    track->channel->plugins[0]->sampler->volume = 110;
    track->channel->plugins[1]->sampler->volume = 104;
    song.tracks.push_back(track);
    // The returned function is called straight away: it must be callable also when no fader was
    // moved.
    samplerFaderRest(song)();
    EXPECT_EQ(track->channel->volume, 1);
    ASSERT_EQ(song.todo.size(), 1u);
    EXPECT_EQ(song.todo[0]->problem,
              "2 samplers on this track; Logic's sampler volume stops at +102 dB, so 8.0 dB above it is not played");
}

// The fader has to be restored on the way out of a failed write too, as the caller goes on owning
// the project.
TEST(LogicSamplerLevels, FailedWriteGivesTheLevelsBack) {
    const Scratch scratch;
    Project song;
    auto track = std::make_shared<Track>("Lead", TrackKind::instrument);
    track->channel = channelPlaying(writeSineWav(scratch / "in/a.wav"));
    track->channel->plugins[0]->sampler->volume = 2.3;
    song.tracks.push_back(track);
    // A meter of 4/6 makes the write throw. The 2.3 dB above gives the fader something to be
    // restored from.
    song.meter = {{0, 4, 6}};
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "a.logicx", scratch.path()); }),
              "denominator 6 not power of two");
    EXPECT_EQ(track->channel->volume, 1);
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

using namespace Logic;

// A 24-bit tone of `frames` frames; an odd count gives data of odd length.
Path toneFile(const Path& path, int64_t frames, int channels = 1, int rate = 44100) {
    Bytes pcm;
    for (int64_t i = 0; i < frames * channels; ++i) {
        const auto sample = static_cast<int32_t>((i % 100) * 80000 - 4000000);
        // Low byte first, as WAV stores it. The mask keeps the two's complement bits of negative
        // values: -4000000 becomes the bytes 00 F7 C2.
        for (int byte = 0; byte < 3; ++byte) pcm.push_back(static_cast<uint8_t>(sample >> (8 * byte) & 0xFF));
    }
    createFolders(path.parent_path());
    writeNewFile(path, wavFile({rate, channels, 24}, pcm));
    return path;
}

// The file as the renderer writes a clip that plays it whole: its samples, then their overview, found over the whole
// file at once.
Bytes withOverview(const Bytes& wav) {
    const WavSamples samples = wavSamples(wav).value();
    LogicAudio::Overview overview(samples.format.channels, samples.format.bits);
    overview.add(ByteView(wav).subspan(samples.offset, samples.bytes));
    Bytes expected = wav;
    // RIFF chunks start at even offsets, so data of odd length needs a filler byte before the next
    // chunk. 1001 mono frames of 3 bytes are 3003 bytes and run into this.
    if (expected.size() % 2 == 1) expected.push_back(0);
    append(expected, overview.chunk(samples.format.rate));
    // The RIFF size leaves out the first 8 bytes of the file, its tag and the size field itself.
    // It is stored last because the filler and the overview have changed the length.
    store(expected, riffSize, static_cast<uint32_t>(expected.size() - 8));
    return expected;
}

// Counts this process's open descriptors through Linux's /proc. The iterator holds one itself
// while it counts, so the number is useful for comparing two calls, where that extra one cancels
// out.
int64_t openFiles() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

TEST(LogicClipAudio, StreamsEachClipWithItsOverviewAndClosesASourceAfterItsLastClip) {
    const Scratch scratch;
    const Path mono = toneFile(scratch / "mono.wav", 1001), stereo = toneFile(scratch / "stereo.wav", 70000, 2);
    const int64_t before = openFiles();
    // The renderer is told every use beforehand, in order. That is how it can know that mono is
    // needed again after stereo, and that stereo can be closed after a single clip.
    LogicAudio::ClipRenderer renderer(44100, {mono, stereo, mono});
    // The asked range, 0 to 10, goes past the end of the source, and the clip stops at the 1001
    // frames there are.
    EXPECT_EQ(renderer.render({mono, 0, 10}, scratch / "a.wav").frames, 1001);
    const int64_t open = openFiles();
    EXPECT_GT(open, before) << "the source stays open for its next clip";
    EXPECT_FALSE(renderer.render({stereo, 0, 10}, scratch / "b.wav").stretched);
    // Stereo was opened and closed within its one render, so the number is the same as before it,
    // with mono still open.
    EXPECT_EQ(openFiles(), open);
    EXPECT_FALSE(renderer.render({mono, 0, 10}, scratch / "c.wav").stretched);
    EXPECT_EQ(openFiles(), before) << "each source is closed after its last clip";
    for (const auto& [source, written] : {std::pair{mono, "a.wav"}, {stereo, "b.wav"}, {mono, "c.wav"}})
        EXPECT_EQ(readFile(scratch / written), withOverview(readFile(source))) << written;
}

// Going through all 100 sources and then through them again puts 99 others between the two uses of
// each one. Keeping every source open until its last clip would hold all 100 at the end of the
// first round.
TEST(LogicClipAudio, KeepsFewSourcesOpenAtOnce) {
    const Scratch scratch;
    std::vector<Path> sources;
    for (int i = 0; i < 100; ++i) sources.push_back(toneFile(scratch / fmt::format("in/{}.wav", i), 10 + i));
    std::vector<Path> uses = sources;
    uses.insert(uses.end(), sources.begin(), sources.end());
    const int64_t before = openFiles();
    LogicAudio::ClipRenderer renderer(44100, uses);
    int64_t most = 0;
    for (size_t i = 0; i < uses.size(); ++i) {
        // The length identifies the source: clip 105 plays source 5 and must give 15 frames, also
        // if that source had to be closed and opened again in between.
        EXPECT_EQ(renderer.render({uses[i], 0, 10}, scratch / fmt::format("{}.wav", i)).frames, 10 + int64_t(i % 100));
        // Measured after each clip, since the peak lies in the middle of the run and the count is
        // back at its start by the end.
        most = std::max(most, openFiles() - before);
    }
    EXPECT_LE(most, 2 * 64);
    EXPECT_EQ(openFiles(), before);
}

// A clip of two beats at 120 BPM that plays `span` seconds of its source.
TEST(LogicClipAudio, StretchesTempoFollowingClipsUnlessTurnedOff) {
    const Scratch scratch;
    const Path tone = writeSineWav(scratch / "in/tone.wav", 2, 440);
    struct Case {
        double span;
        bool follows;
        std::optional<std::string> noStretch;
        int64_t stretched, frames;
        std::string warning;
    };
    const Case cases[] = {
        {1.5, true, std::nullopt, 1, 44100, "1 tempo-following audio clip time-stretched to fit the project tempo"},
        {1.005, true, std::nullopt, 0, 44321, ""},
        {1.5, false, std::nullopt, 0, 66150,
         "1 audio clip needs time-stretch, not applied yet: it plays at original speed"},
        {1.5, true, "", 0, 66150, "1 audio clip needs time-stretch, not applied yet: it plays at original speed"},
        {0.02, true, std::nullopt, 0, 882,
         "1 audio clip needs time-stretch, not applied yet: it plays at original speed"},  // beyond the stretcher
    };
    int run = 0;
    for (const Case& each : cases) {
        // Lives for one pass of the loop, so the setting of one case does not reach the next.
        const ScopedVariable noStretch("TRELL_LOGIC_NO_STRETCH", each.noStretch);
        Project song;
        auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
        auto clip = std::make_shared<AudioClip>(0, 2, tone);
        clip->srcEnd = each.span;
        clip->followsTempo = each.follows;
        voice->audioClips.push_back(clip);
        song.tracks.push_back(voice);
        const Path output = scratch / fmt::format("{}.logicx", run++);
        const Counts counts = LogicWriter::write(song, output, scratch.path());
        // The count must be present also when it is 0, because at() throws for a missing key.
        EXPECT_EQ(counts.at("stretched_clips"), each.stretched) << each.span;
        // What the region plays: a stretched file whole, else its part of the source.
        const Project read = LogicReader::read(output);
        const AudioClip& back = *read.tracks.at(0)->audioClips.at(0);
        // The region's length is turned from seconds into frames; one frame of tolerance covers
        // spans such as 1.005 seconds, which is 44320.5 frames.
        EXPECT_NEAR((back.srcEnd.value_or(0) - back.srcStart) * 44100, double(each.frames), 1) << each.span;
        const auto said = std::ranges::count_if(
            song.warnings, [](const std::string& warning) { return containsText(warning, "time-stretch"); });
        // "time-stretch" is also part of "time-stretched", so both messages are counted here.
        // Exactly one may appear, which rules out a clip reported as stretched and as not
        // stretched at once.
        EXPECT_EQ(said, each.warning.empty() ? 0 : 1) << each.span;
        if (!each.warning.empty()) {
            EXPECT_THAT(song.warnings, Contains(each.warning));
        }
    }
}

}  // namespace
}  // namespace trell
