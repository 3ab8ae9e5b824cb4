// Songs made to do harm: whatever they name, every writer keeps to the song's own audio.

#include "base/Collections.h"
#include "base/Text.h"
#include "passes/RexPreparation.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace std::string_view_literals;

// The marker that the test looks for in the output. It has to be the whole content of the text
// file, so that any copy of that file carries it.
constexpr std::string_view secret = "password=hunter2";

// A clip, a sampler and a sampler zone that each name a file that looks like audio and holds a secret.
Project songNaming(const Path& file, const Path& sound) {
    Project song;
    const TrackPtr drums = addTrack(song, "Drums", TrackKind::audio);
    auto clip = std::make_shared<AudioClip>(0, 4, file);
    clip->name = "Kick";
    drums->audioClips.push_back(clip);
    // The loop's path is built from the folder of `file`, so the caller must put a loop.rx2 beside
    // the file it passes in.
    auto loop = std::make_shared<AudioClip>(4, 4, file.parent_path() / "loop.rx2");
    loop->name = "Loop";
    drums->audioClips.push_back(loop);
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{0, 1, 60}});
    auto plugin = std::make_shared<Plugin>("Sampler");
    plugin->role = PluginRole::instrument;
    plugin->sampler = std::make_shared<Sampler>(file);
    keys->channel->plugins.push_back(plugin);
    const TrackPtr zoned = addTrack(song, "Zoned");
    addMidiClip(*zoned, 0, 4, {{0, 1, 60}});
    auto multi = std::make_shared<Plugin>("Multi");
    multi->role = PluginRole::instrument;
    // The sampler itself gets the real sound and only its zone names `file`, so a writer that
    // checks the sampler's own file but not its zones is caught.
    multi->sampler = std::make_shared<Sampler>(sound);
    multi->sampler->zones.push_back(std::make_shared<SampleZone>(file));
    zoned->channel->plugins.push_back(multi);
    return song;
}

TEST(HostileSong, NoWriterCopiesAFileThatIsNotAudio) {
    const Scratch elsewhere;
    const Path secretFile = elsewhere.write("secrets.txt", secret);
    const Path sound = writeSineWav(elsewhere / "sound.wav");
    // Both links have audio extensions but lead to the text file. A check of the name alone would
    // accept them, and following the link reads the marker.
    std::filesystem::create_symlink(secretFile, elsewhere / "kick.wav");
    std::filesystem::create_symlink(secretFile, elsewhere / "loop.rx2");
    elsewhere.write("Vocal take.m4a", "ftypM4A but nothing after it");
    const std::pair<const char*, DAWFormat> targets[] = {{"out.als", DAWFormat::ableton},
                                                         {"out.dawproject", DAWFormat::dawproject},
                                                         {"out.logicx", DAWFormat::logic},
                                                         {"out.reason", DAWFormat::reason},
                                                         {"out.mid", DAWFormat::midi}};
    for (const auto& [name, format] : targets) {
        // A new folder for each target, so that the search below sees only what this target wrote.
        const Scratch folder;
        const WorkFolder work;
        // The song is built anew each time because the writers record what they leave out in the
        // song itself, and one target's messages must not satisfy the checks of the next.
        Project song = songNaming(elsewhere / "kick.wav", sound);
        // Loops are copied beside the output before the writer runs.
        const std::string error = errorOf([&] {
            Rex2::prepare(song, writerHolds(format), folder / name);
            formatRow(format).write({song, folder / name, work.path(), ConversionOptions{}});
        });
        // A writer may refuse the whole song, as long as its error names the file at fault. If it
        // goes through, the search below still has to find no marker.
        if (error != "no error") {
            EXPECT_THAT(error, HasSubstr("kick.wav")) << name;
        }
        // Runs after a refusal too, so files left behind by a writer that stopped halfway are
        // searched as well.
        for (const Path& file : filesBelow(folder.path())) {
            EXPECT_THAT(std::string(asText(readFile(file))), Not(HasSubstr(secret))) << name << ": " << file;
        }
        if (format == DAWFormat::ableton) {
            EXPECT_THAT(song.lost, Contains("audio clip 'Kick' left out: cannot read audio kick.wav"));
            EXPECT_THAT(song.warnings,
                        Contains(HasSubstr("could not be placed in the set (cannot read audio kick.wav)")));
        }
    }
    // A file that Live cannot take as it stands, and that no decoder reads, is left out the same way.
    const Scratch folder;
    Project song;
    addTrack(song, "Voice", TrackKind::audio)
        ->audioClips.push_back(std::make_shared<AudioClip>(0, 4, elsewhere / "Vocal take.m4a"));
    const WorkFolder work;
    formatRow(DAWFormat::ableton).write({song, folder / "Voice.als", work.path(), ConversionOptions{}});
    // The quotes are empty because this clip was never given a name, so only the file name tells
    // the user which clip is meant.
    EXPECT_THAT(song.lost, Contains("audio clip '' left out: cannot read audio Vocal take.m4a"));
}

