/*
 * Checks Logic's plug-in settings at two levels: the binary layout of the data, and the meaning of
 * its numbered slots as a neutral stock. Bytes become a vector of numbers, the vector becomes a
 * stock, and writing goes back the same way. Vectors may be shorter than the device's full set, in
 * which case defaults fill in. Stored settings are kept as they are while they still mean what the
 * stock says.
 */
#include "StockTesting.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "devices/stock/DelayNote.h"
#include "devices/stock/PluginSettings.h"

namespace trell::StockFX {
namespace {

using Vector = std::vector<double>;

const LogicDevice& deviceOf(int64_t key) { return logicDevices().at(key); }

TEST(LogicSettingsData, HasLogicsLayout) {
    const LogicDevice& trigger = deviceOf(LogicKey::chordTrigger);
    // The first nine numbers go into the float block, behind one leading zero float, which makes
    // the count 10. The tenth is the number of chord keys; these follow as integers in a block of
    // 24 bytes. Halves round upwards, so 2.5 becomes 3 and -2.5 becomes -2. In all, 24 + 40 + 24 =
    // 88 bytes, the leading 0x58.
    const Bytes data = logicPst(trigger, Vector{1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2.5, -2.5});
    EXPECT_EQ(toHex(data), "58000000010000000a00000047414d455453505034010000000000000000803f" + std::string(64, '0') +
                               "00000000180000000200000003000000feffffff00000000");

    const Bytes head = mfxHead(deviceOf(LogicKey::transposer));
    EXPECT_THAT(head, SizeIs(156));
    EXPECT_EQ(ByteReader(head).cStringAt(120, 12), "Transposer");
    EXPECT_EQ(ByteReader(head).at<uint32_t>(140), 290u);
    const LogicDevice& arpeggiator = deviceOf(LogicKey::arpeggiator);
    EXPECT_THAT(logicPst(arpeggiator, arpeggiator.defaults), SizeIs(586));
}

TEST(LogicSettingsData, IsReadInEitherByteOrderAndNeverPastItsEnd) {
    // The header takes 24 bytes and the three floats 12, so the true length is 36. The leading
    // float is not part of the result. In the other byte order each half of the marker text is
    // reversed.
    const auto settings = [](std::endian order, uint32_t length, uint32_t count) {
        ByteWriter out(order);
        out.put<uint32_t>(length).put<uint32_t>(1).put<uint32_t>(count);
        out.putText(order == std::endian::big ? "EMAGPPST" : "GAMETSPP").put<uint32_t>(308);
        return out.put<float>(0).put<float>(1.5).put<float>(-2).take();
    };
    using enum std::endian;
    EXPECT_EQ(StockEQ::pstFloats(settings(big, 36, 3), 308), (Vector{1.5, -2}));
    // A declared length of 32 leaves room for two floats, so just 1.5 is returned, although the
    // count says three.
    EXPECT_EQ(StockEQ::pstFloats(settings(little, 32, 3), 308), (Vector{1.5}));
    EXPECT_FALSE(StockEQ::pstFloats(settings(little, 3, 3), 308));
    EXPECT_FALSE(StockEQ::pstFloats(settings(little, 36, 3), 236));

    // Length and count are claims: reading has to stop at the bytes that are really there.
    const Bytes boastful = settings(little, UINT32_MAX, UINT32_MAX);
    EXPECT_EQ(StockEQ::pstFloats(boastful, 308), (Vector{1.5, -2}));
    EXPECT_FALSE(chordKeys(boastful));
    Bytes cutShort = logicPst(deviceOf(LogicKey::chordTrigger), Vector{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4, 7});
    cutShort.resize(cutShort.size() - 5);
    EXPECT_FALSE(chordKeys(cutShort));
}

TEST(LogicDevices, AreReadInNeutralUnits) {
    // Limiter gain is relative to the ceiling, so 2 + 6 reads as 8. A short Stereo Delay vector
    // holds grooves, with 50 as straight: 75 / 50 lengthens one beat to 1.5, and 10 is read as 33,
    // giving 0.66. Chord Trigger's repeated 4 counts once, which leaves the third shift at 0.
    const struct {
        int64_t key;
        Vector stored;
        Params expected;
        Lines said;
    } cases[] = {
        // clang-format off
        {LogicKey::compressor, {NAN, 3, 15, 51, 0, 0.7, 1, 2.5},
         {{"threshold", -20}, {"ratio", 3}, {"auto_gain", 2}, {"auto_release", 1}, {"mix", 1}}},
        {LogicKey::stereoDelay, {30, 30, 500, 250, 35, 35, 0, 0, 0, 90, 1, 4, 75, 4, 10},
         {{"beats_l", 1.5}, {"beats_r", 0.66}, {"high_cut", 20000}, {"low_cut", 90}}},
        {LogicKey::noiseGate, {-40, -3}, {{"hysteresis", 3}, {"duck", 0}}},
        {LogicKey::limiter, {2, 5, 1, 250, 6}, {{"gain", 8}, {"ceiling", 6}, {"true_peak", 0}}},
        {LogicKey::transposer, {-2.5, 0, 0, 0, 2}, {{"pitch", -2}},
         {"Transposer scale not converted: read as the transpose only"}},
        {LogicKey::arpeggiator, {1, 0, 0, 1, 3.016f, 1, 5}, {{"beats", 0.75}, {"order", 3}, {"gate", 0.9}}},
        {LogicKey::chordTrigger, {0, 21, 108, 60, 0, 0, 0, 0, 0, 3, 4, 4, 7},
         {{"shift1", 4}, {"shift2", 7}, {"shift3", 0}},
         {"approximated: Chord Trigger's chord leaves out the played key; it sounds too"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Lines said;
        expectValues(stockFromLogic(c.key, c.stored, into(said)).value().params, c.expected);
        EXPECT_EQ(said, c.said);
    }
    EXPECT_FALSE(stockFromLogic(LogicKey::gain, {}));
}

TEST(LogicDevices, AreWrittenIntoTheirSlots) {
    // The limiter's slot 0 takes gain minus ceiling, 3 - (-1) = 4, the reverse of reading.
    // Hysteresis is stored as a negative number.
    const struct {
        Stock stock;
        std::map<size_t, double> expected;
        Lines said;
    } cases[] = {
        // clang-format off
        {{"delay", {{"beats_l", 0}, {"beats_r", 6}, {"feedback_l", 1.5}, {"low_cut", 5000}, {"high_cut", 1000}}},
         {{11, 4}, {12, 0}, {14, 50}, {4, 100}, {23, 1000}, {25, 1000}},
         {"approximated: note length beyond Logic's range", "clamped to Stereo Delay's range: feedback",
          "clamped: low cut above the high cut plays as the high cut (as Logic does)"}},
        {{"limiter", {{"gain", 3}, {"ceiling", -1}}}, {{0, 4}, {4, -1}, {7, 1}}},
        {{"gate", {{"hysteresis", 60}}}, {{1, -50}}, {"clamped to Noise Gate's range: hysteresis"}},
        {{"compressor", {{"circuit", 3}, {"auto_gain", 3.5}, {"mix", 0.5}}}, {{9, 0}, {7, 2}, {24, 50}}},
        {{"chord", {{"shift1", 4}, {"shift3", 7}}}, {{3, 60}, {9, 3}, {10, 0}, {11, 4}, {12, 7}}},
        // clang-format on
    };
    for (const auto& c : cases) {
        Lines said;
        const Vector values = logicParams(c.stock, logicDevice(c.stock), into(said), 120);
        for (const auto& [slot, value] : c.expected) EXPECT_EQ(values.at(slot), value) << c.stock.kind << slot;
        EXPECT_EQ(said, c.said);
    }
}

TEST(LogicDevices, ADelayTakesTheNoteWithTheSmallestDeviation) {
    // A note n lasts 4 / n beats and the deviation stretches it by -34 to 50 percent: 1.2 is 4 / 3
    // less 10 percent, closer than one beat plus 20. Lengths out of reach, such as 0.1 and 5, stop
    // at the limit, and NaN gives a plain quarter.
    const std::pair<double, DelayNote> cases[] = {{0.75, {16.0 / 3, 0}}, {1.2, {3, -10}},    {0.9, {4, -10}},
                                                  {0.1, {24, -34}},      {5, {4.0 / 3, 50}}, {NAN, {4, 0}}};
    for (const auto& [beats, expected] : cases) {
        EXPECT_EQ(delayNote(beats).note, expected.note) << beats;
        EXPECT_NEAR(delayNote(beats).deviation, expected.deviation, 1e-9) << beats;
    }
}

// Stores a vector as settings data, reads it as a stock, applies the edits and returns what would
// be written. Without edits the stock agrees with the stored data, so that data should survive.
Vector writtenAgain(int64_t key, const Vector& stored, const Params& edits = {}) {
    Plugin plugin("Effect");
    plugin.state = logicPst(deviceOf(key), stored);
    plugin.stateExt = ".pst";
    plugin.stock = stockFromLogic(key, stored);
    for (const auto& [name, value] : edits) plugin.stock->params[name] = value;
    return logicParamsFor(plugin, {}, 120).values;
}

TEST(LogicDevices, KeepTheirOwnSettingsWhileThoseMeanTheSame) {
    EXPECT_THAT(writtenAgain(LogicKey::gain, {0, 7, 0, 0, 80}), ElementsAre(0, 7, 0, 0, 80, 0, 0, 0, 0));
    // An edit to the gain rebuilds the whole vector, so the 7 and 80, which the stock does not
    // carry, are gone.
    EXPECT_THAT(writtenAgain(LogicKey::gain, {0, 7, 0, 0, 80}, {{"gain", 3}}), ElementsAre(3, 0, 0, 0, 3, 0, 0, 0, 0));

    // Padded, this older vector's straight groove of 50 would be a deviation of 50 %.
    const Vector written = writtenAgain(LogicKey::stereoDelay, {30, 30, 500, 250, 35, 35, 0, 0, 0, 0, 1, 4, 50, 8, 50});
    expectValues(stockFromLogic(LogicKey::stereoDelay, written).value().params, {{"beats_l", 1}, {"beats_r", 0.5}});
}

}  // namespace
}  // namespace trell::StockFX
