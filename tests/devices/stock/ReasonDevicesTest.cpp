/*
 * Checks the conversion between Reason's device patches and neutral settings in both directions.
 * Small builders make patches in three forms: XML properties, a list of named integers, and tables
 * of id and value pairs. The reading tests pass these to `stockFrom`, `eqFrom` and `readLoss`; the
 * writing tests start from neutral settings and inspect the values and notes of a `DeviceChoice`.
 * Which form a choice holds depends on the device, so each test must ask for the right one. The
 * last test joins the two halves by laying written values into a patch and reading it again.
 */
#include "base/ByteWriter.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"
#include "support/Testing.h"

namespace trell::ReasonFX {
namespace {

// std::to_string writes six decimals, so finer differences in a value are lost. The spaces around
// the number make the reader cope with padding.
Bytes xmlPatch(const std::vector<std::pair<std::string, double>>& values) {
    std::string text = "<Patch>";
    for (const auto& [name, value] : values) {
        text += "<Value property=\"" + name + "\" type=\"number\"> " + std::to_string(value) + " </Value>";
    }
    return toBytes(text + "</Patch>");
}

// A named-entry list of signed 32-bit values.
Bytes namedList(const std::vector<std::pair<std::string, int32_t>>& values, int declared = -1) {
    ByteWriter entries(std::endian::big);
    for (const auto& [name, value] : values) {
        // An entry is a zero byte, a four-byte name length, the name, a byte of 1 and a four-byte
        // value, so "A" takes 1 + 4 + 1 + 1 + 4 = 11 bytes.
        entries.put<uint8_t>(0).put<uint32_t>(static_cast<uint32_t>(name.size())).putText(name);
        entries.put<uint8_t>(1).put<int32_t>(value);
    }
    ByteWriter out(std::endian::big);
    // The size counts what follows it: the entries plus 9 bytes, which are the five zeros and the
    // four-byte count.
    out.putText("xxJKDPPrpV").put<uint32_t>(static_cast<uint32_t>(entries.size() + 9)).putZeros(5);
    // `declared` lets a test claim a count that differs from the entries present; a negative value
    // means the true count.
    out.put<uint32_t>(static_cast<uint32_t>(declared < 0 ? values.size() : declared)).putBytes(entries.bytes());
    return out.take();
}

// Builds a six-byte header whose last byte is the number of pairs, then the pairs at two bytes
// each. After them comes a fixed second table with one four-byte value, id 0 = -2, so even
// `parmLeaf({})` is not an empty patch.
Bytes parmLeaf(const std::vector<std::pair<uint8_t, uint8_t>>& small) {
    ByteWriter out(std::endian::big);
    out.put<uint8_t>(0xBC).putZeros(4).put<uint8_t>(static_cast<uint8_t>(small.size()));
    for (auto [id, value] : small) out.put<uint8_t>(id).put<uint8_t>(value);
    out.put<uint8_t>(1).put<uint8_t>(0).put<int32_t>(-2);
    return out.take();
}

TEST(ReasonPatches, EncodeExtendedFloatsAndNamedEntries) {
    // An 80-bit float has a sign bit, a 15-bit exponent biased by 16383 (3fff) and a mantissa with
    // its leading 1 stored. So 1 begins 3fff 8000, while -2 adds one to the exponent and sets the
    // sign: c000 8000.
    EXPECT_EQ(toHex(ext80Int(1)), "3fff8000000000000000");
    EXPECT_EQ(toHex(ext80Int(-2)), "c0008000000000000000");
    EXPECT_EQ(ext80Value(ext80Int(-2)), -2);
    EXPECT_EQ(ext80Value(ext80Int(1)), 1);

    // The list claims five entries but holds three, and reading must stop at the data's end.
    const Bytes list = namedList({{"A", 1}, {"B", 2}, {"C", 3}}, 5);
    EXPECT_THAT(echoEntries(list), SizeIs(3));
    std::set<std::string> written;
    // Values are overwritten in place and names the list lacks are not added, which is why the
    // size stays the same. `written` tells the caller which names were found: B, but not Z.
    const Bytes changed = setEchoValues(list, {{"B", -7}, {"Z", 1}}, written);
    EXPECT_EQ(echoValues(changed).at("B"), -7);
    EXPECT_EQ(written, std::set<std::string>{"B"});
    EXPECT_EQ(changed.size(), list.size());
}

TEST(ReasonPatches, ReadAndSetXMLProperties) {
    const Bytes twice =
        toBytes(R"(<Value property="Gain" type="number">0.1</Value><Value property="Gain" type="number">0.2</Value>)");
    // When a property appears twice, reading keeps the last value.
    EXPECT_EQ(xmlValues(twice).at("Gain"), 0.2);
    const Bytes set = setXMLValues(twice, {{"Gain", 0.75}});
    EXPECT_THAT(asText(set), StartsWith(R"(<Value property="Gain" type="number">0.75</Value>)"));
    // An unknown property is an error here, whereas `setEchoValues` passes over an unknown name
    // and leaves it out of `written`.
    EXPECT_EQ(errorOf([&] { setXMLValues(twice, {{"Mute", 1}}); }), "Reason device: no property Mute");
}

TEST(ReasonParm, SplitsItsTwoTables) {
    const ParmTables tables = parmTables(parmLeaf({{1, 7}, {2, 9}}));
    EXPECT_EQ(tables.small, (ParmTable{{1, 7}, {2, 9}}));
    // This pair is the one `parmLeaf` appends to every patch.
    EXPECT_EQ(tables.big, (ParmTable{{0, -2}}));
    // A count of ten pairs with room for three keeps those three and no big table.
    Bytes short_ = parmLeaf({{1, 1}, {2, 2}, {3, 3}});
    // Byte 5 holds the pair count.
    short_[5] = 10;
    // Twelve bytes are the six of the header and three pairs of two, so the cut removes the whole
    // second table.
    short_.resize(12);
    EXPECT_THAT(parmTables(short_).small, SizeIs(3));
    EXPECT_THAT(parmTables(short_).big, IsEmpty());
}

TEST(ReasonFX, ReadsItsEffectDevices) {
    // The first four fields follow the order in which `stockFrom` takes them. A device's unused
    // patch forms stay empty, and `values` names just the settings worth checking.
    struct Case {
        const char* type;
        Bytes patch;
        Bytes ptchParm;
        Bytes parm;
        const char* kind;
        std::vector<std::pair<const char*, double>> values;
    };
    // Some expected values need their arithmetic. Gate Hold at 0.5 is 1000 ms, a quarter of the
    // 4000 ms at full knob. The Echo's offset of 12 adds 12 steps of 1000/127 ms to a delay of 76
    // steps, about 692.9 ms in all. The chorus byte 200 is a signed -56, and -56/64 = -0.875.
    // Where the table is empty, the results come from the values assumed for absent controls.
    const Case cases[] = {
        {"se.propellerheads.GainTool", xmlPatch({{"Gain On", 0}, {"Gain", 0}}), {}, {}, "gain", {{"gain", 0}}},
        {"se.propellerheads.GainTool", xmlPatch({{"Mute", 1}}), {}, {}, "gain", {{"gain", -144}}},
        {"DDL Digital Delay Line",
         {},
         parmLeaf({}),
         {},
         "delay",
         {{"beats_l", 0.75}, {"feedback_l", round9(40.0 / 127)}}},
        {"se.propellerheads.ChannelDynamics", xmlPatch({{"Comp Ratio", 0.5}}), {}, {}, "compressor", {{"ratio", 4}}},
        {"se.propellerheads.ChannelDynamics",
         xmlPatch({{"Comp On", 0}, {"Gate On", 1}, {"Gate Hold", 0.5}}),
         {},
         {},
         "gate",
         {{"hold", 1000}}},
        {"The Echo",
         {},
         namedList({{"Right Ch Time Offset", 12}}),
         {},
         "delay",
         {{"link", 0}, {"beats_r", 0.8125}, {"time_r", round9(76000.0 / 127 + 12000.0 / 127)}}},
        {"RV7000 Reverb", {}, parmLeaf({}), {}, "reverb", {{"decay", 2.185373643}, {"predelay", 31.496062992}}},
        {"MClass Maximizer", {}, parmLeaf({}), {}, "limiter", {{"gain", -0.087}, {"ceiling", -2.02}}},
        {"CF-101 Chorus/Flanger", {}, parmLeaf({{2, 200}}), {}, "phaser", {{"feedback", -0.875}}},
        {"Scream 4 Distortion", {}, parmLeaf({}), {}, "drive", {{"output", -4.4424878}}},
    };
    for (const Case& c : cases) {
        const std::optional<Stock> stock = stockFrom({c.type, c.patch, c.ptchParm, c.parm});
        // The loop dereferences `stock` below, so a device that is not read must end the test
        // here.
        ASSERT_TRUE(stock) << c.type;
        EXPECT_EQ(stock->kind, c.kind) << c.type;
        for (auto [name, value] : c.values) EXPECT_NEAR(stock->params.at(name), value, 1e-6) << c.type << " " << name;
    }
    // Nothing is read when both sections of Channel Dynamics are off, when a known device has no
    // patch data, or when the type is not among the effects, even if it brings a valid table.
    EXPECT_FALSE(stockFrom({"se.propellerheads.ChannelDynamics", xmlPatch({{"Comp On", 0}, {"Gate On", 0}}), {}, {}}));
    EXPECT_FALSE(stockFrom({"DDL Digital Delay Line", {}, {}, {}}));
    EXPECT_FALSE(stockFrom({"Subtractor", {}, parmLeaf({}), {}}));
}

TEST(ReasonFX, SaysWhatReadingLeavesOut) {
    // The table holds no pairs, so this loss comes from a value assumed for an absent control.
    EXPECT_EQ(readLoss({"RV7000 Reverb", {}, parmLeaf({}), {}}),
              "read as a reverb: the Plate's LF Damp not carried over");
    EXPECT_EQ(readLoss({"The Echo", {}, namedList({{"Wobble", 3}, {"Filter On", 1}, {"Filter Resonance", 50}}), {}}),
              "The Echo's filter resonance 50 (read as the filter at Resonance 0), wobble not carried over (the "
              "model's delay has none; read with its time, feedback, filter and right-channel offset)");
}

TEST(ReasonFX, ReadsTheChannelEQ) {
    // No data at all means no EQ, but a patch without properties is a valid EQ with no bands.
    EXPECT_FALSE(eqFrom("se.propellerheads.ChannelEQ", {}));
    const std::optional<Eq> flat = eqFrom("se.propellerheads.ChannelEQ", toBytes("<Patch/>"));
    ASSERT_TRUE(flat);
    EXPECT_THAT(flat->bands, IsEmpty());
    // Gain knobs are centred: 0.5 is 0 dB and the full travel spans 40 dB, so 0.75 gives (0.75 -
    // 0.5) * 40 = 10 dB. The high-pass knob at 0 is its lowest frequency, 20 Hz.
    const std::optional<Eq> eq =
        eqFrom("se.propellerheads.ChannelEQ", xmlPatch({{"HPF On", 1}, {"HPF Frequency", 0}, {"LMF Gain", 0.75}}));
    ASSERT_TRUE(eq);
    ASSERT_THAT(eq->bands, SizeIs(2));
    EXPECT_EQ(eq->bands[0].type, EqBandType::highPass);
    EXPECT_EQ(eq->bands[0].freq, 20);
    EXPECT_EQ(eq->bands[1].type, EqBandType::bell);
    EXPECT_EQ(eq->bands[1].gain, 10);
}

}  // namespace
}  // namespace trell::ReasonFX

