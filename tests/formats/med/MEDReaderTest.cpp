/*
 * Builds OctaMED modules in memory, mostly by patching single bytes of one sample module, and
 * follows them through the reader's stages. The raw parse is checked for its refusals and its
 * decoded fields, the tempo arithmetic on a bare structure, and the full import on the finished
 * song. The patches rely on fixed big-endian positions: a 52-byte file header, with the song
 * header right behind it.
 */
#include "base/ByteWriter.h"
#include "formats/med/MEDReader.h"
#include "formats/med/MedFile.h"
#include "formats/med/MedTimeline.h"
#include "platform/FileSystem.h"
#include "support/ModuleFiles.h"
#include "support/TrackerChecks.h"

namespace trell {
namespace {

Project readMed(const Bytes& bytes) {
    const Scratch folder;
    return MEDReader::read(folder.write("tune.mmd1", bytes), folder.path());
}

// Matches by prefix and passes over tracks without MIDI clips, so null means that no such track
// plays anything, not that the name is absent. The pointer is into the song, which must outlive
// it.
const Track* trackNamed(const Project& song, std::string_view start) {
    for (const TrackPtr& track : song.allTracks()) {
        if (track->name.starts_with(start) && !track->midiClips.empty()) return track.get();
    }
    return nullptr;
}

TEST(MEDFile, KnowsItsSignatures) {
    // The last entry is one byte short of a signature and must give an empty answer rather than a
    // match on its prefix.
    const std::pair<std::string_view, const char*> cases[] = {{"MMD0", "mmd"},        {"MMD3", "mmd"}, {"MMD4", ""},
                                                              {"MED\x03", "med_old"}, {"MED\x05", ""}, {"MMD", ""}};
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(MEDReader::signature(asBytes(bytes)), expected) << bytes;
}

// An MMD2 song whose sections all play one play sequence of 4096 entries.
Bytes repeatedSections(int sections) {
    // These offsets must agree with the bytes put below: 52 for the file header, 788 for the song
    // header, 4 for a table of one sequence, then 42 bytes and two for each entry. A changed put
    // moves everything behind it.
    constexpr int song = 52;
    constexpr int pseqTable = song + 788;
    constexpr int pseq = pseqTable + 4;
    constexpr int entries = 4096;
    constexpr int sectionTable = pseq + 42 + 2 * entries;
    ByteWriter out(std::endian::big);
    out.putText("MMD2").putZeros(4).put<uint32_t>(song).putZeros(40);
    out.putZeros(504).put<uint16_t>(0).put<uint16_t>(static_cast<uint16_t>(sections));
    out.put<uint32_t>(pseqTable).put<uint32_t>(sectionTable).putZeros(6).put<uint16_t>(1).putZeros(240);
    out.put<uint16_t>(125).putZeros(22);
    out.put<uint32_t>(pseq).putZeros(40).put<uint16_t>(entries).putZeros(2 * entries);
    // Each section is a 16-bit zero, the index of the one sequence. With 30 sections a file of
    // 9,138 bytes asks for 30 * 4096 = 122,880 entries, so the play order has to be bounded apart
    // from the file's size.
    out.putZeros(2 * int64_t{sections});
    return out.take();
}

TEST(MEDFile, RefusesWhatItCannotRead) {
    Bytes unfinished = octamedModule();
    std::fill(unfinished.begin() + 8, unfinished.begin() + 20, 0);
    Bytes lowSong = octamedModule();
    // Byte 11 is the low byte of the song offset; 40 puts the song header inside the 52-byte file
    // header.
    lowSong[11] = 40;
    Bytes lostBlocks = octamedModule();
    // Byte 18 is the third byte of the block table's offset, so 0x7F there moves the table to
    // 32,512 or beyond.
    lostBlocks[18] = 0x7F;
    const std::pair<Bytes, const char*> cases[] = {
        {toBytes("MED\x03 and more"), "not an OctaMED module (MMD0 ... MMD3)"},
        {unfinished, "MED file: its header holds no offsets (the save was not finished); not readable"},
        {lowSong, "MED file: the song header lies outside the file"},
        {lostBlocks, "MED file: the block table lies outside the file"},
        {toBytes("MMD1"), "MED file: a field lies outside the file"},
        {repeatedSections(30), "MED file: a longer play order than a song holds (a damaged file)"},
    };
    for (const auto& [bytes, message] : cases) EXPECT_EQ(errorOf([&] { MEDReader::parse(bytes); }), message);
    const Scratch folder;
    // The same bytes that parse calls no OctaMED module are named here as the older format, since
    // readBytes tells the two apart.
    EXPECT_EQ(errorOf([&] { MEDReader::readBytes(folder.write("old.med", "MED\x03 and more")); }),
              "an old MED song (MED 2 / 3 format, before MMD0): not read yet");
}

TEST(MEDFile, ReadsBlocksInstrumentsAndThePlayOrder) {
    const MEDReader::Med med = MEDReader::parse(octamedModule());
    EXPECT_EQ(med.version, 1);
    ASSERT_THAT(med.blocks, SizeIs(1));
    EXPECT_EQ(med.blocks[0].tracks, 2);
    EXPECT_EQ(med.blocks[0].rows, 16);
    // Cells are indexed by row, then track. The stored note is one above the key that the imported
    // song gets, 61 here for key 60.
    EXPECT_EQ(med.blocks[0].cells[0][1].note, 61);
    EXPECT_EQ(med.blocks[0].cells[4][1].cmds.at(0), std::pair(5, 7));
    ASSERT_THAT(med.instruments, SizeIs(2));
    EXPECT_EQ(med.instruments[0].loopLen, 1000);
    EXPECT_EQ(med.instruments[1].midiCh, 3);
    ASSERT_TRUE(med.instruments[0].data);
    EXPECT_TRUE(med.instruments[0].data->ok);
    ASSERT_THAT(med.sequence, SizeIs(1));
}

TEST(MEDTimeline, TimesLinesByTheTempoMode) {
    MEDReader::Med med;
    med.flags2 = 0x23;  // BPM mode, 4 lines to a beat
    EXPECT_EQ(MEDReader::lineBPM(med, 125, 6), 125);
    // Half the ticks to a line make lines pass twice as fast, hence 250 from 125.
    EXPECT_EQ(MEDReader::lineBPM(med, 125, 3), 250);
    // flags2 still asks for BPM mode, so the eight-channel flag must win over it.
    med.flags = 0x40;  // eight channels: the old tempo table
    EXPECT_EQ(MEDReader::lineBPM(med, 0, 6), MEDReader::lineBPM(med, 1, 6));
    // Tempo 12 gives the table's 99: a tick lasts 2.5 / 99 s, a beat of 6 * 4 ticks about 0.606 s,
    // which makes 99 bpm.
    EXPECT_DOUBLE_EQ(MEDReader::lineBPM(med, 12, 6), 60 / (2.5 / 99 * 6 * 4));
}

TEST(MEDReader, PlaysSamplesAndMIDIInstruments) {
    const Project song = readMed(octamedModule());
    EXPECT_EQ(song.sourceApp, "OctaMED (MMD1)");
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 125}));
    const Track* sample = trackNamed(song, "Track 01");
    ASSERT_TRUE(sample);
    EXPECT_EQ(notesText(*sample), "60 0-4 v127");
    const Track* midi = trackNamed(song, "Instrument 02");
    ASSERT_TRUE(midi);
    EXPECT_EQ(notesText(*midi), "60 0-4 v127");
    // The module counts MIDI channels from 1 and the song from 0, so channel 3 becomes 2.
    EXPECT_EQ(midi->midiClips[0]->notes[0].channel, 2);
    ASSERT_THAT(midi->midiClips[0]->automation, SizeIs(1));
    const Automation& lane = *midi->midiClips[0]->automation[0];
    EXPECT_EQ(lane.target.controller, 7);
    EXPECT_EQ(laneText(midi->midiClips[0]->automation[0]), "1.25:64");
    EXPECT_THAT(todoText(song), HasSubstr("a MIDI instrument (OctaMED played it on MIDI channel 3, program 5): written "
                                          "as an External Instrument on that channel that sends the program change; "
                                          "the song names no MIDI port"));
    EXPECT_EQ(song.ext.at("med")["tempo_mode"].stringValue(), "BPM");
}

