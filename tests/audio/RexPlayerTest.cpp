/*
 * Builds slot and reference data in memory and loop files in a scratch folder, then checks which
 * slots are listed, how a reference is worded and which loop file is chosen for a player.
 */
#include "audio/RexPlayer.h"
#include "support/RexFiles.h"
#include "support/Testing.h"

namespace trell::Rex2 {
namespace {

using namespace RexFiles;

TEST(RexPlayer, ListsValidSlotsOnce) {
    ByteWriter data(std::endian::big);
    putSlot(data, 3, 2);
    putSlot(data, 8, 1);  // no such slot
    putSlot(data, 0, 4);
    putSlot(data, 3, 2);
    // The slots come back in order of their number, not of the data, and the repeated one appears
    // once.
    EXPECT_EQ(octoSlots(data.bytes()), (std::vector<Slot>{{0, 4}, {3, 2}}));
}

TEST(RexPlayer, SaysWhereAReferencePoints) {
    EXPECT_EQ(whereText(Ref{.path = {"Disk", "Library", "Drums.rfl", "Loops", "Funk"}}),
              "ReFill \"Drums.rfl\", folder Loops/Funk");
    EXPECT_EQ(whereText(Ref{.url = "/Loops/Funk//"}), "folder /Loops/Funk");
    EXPECT_EQ(whereText(Ref{}), "");
}

TEST(RexPlayer, FindsTheLoopInItsFolder) {
    const Scratch scratch;
    scratch.write("Loops/Other.rx2", loop(4));
    scratch.write("Loops/Beat.rx2", loop(8));
    ByteWriter data(std::endian::big);
    putSlot(data, 3, 2);
    putSlot(data, 0, 8);
    putRef(data, (scratch / "Loops").string());
    const std::optional<RexLoop> found = octoRex(data.bytes(), {{16, 250}}, "Player", "Kit");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, Path((scratch / "Loops").string() + "/Beat.rx2"));
    EXPECT_EQ(found->foundBy, "slices");
    // Slot 0 asks for 8 slices, which Beat.rx2 has and Other.rx2, with 4, has not.
    EXPECT_EQ(found->slices, 8);
    // The value 250 is read as a signed byte: 250 - 256 = -6.
    EXPECT_EQ(found->transpose, -6);
    // Slots are counted from one in texts, so slot 3 is called slot 4.
    EXPECT_EQ(found->others, (std::vector<std::string>{"slot 4: a loop (2 slices)"}));

    ByteWriter lost(std::endian::big);
    putSlot(lost, 0, 5);
    EXPECT_EQ(octoRex(lost.bytes(), {}, "Player", "Kit")->name, "the loop of patch \"Kit\"");
    EXPECT_FALSE(octoRex(Bytes(40, 0), {}, "Player", ""));
}

}  // namespace
}  // namespace trell::Rex2
