// Long media, converted by a run that may not map them whole.

#include <fmt/core.h>

#include <fstream>

#include "base/ByteWriter.h"
#include "files/ZipWriter.h"
#include "platform/FileSystem.h"
#include "support/ModuleFiles.h"
#include "support/Program.h"
#include "support/Sanitizers.h"
#include "support/Testing.h"

namespace trell {
namespace {

namespace fs = std::filesystem;

// A stereo WAV file at 48 kHz whose samples take no room on the disk.
void writeSparseWav(const Path& path, int bits, int64_t sampleBytes) {
    const int frameBytes = 2 * bits / 8;
    ByteWriter header;
    header.putText("RIFF").put<uint32_t>(36 + sampleBytes).putText("WAVEfmt ").put<uint32_t>(16);
    header.put<uint16_t>(1).put<uint16_t>(2).put<uint32_t>(48000).put<uint32_t>(48000 * frameBytes);
    header.put<uint16_t>(frameBytes).put<uint16_t>(bits).putText("data").put<uint32_t>(sampleBytes);
    const Bytes bytes = header.take();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    fs::resize_file(path, bytes.size() + sampleBytes);
}

constexpr int64_t mebibyte = int64_t{1} << 20;

// A run whose address space holds `kibibytes`.
ProgramResult runTrellWithAddressSpace(int64_t kibibytes, const Path& input, const Path& output) {
    return runProgram({"sh", "-c", fmt::format("ulimit -v {} && exec \"$0\" \"$1\" \"$2\"", kibibytes), trellProgram(),
                       input, output});
}

TEST(LargeMedia, AClipOfASoundLongerThanTheAddressSpaceLeftIsWrittenToLogic) {
    if (sanitized) GTEST_SKIP() << "a sanitized run takes more address space than the cap";
    const Scratch folder;
    writeSparseWav(folder / "long.wav", 8, 100 * mebibyte);
    const std::string project = fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?><Project version="1.0"><Transport><Tempo unit="bpm" value="120"/>)"
        R"(</Transport><Structure><Track contentType="audio" id="t" name="Long"><Channel role="regular" id="c"/>)"
        R"(</Track></Structure><Arrangement><Lanes timeUnit="beats"><Lanes track="t"><Clips>)"
        R"(<Clip time="0" duration="2184"><Audio channels="2" duration="1092" sampleRate="48000">)"
        R"(<File path="{}" external="true"/></Audio></Clip></Clips></Lanes></Lanes></Arrangement></Project>)",
        (folder / "long.wav").string());
    {
        ZipWriter zip(folder / "long.dawproject");
        zip.add("project.xml", asBytes(project), true);
        zip.finish();
    }
    // Roomy for the sound, but not for Logic's 24-bit copy of it (300 MiB).
    const ProgramResult run = runTrellWithAddressSpace(200'000, folder / "long.dawproject", folder / "long.logicx");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("audio_regions=1"));
}

// A bar of a recording of hours: Logic's 24-bit copy of all of it would be too long for a WAV file.
TEST(LargeMedia, ABarOfALongRecordingIsWrittenToLogicAsWhatItPlays) {
    const Scratch folder;
    writeSparseWav(folder / "long.wav", 16, 3072 * mebibyte);
    // The first frame that the clip plays, four seconds in, at a quarter of full scale in both channels.
    std::fstream(folder / "long.wav", std::ios::binary | std::ios::in | std::ios::out).seekp(44 + 4 * 48000 * 4)
        << std::string("\x00\x20\x00\x20", 4);
    const std::string project = fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?><Project version="1.0"><Transport><Tempo unit="bpm" value="120"/>)"
        R"(</Transport><Structure><Track contentType="audio" id="t" name="Long"><Channel role="regular" id="c"/>)"
        R"(</Track></Structure><Arrangement><Lanes timeUnit="beats"><Lanes track="t"><Clips>)"
        R"(<Clip time="4" duration="4" playStart="8"><Audio channels="2" duration="16777" sampleRate="48000">)"
        R"(<File path="{}" external="true"/></Audio></Clip></Clips></Lanes></Lanes></Arrangement></Project>)",
        (folder / "long.wav").string());
    {
        ZipWriter zip(folder / "long.dawproject");
        zip.add("project.xml", asBytes(project), true);
        zip.finish();
    }
    const ProgramResult run = runTrell({folder / "long.dawproject", folder / "long.logicx"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("audio_regions=1"));
    EXPECT_LT(run.seconds, 30);
    std::vector<Path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "long.logicx"))
        if (entry.path().extension() == ".wav") files.push_back(entry.path());
    ASSERT_THAT(files, SizeIs(1));
    // Two seconds of stereo at 24 bits, and the overview, from the clip's first frame on.
    EXPECT_GT(fs::file_size(files[0]), 2 * 48000 * 6);
    EXPECT_LT(fs::file_size(files[0]), 2 * 48000 * 6 + 4096);
    const Bytes wav = readFile(files[0]);
    EXPECT_EQ(asText(ByteView(wav).subspan(44, 6)), std::string_view("\x00\x00\x20\x00\x00\x20", 6));
}

TEST(LargeMedia, ASamplerOfASoundLongerThanTheAddressSpaceLeftIsWrittenToReason) {
    if (sanitized) GTEST_SKIP() << "a sanitized run takes more address space than the cap";
    const Scratch folder;
    const Path module = folder.write("song.mod", protrackerModule({{0, 0, 428, 1}}));
    ASSERT_EQ(runTrell({module, folder / "set.als"}).exitCode, 0);
    const std::vector<Path> samples = listFolder(folder / "Samples/Imported");
    ASSERT_THAT(samples, SizeIs(1));
    fs::remove(samples[0]);
    writeSparseWav(samples[0], 16, 256 * mebibyte);

    // Roomy for the sound once, but not for it held twice or decoded.
    const ProgramResult run = runTrellWithAddressSpace(600'000, folder / "set.als", folder / "song.reason");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Path> copies = listFolder(folder / "song Samples/Channel 1");
    ASSERT_THAT(copies, SizeIs(1)) << "the patch's sample beside the song";
    EXPECT_EQ(fileSize(copies[0]), fileSize(samples[0]));

    // Not roomy for the sound even once: the sampler is left out, and the song says why.
    const ProgramResult tight = runTrellWithAddressSpace(200'000, folder / "set.als", folder / "tight.reason");
    EXPECT_EQ(tight.exitCode, 0) << tight.err;
    EXPECT_THAT(tight.out, HasSubstr("or is too long to be held in the memory this run may use): Channel 1"));
}

}  // namespace
}  // namespace trell