// Only a target that keeps the song's record keeps the annotation, and it says so itself.
TEST(MEDReader, NamesTheAnnotationAsNotCarried) {
    Bytes bytes = octamedModule();
    ByteWriter out(std::endian::big);
    // Taken before anything is appended, as this is where the new block will start. The block is
    // 80 bytes long, with the text's offset at 12 and its length at 16; the text follows at once,
    // and its length of 6 counts the closing zero that the imported string leaves out.
    const auto expansion = static_cast<uint32_t>(bytes.size());
    out.putZeros(12).put<uint32_t>(expansion + 80).put<uint32_t>(6).putZeros(80 - 20).putText("Hello");
    out.put<uint8_t>(0);
    append(bytes, out.take());
    // Writes the block's offset into bytes 32 to 35 of the file header, highest byte first.
    for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<uint8_t>(expansion >> (24 - 8 * i));
    const Project song = readMed(bytes);
    EXPECT_THAT(song.lost, Contains("the song annotation"));
    EXPECT_EQ(song.lostKeptIn.at("the song annotation"), "med");
    EXPECT_EQ(song.ext.at("med")["annotation"].stringValue(), "Hello");
}

// A slot without a sample at volume 0 is empty: its notes sound nothing and ask for no instrument.
TEST(MEDReader, LeavesOutTheNotesOfEmptySlots) {
    Bytes bytes = octamedModule();
    constexpr size_t secondInstrument = 52 + 8;
    // Both bytes have to go: with a channel the slot would still be a MIDI instrument, and with a
    // volume it would count as a sample that is missing.
    bytes[secondInstrument + 4] = 0;  // no MIDI channel
    bytes[secondInstrument + 6] = 0;  // volume 0
    const Project song = readMed(bytes);
    EXPECT_EQ(trackNamed(song, "Track 02"), nullptr);
    EXPECT_THAT(todoText(song), Not(HasSubstr("its sample is not in the file")));
    EXPECT_THAT(song.warnings,
                Contains("1 note of empty instrument slots (no sample, volume 0) left out: OctaMED plays "
                         "them silent"));
    EXPECT_EQ(notesText(*trackNamed(song, "Track 01")), "60 0-4 v127");
}

}  // namespace
}  // namespace trell