namespace trell::ReasonFX {
namespace {

// Wraps the settings in a plugin because `device` chooses from one. Callers dereference the result
// at once, so pass only settings for which a device exists.
std::optional<DeviceChoice> deviceFor(Stock stock) {
    Plugin plugin("effect");
    plugin.stock = std::move(stock);
    return device(plugin);
}

// std::get throws if the choice holds XML or named values, so this suits only devices written as
// id tables.
ParmTable smallOf(const DeviceChoice& choice) { return std::get<ParmValues>(choice.values).patchSmall; }

TEST(ReasonFXWriting, SetsTheDocumentedKnobs) {
    // With no source and no settings, the stock carries the kind's defaults. The numbers expected
    // in this test therefore change whenever those defaults do.
    const DeviceChoice delay = *deviceFor((StockFX::newStock("delay", "", {})));
    EXPECT_EQ(delay.key, DeviceKey::ddl);
    EXPECT_EQ(smallOf(delay), (ParmTable{{1, 1}, {2, 0}, {3, 4}, {4, 44}, {6, 38}}));

    const DeviceChoice limiter = *deviceFor((StockFX::newStock("limiter", "", {})));
    EXPECT_EQ(smallOf(limiter), (ParmTable{{1, 61}, {2, 1}, {3, 1}, {5, 0}, {6, 67}, {7, 0}}));
    EXPECT_THAT(limiter.notes, SizeIs(2));

    const DeviceChoice drive = *deviceFor((StockFX::newStock("drive", "", {})));
    EXPECT_EQ(smallOf(drive).at(4), 0);
    EXPECT_EQ(smallOf(drive).at(2), 27);
    EXPECT_EQ(smallOf(drive).at(15), 101);
    EXPECT_THAT(drive.notes, Contains(HasSubstr("980 Hz set to 2423 Hz")));

    const DeviceChoice hall = *deviceFor((StockFX::newStock("reverb", "", {})));
    EXPECT_EQ(smallOf(hall).at(25), 76);
    EXPECT_EQ(smallOf(hall).at(30), 4);
    EXPECT_EQ(smallOf(hall).at(31), 32);
    EXPECT_EQ(smallOf(hall).at(2), 43);
    EXPECT_EQ(smallOf(hall).at(3), 32);
    // The reverb is written to two tables, the patch's and the device's own. Their ids are
    // separate, so id 1 here is not id 1 of `patchSmall`.
    EXPECT_EQ(std::get<ParmValues>(hall.values).deviceSmall.at(1), 42);
    EXPECT_THAT(hall.notes, SizeIs(2));

    const DeviceChoice shelf = ceq(Eq{{{.type = EqBandType::highShelf, .freq = 8000, .gain = 6}}, 0});
    const auto& values = std::get<XMLValues>(shelf.values);
    const auto value = [&](const char* name) {
        return std::ranges::find(values, name, &XMLValues::value_type::first)->second;
    };
    // A shelf's gain is not scaled like a bell's: a bell of 6 dB would be 0.5 + 6/40 = 0.65, while
    // this shelf of 6 dB lands at 0.7771.
    EXPECT_NEAR(value("HF Frequency"), 0.7691, 1e-4);
    EXPECT_NEAR(value("HF Gain"), 0.7771, 1e-4);
    EXPECT_THAT(shelf.notes, IsEmpty());

    const DeviceChoice gate =
        *alligator({{"depth", 0.5}, {"beats", 0.5}, {"symmetry", 0.5}, {"smoothing", 0}, {"phase", 0}});
    const auto& named = std::get<NamedValues>(gate.values);
    const auto control = [&](const char* name) {
        return std::ranges::find(named, name, &NamedValues::value_type::first)->second;
    };
    EXPECT_EQ(control("High Pass Volume"), 38);
    EXPECT_EQ(control("Dry Volume"), 96);
}

// The Gain Tool's knob is the cube root of its gain over its top, +18.06 dB.
TEST(ReasonFXWriting, HoldsTheGainToolToItsTop) {
    const auto knob = [](const DeviceChoice& choice) { return std::get<XMLValues>(choice.values).at(0).second; };
    // +18.06 dB is a factor of 8, so 0 dB is the cube root of 1/8, which is 0.5.
    EXPECT_DOUBLE_EQ(knob(gainTool({{"gain", 0}})), 0.5);
    EXPECT_THAT(gainTool({{"gain", gainMaxDB}}).notes, IsEmpty());
    // 18.1 is only just above 18.06, and the note rounds both to one decimal, which is why it
    // shows the same figure twice.
    const DeviceChoice above = gainTool({{"gain", 18.1}});
    EXPECT_EQ(knob(above), 1);
    EXPECT_THAT(above.notes, ElementsAre("gain 18.1 dB is above the Gain Tool's +18.1 dB: set to +18.1 dB"));
}

// The Channel EQ places bells where their frequencies fit, and says what it leaves out.
TEST(ReasonFXWriting, FitsEQBandsIntoTheChannelEQ) {
    const auto bell = [](double freq, double gain) {
        return EqBand{.type = EqBandType::bell, .freq = freq, .gain = gain};
    };
    // A name that was not written gives an empty optional, which fails an equality check against a
    // number.
    const auto valueOf = [](const DeviceChoice& choice, const char* name) {
        const auto& values = std::get<XMLValues>(choice.values);
        const auto found = std::ranges::find(values, name, &XMLValues::value_type::first);
        return found == values.end() ? std::optional<double>() : found->second;
    };

    const DeviceChoice outer = ceq(Eq{{bell(100, 3), bell(5000, -3)}, 0});
    EXPECT_EQ(valueOf(outer, "LF Bell On"), 1);
    EXPECT_NE(valueOf(outer, "HMF Gain"), 0.5);
    // The unused band is written at 0.5, its flat position, so that a gain already in the patch
    // does not remain.
    EXPECT_EQ(valueOf(outer, "LMF Gain"), 0.5);

    // The quietest of five bells is left out; the others take the four slots by frequency.
    const DeviceChoice five = ceq(Eq{{bell(80, 6), bell(300, 1), bell(900, 5), bell(3000, 4), bell(9000, 3)}, 0});
    // Dropping the 1 dB bell at 300 Hz leaves 80, 900, 3000 and 9000 Hz. The 6 dB at 80 Hz goes to
    // LF as (20 + 6)/40, and the 5 dB at 900 Hz moves down to LMF as (20 + 5)/40.
    EXPECT_NEAR(*valueOf(five, "LF Gain"), 26 / 40.0, 1e-9);
    EXPECT_NEAR(*valueOf(five, "LMF Gain"), 25 / 40.0, 1e-9);
    EXPECT_THAT(five.notes, Contains(StartsWith("1 band(s) left out")));

    const EqBand cut{.type = EqBandType::highPass, .freq = 10, .slope = 24};
    // There is room for one low cut, so the second is counted as left out, while the notch has a
    // note of its own. ElementsAre also fixes the number and order of the notes.
    const DeviceChoice rest = ceq(Eq{{cut, cut, {.type = EqBandType::notch, .freq = 1000}, bell(1000, 25)}, 24});
    EXPECT_THAT(rest.notes,
                ElementsAre(HasSubstr("low cut 10 Hz set to 20 Hz"), HasSubstr("slope 24 dB/oct set to 18"),
                            HasSubstr("bell gain +25.0 dB set to +20.0 dB"), StartsWith("1 band(s) left out"),
                            StartsWith("1 notch / band-pass"), HasSubstr("output gain +24.0 dB set to +18.0 dB")));
    EXPECT_EQ(valueOf(rest, "Gain"), 1);
}

TEST(ReasonFXWriting, NotesWhatChannelDynamicsAndTheEchoCannotHold) {
    const DeviceChoice gate = cdyn("gate", {{"reduction", -100}, {"hold", 5000}, {"release", 200}, {"attack", 1}});
    const auto& values = std::get<XMLValues>(gate.values);
    // The hold is limited to 4000 ms, which is the knob's full travel.
    EXPECT_EQ(std::ranges::find(values, "Gate Hold", &XMLValues::value_type::first)->second, 1);
    EXPECT_THAT(gate.notes, ElementsAre(HasSubstr("-100 dB set to -40 dB"), HasSubstr("5000 ms set to 4000 ms")));

    const DeviceChoice echoed = echo({{"sync", 0}, {"time_l", 500}, {"low_cut", 200}, {"high_cut", 6000}});
    const auto& named = std::get<NamedValues>(echoed.values);
    const auto control = [&](const char* name) {
        return std::ranges::find(named, name, &NamedValues::value_type::first)->second;
    };
    // A step is 1000/127, about 7.87 ms, so 500 ms is 63.5 steps. It rounds to 64, which is 503.9
    // ms, the figure in the note.
    EXPECT_EQ(control("Delay Time"), 64);
    EXPECT_EQ(control("Filter On"), 1);
    EXPECT_THAT(echoed.notes,
                Contains("delay 500 ms set to 503.9 ms (The Echo holds 1 to 1000 ms in steps of 7.9 ms)"));
}

// Each device's settings written into a patch that holds them at other values, then read back.
TEST(ReasonFXWriting, ReadsBackWhatItWrites) {
    // Uses the layout of `parmLeaf`, but lets the caller fill the second table, which is empty by
    // default. Small values are cut to one byte, so a negative one is stored as its two's
    // complement.
    const auto parmWith = [](const ParmTable& small, const ParmTable& big = {}) {
        ByteWriter out(std::endian::big);
        out.put<uint8_t>(0xBC).putZeros(4).put<uint8_t>(static_cast<uint8_t>(small.size()));
        for (auto [id, value] : small)
            out.put<uint8_t>(static_cast<uint8_t>(id)).put<uint8_t>(static_cast<uint8_t>(value));
        out.put<uint8_t>(static_cast<uint8_t>(big.size()));
        for (auto [id, value] : big)
            out.put<uint8_t>(static_cast<uint8_t>(id)).put<int32_t>(static_cast<int32_t>(value));
        return out.take();
    };
    struct Case {
        const char* type;
        Stock stock;
    };
    // The type must name the device that the stock's source leads to, because the tables written
    // for one device are read as that type.
    const Case cases[] = {
        {"DDL Digital Delay Line",
         StockFX::newStock("delay", "reason.DDL1", {{"beats_l", 0.75}, {"beats_r", 0.75}, {"feedback_l", 0.5}})},
        {"MClass Stereo Compressor", StockFX::newStock("compressor", "reason.MClassCompressor", {{"threshold", -12}})},
        {"RV7000 Reverb", StockFX::newStock("reverb", "reason.RV7000", {{"decay", 2.5}, {"predelay", 20}})},
        {"ECF-42 Envelope Controlled Filter",
         StockFX::newStock("autofilter", "reason.ECF42", {{"cutoff", 2000}, {"resonance", 0.5}})},
    };
    for (const Case& c : cases) {
        const DeviceChoice choice = *deviceFor((c.stock));
        const auto& values = std::get<ParmValues>(choice.values);
        // The patch's tables and the device's own go back in as separate arguments, just as the
        // writer keeps them apart.
        const std::optional<Stock> read =
            stockFrom({c.type, {}, parmWith(values.patchSmall, values.patchBig), parmWith(values.deviceSmall)});
        ASSERT_TRUE(read) << c.type;
        for (const auto& [name, wanted] : c.stock.params) {
            if (!read->params.contains(name)) continue;
            // Only these five settings are compared, so a new case with other settings needs its
            // names added here. Knobs move in whole steps, hence the tolerance: a cutoff of 2000
            // may differ by 2000 * 0.05 + 0.02 = 100.02.
            if (name == "threshold" || name == "decay" || name == "cutoff" || name == "beats_l" ||
                name == "feedback_l") {
                EXPECT_NEAR(read->params.at(name), wanted, std::abs(wanted) * 0.05 + 0.02) << c.type << " " << name;
            }
        }
    }

    const Stock dynamics =
        StockFX::newStock("compressor", "reason.ChannelDynamics", {{"ratio", 4}, {"threshold", -30}});
    const DeviceChoice written = *deviceFor((dynamics));
    // `setXMLValues` throws on a missing property, so the patch must already hold each one the
    // writer sets. With the compressor off and the gate on, it would read as a gate unless the
    // writer changes those switches.
    Bytes body = xmlPatch({{"builtin_onoffbypass", 0},
                           {"Sidechain", 1},
                           {"Comp Fast On", 1},
                           {"Gate Fast On", 1},
                           {"Gate Exp On", 1},
                           {"Comp On", 0},
                           {"Gate On", 1},
                           {"Comp Threshold", 0},
                           {"Comp Ratio", 0},
                           {"Comp Release", 0},
                           {"Comp Peak On", 0},
                           {"Mix", 0},
                           {"Input Gain", 0}});
    body = setXMLValues(body, std::get<XMLValues>(written.values));
    const std::optional<Stock> read = stockFrom({"se.propellerheads.ChannelDynamics", body, {}, {}});
    ASSERT_TRUE(read);
    EXPECT_NEAR(read->params.at("ratio"), 4, 1e-6);
    EXPECT_NEAR(read->params.at("threshold"), -30, 1e-6);

    const DeviceChoice echoed =
        *deviceFor((StockFX::newStock("delay", "reason.TheEcho", {{"beats_l", 0.5}, {"feedback_l", 0.7}})));
    std::vector<std::pair<std::string, int32_t>> zeros;
    // `setEchoValues` changes only entries that exist, so the list is first built from the written
    // names, all at zero.
    for (const auto& [name, value] : std::get<NamedValues>(echoed.values)) zeros.emplace_back(name, 0);
    std::set<std::string> set;
    const Bytes echoParm = setEchoValues(namedList(zeros), std::get<NamedValues>(echoed.values), set);
    const Stock echoRead = *stockFrom({"The Echo", {}, echoParm, {}});
    EXPECT_EQ(echoRead.params.at("beats_l"), 0.5);
    // Feedback is stored in steps of 1/127: 0.7 becomes 89/127, about 0.7008.
    EXPECT_NEAR(echoRead.params.at("feedback_l"), 0.7, 0.01);
}

}  // namespace
}  // namespace trell::ReasonFX
