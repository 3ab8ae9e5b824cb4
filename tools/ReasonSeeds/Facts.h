// What Reason's own songs hold in each kind of device beyond its name and its settings, learnt from all of them: the
// leading bytes and the parameters of its PARM and of its patch's PARM (every parameter the kind has, at the value
// most songs give it), its TRIM, and its BODY. A BODY of a few bytes is whole, as most songs hold it; a longer one
// is only its version, for the rest names the folder that the device's patch browser last opened on the
// musician's own computer. A device that keeps its parameters by name holds them, with their types, in the order
// Reason lists them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace trell::Reason::SeedFacts {

// A parameter kept by name: its type code (1 a 32-bit integer, 2 an 80-bit float, 3 a byte, 4 a 16-bit integer) and
// its whole value.
struct Named {
    // Quoted exactly, spaces and punctuation included, for this form has no parameter numbers:
    // only the name says which parameter a value belongs to.
    std::string_view name;
    // Decides how many bytes the value fills. The value 1 is two bytes for "Enabled" (type 4), one
    // byte for "Keep Pitch" (type 3), and would be ten as a float of type 2.
    int type;
    // An int serves even the float type, since the values kept here have no fraction. It must stay
    // signed: "Ping-Pong Pan" is a float of -64.
    int value;
};

// One PARM, in one of two forms: numbered parameters in `small` and `big`, or named ones in
// `named`. Rows fill the fields by position, and those of the numbered form stop after `rest`,
// which leaves `named` and `listHead` empty. A new field therefore belongs at the end; put
// earlier, it would shift the values of the existing rows.
struct Parm {
    // Two digits to a byte, with no prefix or spaces, so "bc03000000" is five bytes. It differs
    // between kinds, so it can't be replaced by one constant.
    std::string_view head;  // in hexadecimal, as all below
    // Not the same as having entries. The mix channel's patch has true with both lists empty, so
    // its tables are there but hold nothing, while Spider Audio has false and no tables at all.
    // Testing the lists for emptiness would confuse the two.
    bool tables;            // whether a table of one-byte and one of four-byte parameters follow the head
    // Pairs of parameter number and value. The numbers rise but leave gaps (the mix channel goes
    // from 13 to 15), so a position in the list can't stand in for the number. Values run over the
    // full unsigned byte, as with 241 for number 4 in the RV7000's patch, and would turn negative
    // if read as signed.
    std::vector<std::pair<int, int>> small;
    // Pairs as in `small`, but numbered separately: the mix channel has a 0 in both, with 127
    // there and 673 here. Values may need more than 16 bits, as the 120000 of the hardware
    // interface does.
    std::vector<std::pair<int, int>> big;
    // Hexadecimal too, and empty for every kind but the RV7000, where the device has two bytes and
    // its patch a longer run.
    std::string_view rest;
    // The form by name: a VRTG chunk that holds the head, then a JKDP group whose PrpV chunk holds `listHead`, the
    // count and the parameters.
    std::vector<Named> named;
    // Separate from `head` and not interchangeable with it: The Echo has "bc01010000" there and
    // "bc01000000" here. Empty in the numbered form.
    std::string_view listHead;
};

// Everything kept for one kind of device. The string views own nothing; they stay valid because
// the rows are built from string literals, which last as long as the program. A row made from
// temporary strings would be left dangling.
struct Record {
    // The key of the record. No two rows share a kind, and the rows aren't in alphabetical order,
    // so a search has to go through them one by one.
    std::string_view kind;
    // The device's own parameters. Where a kind has small ones both here and in `patchParm`, the
    // numbers don't overlap: the RV7000 has 0 and 1 here and 2 to 82 in its patch.
    Parm parm;
    // Without a value the kind has no TRIM, as with the two MClass devices, which is different
    // from a TRIM of no bytes.
    std::optional<std::string_view> trim;
    // May be empty: the LM6 has a whole BODY of no bytes. It can't be derived from the PARM's
    // head, since the NNXT has "bc01020000" here but "bc01000000" there.
    std::string_view body;
    // False means `body` is only the leading five bytes of a longer BODY and must not be taken for
    // all of it. The length alone doesn't tell, so the flag has to be set by hand for each row.
    bool wholeBody;
    // The PARM of the device's patch, with the same head and the same `tables` flag as `parm` in
    // every row, though its parameters are its own.
    Parm patchParm;
};

