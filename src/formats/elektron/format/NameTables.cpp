/*
 * Supplies the display names for machines, parameters, song row labels and trig conditions, and
 * resolves the name of a locked parameter. Each table is a function-local static, built on its
 * first call and then shared by reference for the rest of the run. Parameter names come in two
 * layers: a common table per device and a smaller one for particular machines. lockName joins the
 * layers, asking the machine's table first and the project's own paramNames second.
 */
#include "formats/elektron/format/NameTables.h"

#include <fmt/core.h>

#include <array>

#include "base/Collections.h"
#include "formats/elektron/format/Records.h"

namespace trell::ElektronReader {
namespace {

using Names = std::map<int, std::string>;

// The three LFOs: the j-th parameter of LFO n has the id 1 + 4j + (n - 1).
template <class Format>
void addLFOs(Names& names, const std::array<const char*, 8>& parameters, Format format) {
    // The LFO names interleave: the same parameter of LFOs 1 to 3 takes three neighbouring ids,
    // then one id is skipped. With j = 3 the ids are 13, 14 and 15, and the last id of all is 1 +
    // 28 + 2 = 31.
    for (int lfo = 1; lfo <= 3; ++lfo) {
        for (int j = 0; j < 8; ++j) names[1 + 4 * j + (lfo - 1)] = format(parameters[j], lfo);
    }
}

// Assigns rather than inserts, so a repeated id takes the later name, and an id up to 31 could
// replace an LFO name written before it.
void addFixed(Names& names, std::initializer_list<std::pair<int, const char*>> fixed) {
    for (const auto& [id, name] : fixed) names[id] = name;
}

// The LFO number is appended to the name, so id 2 becomes "LFO SPD2". Ids 33 to 72 are left out
// here because their meaning depends on the machine.
Names dn2Names() {
    Names names;
    addLFOs(names, {"LFO SPD", "LFO MULT", "LFO FADE", "LFO DEST", "LFO WAVE", "LFO SPH", "LFO MODE", "LFO DEP"},
            [](const char* name, int lfo) { return fmt::format("{}{}", name, lfo); });
    addFixed(
        names,
        {{73, "FLTR TYPE"},   {74, "FLTR FREQ"},   {75, "FLTR RESO"},      {76, "FLTR ENV DEPTH"}, {77, "FLTR DEL"},
         {78, "FLTR ATK"},    {79, "FLTR DEC"},    {80, "FLTR SUS"},       {81, "FLTR REL"},       {82, "FLTR KEY.T"},
         {83, "FLTR BASE"},   {84, "FLTR WDTH"},   {85, "FLTR RSET"},      {87, "AMP ATK"},        {88, "AMP HOLD"},
         {89, "AMP DEC"},     {90, "AMP SUS"},     {91, "AMP REL"},        {92, "CHORUS SEND"},    {93, "DELAY SEND"},
         {94, "REVERB SEND"}, {95, "AMP PAN"},     {96, "AMP VOL"},        {97, "AMP MODE"},       {98, "AMP RSET"},
         {99, "PORT"},        {100, "PORT TIME"},  {101, "BIT REDUCTION"}, {102, "SRR"},           {103, "SR.RT"},
         {104, "OVERDRIVE"},  {105, "FLTR BW.RT"}, {106, "OD.RT"}});
    return names;
}

// The LFO number stands inside the name here, so id 2 becomes "LFO2 SPEED". The ids differ from
// the other device's: 73 is "SR.RT" here and "FLTR TYPE" there, so the two tables can't be merged.
Names dt2Names() {
    Names names;
    addLFOs(names, {"SPEED", "MULT", "FADE", "DEST", "WAVE", "SPH", "MODE", "DEPTH"},
            [](const char* name, int lfo) { return fmt::format("LFO{} {}", lfo, name); });
    addFixed(names,
             {{36, "SAMPLE SLOT"}, {43, "FLTR TYPE"},     {44, "FLTR FREQ"}, {45, "FLTR RESO"}, {46, "FLTR ENV DEPTH"},
              {47, "FLTR DEL"},    {48, "FLTR ATK"},      {49, "FLTR DEC"},  {50, "FLTR SUS"},  {51, "FLTR REL"},
              {52, "FLTR KEY.T"},  {53, "FLTR BASE"},     {54, "FLTR WDTH"}, {55, "FLTR RSET"}, {57, "AMP ATK"},
              {58, "AMP HOLD"},    {59, "AMP DEC"},       {60, "AMP SUS"},   {61, "AMP REL"},   {62, "CHORUS SEND"},
              {63, "DELAY SEND"},  {64, "REVERB SEND"},   {65, "PAN"},       {66, "AMP VOL"},   {67, "AMP MODE"},
              {68, "AMP RSET"},    {71, "BIT REDUCTION"}, {72, "SRR"},       {73, "SR.RT"},     {74, "OVERDRIVE"},
              {75, "FLTR BW.RT"},  {76, "OD.RT"}});
    return names;
}

}  // namespace

const Names& dn2Machines() {
    static const Names names{{0, "FM TONE"}, {1, "WAVETONE"}, {2, "FM DRUM"}, {3, "SWARMER"}, {4, "MIDI"}};
    return names;
}

const Names& dt2Machines() {
    static const Names names{{0, "ONESHOT"}, {1, "WERP"}, {2, "STRETCH"}, {3, "REPITCH"},
                             {4, "GRID"},    {5, "MIDI"}, {6, "SLICE"}};
    return names;
}

const Names& dn2ParamNames() {
    static const Names names = dn2Names();
    return names;
}

const Names& dt2ParamNames() {
    static const Names names = dt2Names();
    return names;
}

// The machine is matched by its display name, so these literals must stay spelled as in
// dn2Machines and dt2Machines. Null means that the pair has no table of its own, and the caller
// then relies on the common names.
const Names* machineParamNames(std::string_view device, std::string_view machine) {
    static const Names fmTone{
        {33, "ALGO"},         {34, "RATIO C"},      {35, "RATIO A"}, {36, "RATIO B"},     {37, "HARM"},
        {38, "DTUN"},         {39, "FDBK"},         {40, "MIX"},     {41, "PHASE RESET"}, {43, "A ATK"},
        {44, "A DEC"},        {45, "A END"},        {46, "A LEV"},   {47, "B ATK"},       {48, "B DEC"},
        {49, "B END"},        {50, "B LEV"},        {51, "A DELAY"}, {52, "A TRIG"},      {53, "A RSET"},
        {54, "B DELAY"},      {55, "B TRIG"},       {56, "B RSET"},  {66, "RATIO C OFS"}, {67, "RATIO A OFS"},
        {68, "RATIO B1 OFS"}, {69, "RATIO B2 OFS"}, {70, "A KEY.T"}, {71, "B1 KEY.T"},    {72, "B2 KEY.T"}};
    static const Names oneShot{{33, "TUNE"},   {34, "PLAY MODE"}, {39, "START"},
                               {40, "LENGTH"}, {41, "LOOP POS"},  {42, "SAMPLE LEVEL"}};
    if (device == "DN2" && machine == "FM TONE") return &fmTone;
    if (device == "DT2" && machine == "ONESHOT") return &oneShot;
    return nullptr;
}

// Does no range check: valid indexes run from 0 to 20, with "INTRO" at 2 and "OTHER" at 20.
const std::vector<std::string>& songLabels() {
    static const std::vector<std::string> labels{"",      "",     "INTRO", "OUTRO", "BRIDGE", "CHORUS", "VERSE",
                                                 "SOLO",  "FILL", "RISE",  "PEAK",  "DROP",   "BREAK",  "JAM",
                                                 "NOISE", "FX",   "FADE",  "MISC",  "TEST",   "PAUSE",  "OTHER"};
    return labels;
}

const std::vector<std::string>& condNames() {
    static const std::vector<std::string> names = [] {
        // The position in this list is the condition code, so the order must not change. The
        // ratios of 2 have no negated forms, since "not 1:2" is the same as "2:2".
        std::vector<std::string> made{"PRE", "!PRE", "NEI", "!NEI", "1ST", "!1ST", "LST", "!LST", "1:2", "2:2"};
        // From code 10 on, each ratio is followed by its negation: "1:3" is 10, "!1:3" is 11, and
        // the ratios of 4 start at 16. The list ends with "!8:8" at code 75.
        for (int of = 3; of <= 8; ++of) {
            for (int a = 1; a <= of; ++a) {
                made.push_back(fmt::format("{}:{}", a, of));
                made.push_back(fmt::format("!{}:{}", a, of));
            }
        }
        return made;
    }();
    return names;
}

std::optional<std::string> lockName(const Decoded& project, int kit, int track, int pid) {
    std::string machine;
    // A kit or track out of range leaves the machine empty. That matches no machine table, so the
    // lookup goes on with the common names instead of failing.
    if (kit >= 0 && kit < std::ssize(project.kits) && track >= 0 && track < std::ssize(project.kits[kit].tracks)) {
        machine = project.kits[kit].tracks[track].machine;
    }
    // The machine's own name wins over the common one. An id that its table lacks, such as 36 for
    // "ONESHOT", falls through to the project's table, and an id in neither gives no name.
    if (const Names* own = machineParamNames(project.device, machine)) {
        if (const std::string* name = findValue(*own, pid)) return *name;
    }
    if (const std::string* name = findValue(project.paramNames, pid)) return *name;
    return std::nullopt;
}

}  // namespace trell::ElektronReader