// A song whose sampler plays a damaged AIFF, one of whose clips cannot be decoded, and one of whose clips names a file
// that is no audio at all, beside a clip and a sampler that play. The files are made once in `media`.
Project songWithDamagedFiles(const Path& media) {
    const Path good = media / "good.wav", damaged = media / "bad.aif";
    // good.wav stands for all four files: if it is there, the others were written in the same
    // earlier call. The test calls this once for each target with the same folder, and only the
    // first call writes.
    if (!std::filesystem::exists(good)) {
        writeSineWav(good);
        // The sv suffix keeps the zero bytes, where a plain C string would end at the first one.
        // The literal is split before AIFF because A is a hex digit and would be read as part of
        // \x40. The COMM chunk announces 18 bytes, but only 12 follow.
        writeNewFile(damaged, asBytes("FORM\x00\x00\x00\x40"
                                      "AIFFCOMM\x00\x00\x00\x12"
                                      " not a sound"sv));
        // Damaged in the same way: the fmt chunk announces 16 bytes and 7 follow.
        writeNewFile(media / "broken.wav", asBytes("RIFF\x24\x00\x00\x00"
                                                   "WAVEfmt \x10\x00\x00\x00"
                                                   "garbage"sv));
        writeNewFile(media / "passwd", asBytes("root:x:0:0:root:/root:/bin/sh\n"sv));
    }
    Project song;
    const TrackPtr voice = addTrack(song, "Voice", TrackKind::audio);
    const std::string tooLong = std::string(300, 'x') + ".wav";  // no file system holds such a name
    for (const auto& [start, file] :
         {std::pair<double, std::string>{0, "good.wav"}, {4, "broken.wav"}, {8, "passwd"}, {12, tooLong}}) {
        auto clip = std::make_shared<AudioClip>(start, 4, media / file);
        // Short names stay whole, while the 304 characters of the long one become twelve x, which
        // is the text the test searches for.
        clip->name = file.substr(0, 12);
        voice->audioClips.push_back(clip);
    }
    // One sampler that plays, one with a damaged file, and one whose file cannot exist. All three
    // plugins are called Sampler, so only the track name tells them apart.
    for (const auto& [name, file] : {std::pair{"Keys", good}, {"Pad", damaged}, {"Lead", media / tooLong}}) {
        const TrackPtr keys = addTrack(song, name);
        addMidiClip(*keys, 0, 4, {{0, 1, 60}});
        addPlugin(*keys->channel, "Sampler", PluginRole::instrument)->sampler = std::make_shared<Sampler>(file);
    }
    return song;
}

TEST(HostileSong, AnUnreadableFileCostsOnlyItsSamplerOrClip) {
    const Scratch media;
    const std::pair<const char*, DAWFormat> targets[] = {{"out.als", DAWFormat::ableton},
                                                         {"out.dawproject", DAWFormat::dawproject},
                                                         {"out.logicx", DAWFormat::logic},
                                                         {"out.reason", DAWFormat::reason}};
    for (const auto& [name, format] : targets) {
        const Scratch folder;
        const WorkFolder work;
        Project song = songWithDamagedFiles(media.path());
        // Stricter than the test above: here no error at all is accepted, since one bad file must
        // not cost the whole song.
        EXPECT_EQ(errorOf([&] {
                      formatRow(format).write({song, folder / name, work.path(), ConversionOptions{}});
                  }),
                  "no error")
            << name;
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
        // Warnings and losses are searched as one text, so a target may report a file in either
        // list.
        const std::string said = join(song.warnings, "\n") + "\n" + join(song.lost, "\n");
        for (const char* file : {"broken.wav", "passwd", "xxxxxxxxxxxx"}) EXPECT_THAT(said, HasSubstr(file)) << name;
        for (const char* sampler : {"Pad", "Lead"}) EXPECT_THAT(said, HasSubstr(sampler)) << name;
        // The sound file is used by a clip and by a sampler, and neither may be reported. This
        // catches a writer that complains about every file.
        EXPECT_THAT(said, Not(HasSubstr("good.wav"))) << name;
    }
}

}  // namespace
}  // namespace trell