// Gives every caller the same read-only table. As the function is inline, all source files that
// include this header share one copy.
inline const std::vector<Record>& records() {
    // Built on the first call, which C++ guarantees happens once even when threads race for it, so
    // code that runs during static initialization can call this too.
    static const std::vector<Record> table{
        {"X15 Main Mixer Mix Channel",
         {"bc03000000",
          true,
          {{0, 127}, {1, 0},   {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},   {8, 0},   {9, 0},
           {10, 0},  {11, 0},  {12, 0},  {13, 0},  {15, 0},  {16, 64}, {18, 0},  {19, 64}, {21, 0},  {22, 0},
           {24, 0},  {27, 0},  {28, 64}, {29, 64}, {30, 64}, {31, 0},  {32, 0},  {34, 0},  {35, 32}, {36, 0},
           {37, 64}, {38, 64}, {39, 0},  {40, 0},  {42, 0},  {43, 0},  {44, 63}, {45, 0},  {46, 0},  {47, 63},
           {48, 0},  {49, 0},  {50, 63}, {51, 0},  {52, 0},  {53, 63}, {54, 0},  {55, 0},  {56, 63}, {57, 0},
           {58, 0},  {59, 63}, {60, 0},  {61, 0},  {62, 63}, {63, 0},  {64, 0},  {65, 63}, {66, 0},  {76, 0}},
          {{0, 673}, {1, 422}, {2, 500}, {3, 500}, {4, 500}, {5, 500}, {6, 734}, {7, 0}, {10, 0}},
          ""},
         "bc0300000002007f017f",
         "bc020000000000000000000001",
         true,
         {"bc03000000", true, {}, {}, ""}},
        {"X15 Main Mixer Master Section",
         {"bc03000000",
          true,
          {{0, 0},    {3, 64},   {4, 0},    {5, 4},    {6, 2},    {7, 50},   {8, 0},    {9, 0},    {12, 100}, {14, 100},
           {15, 0},   {17, 100}, {19, 100}, {20, 0},   {22, 100}, {24, 100}, {25, 0},   {27, 100}, {29, 100}, {30, 0},
           {32, 100}, {34, 100}, {35, 0},   {37, 100}, {39, 100}, {40, 0},   {42, 100}, {44, 100}, {45, 0},   {47, 100},
           {49, 100}, {50, 0},   {51, 0},   {58, 0},   {59, 0},   {60, 100}, {61, 0}},
          {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 709}},
          ""},
         "bc0300000001007f",
         "bc0200000000000000000000000001",
         true,
         {"bc03000000", true, {}, {}, ""}},
        {"Reason Hardware Interface Device",
         {"bc01000000", true, {{65, 0}, {67, 100}}, {}, ""},
         std::nullopt,
         "bc0101000000000001",
         true,
         {"bc01000000", true, {}, {{0, 120000}, {1, 0}}, ""}},
        {"NNXT Digital Sampler",
         {"bc01000000", true, {{4, 0}}, {}, ""},
         "bc020000000c00400140024003400440054006400740084009400a400b40",
         "bc01020000",
         false,
         {"bc01000000", true, {{5, 0}, {6, 1}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 100}}, {}, ""}},
        {"RV7000 Reverb",
         {"bc02030000", true, {{0, 1}, {1, 127}}, {}, "0000"},
         "bc0100000003004001400240",
         "bc01020000",
         false,
         {"bc02030000",
          true,
          {{2, 19},   {3, 18},   {4, 241}, {5, 0},   {6, 1},    {10, 2},   {11, 30},  {12, 10}, {13, 1},   {14, 32},
           {15, 127}, {16, 0},   {17, 10}, {18, 64}, {19, 127}, {20, 0},   {21, 64},  {22, 64}, {23, 0},   {24, 20},
           {25, 64},  {26, 127}, {27, 0},  {28, 64}, {29, 64},  {30, 10},  {31, 20},  {32, 8},  {33, 127}, {34, 64},
           {35, 64},  {36, 30},  {37, 0},  {38, 50}, {39, 120}, {40, 80},  {41, 32},  {42, 0},  {43, 12},  {44, 16},
           {45, 0},   {46, 2},   {47, 80}, {48, 32}, {49, 64},  {50, 0},   {51, 0},   {52, 3},  {53, 50},  {54, 0},
           {55, 0},   {56, 1},   {57, 2},  {58, 3},  {59, 100}, {60, 100}, {61, 0},   {62, 0},  {63, 192}, {64, 63},
           {65, 0},   {66, 0},   {67, 0},  {68, 3},  {69, 64},  {70, 10},  {71, 127}, {72, 0},  {73, 32},  {74, 0},
           {75, 20},  {76, 10},  {77, 6},  {78, 70}, {79, 0},   {80, 64},  {81, 64},  {82, 127}},
          {{0, 10}, {1, 200}, {2, 200}, {3, 200}, {4, 300}, {5, 150}, {6, 300}, {7, 450}, {8, 600}, {9, 500}},
          "0553005400550056005740020a000003e80b00000000"}},
        {"Combinator Of Devices",
         {"bc02010000", true, {{66, 1}}, {}, ""},
         "bc040000001000400140024003400440054006400740087f097f0a7f0b7f0c7f0d7f0e7f0f7f",
         "bc02010000",
         false,
         {"bc02010000",
          true,
          {{2, 64},  {3, 64},  {4, 64},  {5, 64},  {6, 64},  {7, 64},  {8, 64},  {9, 64},  {10, 64}, {11, 64}, {12, 64},
           {13, 64}, {14, 64}, {15, 64}, {16, 64}, {17, 64}, {18, 64}, {19, 64}, {20, 64}, {21, 64}, {22, 64}, {23, 64},
           {24, 64}, {25, 64}, {26, 64}, {27, 64}, {28, 64}, {29, 64}, {30, 64}, {31, 64}, {32, 64}, {33, 64}, {34, 0},
           {35, 0},  {36, 0},  {37, 0},  {38, 0},  {39, 0},  {40, 0},  {41, 0},  {42, 0},  {43, 0},  {44, 0},  {45, 0},
           {46, 0},  {47, 0},  {48, 0},  {49, 0},  {50, 0},  {51, 0},  {52, 0},  {53, 0},  {54, 0},  {55, 0},  {56, 0},
           {57, 0},  {58, 0},  {59, 0},  {60, 0},  {61, 0},  {62, 0},  {63, 0},  {64, 0},  {65, 0},  {70, 1},  {71, 1},
           {72, 1},  {73, 1},  {74, 1},  {75, 1},  {76, 1},  {77, 1},  {78, 100}},
          {},
          ""}},
        {"ECF-42 Envelope Controlled Filter",
         {"bc01000000", true, {{0, 1}}, {}, ""},
         "bc0100000004007f017f027f037f",
         "bc0100000001",
         true,
         {"bc01000000", true, {{1, 0}, {2, 64}, {3, 0}, {4, 64}, {5, 84}, {6, 0}, {7, 32}, {8, 1}, {9, 0}}, {}, ""}},
        {"Scream 4 Distortion",
         {"bc01000000", true, {{0, 1}}, {}, ""},
         "bc01000000040040014002400340",
         "bc01010000",
         false,
         {"bc01000000",
          true,
          {{1, 1},
           {2, 13},
           {3, 8},
           {4, 127},
           {5, 127},
           {6, 0},
           {7, 0},
           {8, 0},
           {9, 0},
           {10, 0},
           {11, 105},
           {12, 40},
           {13, 0},
           {14, 0},
           {15, 127}},
          {},
          ""}},
        {"MClass Stereo Compressor",
         {"bc01000000", true, {{0, 1}}, {}, ""},
         std::nullopt,
         "bc0100000001",
         true,
         {"bc01000000", true, {{1, 64}, {2, 90}, {3, 0}, {4, 36}, {5, 0}, {6, 64}, {7, 64}, {8, 0}, {9, 64}}, {}, ""}},
        {"MClass Maximizer",
         {"bc01000000", true, {{0, 1}}, {}, ""},
         std::nullopt,
         "bc0100000001",
         true,
         {"bc01000000", true, {{1, 37}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 63}, {7, 1}, {8, 64}, {9, 0}}, {}, ""}},
        {"LM6 Line Mixer",
         {"bc01000000", true, {{0, 127}}, {}, ""},
         "bc0100000006004001400240034004400540",
         "",
         true,
         {"bc01000000",
          true,
          {{1, 72},   {2, 72},   {3, 109}, {4, 0},    {5, 50},  {6, 95},   {7, 232},  {8, 32},
           {9, 246},  {10, 0},   {11, 28}, {12, 0},   {13, 0},  {14, 0},   {15, 0},   {16, 0},
           {17, 0},   {18, 0},   {19, 0},  {20, 0},   {21, 0},  {22, 0},   {23, 0},   {24, 0},
           {25, 127}, {26, 127}, {27, 95}, {28, 127}, {29, 99}, {30, 127}, {31, 100}, {40, 0}},
          {},
          ""}},
        {"Spider Audio", {"bc01000000", false, {}, {}, ""}, std::nullopt, "", true, {"bc01000000", false, {}, {}, ""}},
        {"CF-101 Chorus/Flanger",
         {"bc01010000", true, {{0, 1}}, {}, ""},
         "bc010000000200400140",
         "bc0100000001",
         true,
         {"bc01010000", true, {{1, 40}, {2, 0}, {3, 46}, {4, 64}, {5, 0}, {6, 0}}, {}, ""}},
        {"PH-90 Phaser",
         {"bc01010000", true, {{0, 2}}, {}, ""},
         "bc010000000200400140",
         "bc0100000001",
         true,
         {"bc01010000", true, {{1, 58}, {2, 64}, {3, 100}, {4, 32}, {5, 70}, {6, 100}, {7, 0}}, {}, ""}},
        {"DDL Digital Delay Line",
         {"bc01000000", true, {{0, 1}}, {}, ""},
         "bc010000000200400140",
         "bc0100000001",
         true,
         {"bc01000000", true, {{1, 1}, {2, 0}, {3, 3}, {4, 70}, {5, 0}, {6, 127}}, {{0, 500}}, ""}},
        {"The Echo",
         {"bc01010000",
          false,
          {},
          {},
          "",
          {{"Dry-Wet Balance", 2, 127},
           {"Enabled", 4, 1},
           {"Delay Time Modulation Input", 2, 127},
           {"Filter Frequency Modulation Input", 2, 127}},
          "bc01000000"},
         "bc0100000004007f017f027f037f",
         "bc01010000",
         false,
         {"bc01010000",
          false,
          {},
          {},
          "",
          {{"Delay Time", 2, 77},       {"Sync", 3, 1},
           {"Keep Pitch", 3, 1},        {"Right Ch Time Offset", 2, 39},
           {"Ping-Pong Mode", 3, 1},    {"Ping-Pong Pan", 2, -64},
           {"Feedback", 2, 40},         {"Right Ch Feedback Offset", 2, 0},
           {"Diffuse On", 3, 0},        {"Diffuse Spread", 2, 64},
           {"Diffuse Amount", 2, 65},   {"Drive Amount", 2, 29},
           {"Drive Type", 4, 2},        {"Filter On", 3, 0},
           {"Filter Frequency", 2, 66}, {"Filter Resonance", 2, 62},
           {"Envelope", 2, 0},          {"Wobble", 2, 0},
           {"LFO Rate", 2, 0},          {"LFO Amount", 2, 2},
           {"Input Mode", 4, 2},        {"Trig", 3, 0},
           {"Roll Enabled", 2, 0},      {"Ducking", 2, 0}},
          "bc01000000"}},
    };
    // A reference, so nothing is copied, and pointers to records stay good until the table is
    // destroyed at program exit.
    return table;
}

}  // namespace trell::Reason::SeedFacts
