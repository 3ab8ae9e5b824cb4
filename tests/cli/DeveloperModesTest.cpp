/*
 * Runs the built program in its developer modes and compares what it prints: Audio Unit
 * parameters, colour choices, chord analysis and verdicts on output paths. answerOf makes each
 * call and expects exit code 0, so unusable input has to show in the printed answer rather than in
 * the code.
 */
#include "audio/Pcm.h"
#include "files/Safety.h"
#include "platform/Json.h"
#include "support/Program.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

std::string answerOf(std::vector<std::string> arguments, std::string_view input = "") {
    const ProgramResult result = runTrell(std::move(arguments), input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

TEST(DeveloperModes, PrintTheKnownAudioUnitParameters) {
    const Scratch folder;
    // The flags value is above the largest 32-bit signed integer and must come through unchanged.
    // The entry with only an id and the unit whose list holds a bare number are left out of the
    // answer, and the absent name is printed as empty.
    const ScopedVariable file("TRELL_AU_PARAMS", folder.write("units.json", R"(
        {"a:b:c": [{"id": 0, "unit": 13, "min": -96, "max": 0.5, "flags": 3221225472}, {"id": 1}], "x:y:z": [1]})"));
    EXPECT_EQ(answerOf({"--au-params", "a:b:c", "x:y:z"}),
              R"({"a:b:c":[{"flags":3221225472,"id":0,"max":0.5,"min":-96,"name":"","unit":13}]})"
              "\n");
    EXPECT_EQ(answerOf({"--au-params"}), "{}\n");
}

TEST(DeveloperModes, AssignColours) {
    // The colour is accepted without its "#" and in capitals, and "red", which is no hex colour,
    // gets -1.
    EXPECT_THAT(answerOf({"--colour-assign"}, R"({"sets": [["FF94A6"]], "single": ["#3c3c3c", "red"]})"),
                StartsWith(R"({"live":{"sets":[{"#ff94a6":0}],"single":[69,-1]},"logic":)"));
}

TEST(DeveloperModes, AnalyseChords) {
    // Notes 57, 60 and 64 are A, C and E, hence "Am" with 57 as bass and 57 % 12 = 9 as root.
    const Signal sound = chordWave({57, 60, 64}, 0.5, 8287);
    Json::Array pcm;
    for (const double sample : sound) pcm.push_back(Pcm::quantise(sample, 16));
    const Json::Object sample{{"name", "Amin"}, {"data", Json::arrayOf(sound)}, {"pcm", pcm}};
    // The empty object has no sound to analyse and is answered with null, which keeps each answer
    // at the index of its input.
    const std::string input = "[{}," + Json(sample).serialise() + "]";

    EXPECT_THAT(answerOf({"--chord-detect"}, input),
                StartsWith(R"([null,{"bass":57,"candidate":false,"chord":true,"label":"Am","named":true,"root":9,)"));
    const std::string tones = answerOf({"--chord-tone"}, input);
    EXPECT_THAT(tones, StartsWith(R"([null,{"y":[")"));
    EXPECT_EQ(Json::parse(tones).value().elements().at(1)["y"].elements().size(), sound.size());
    EXPECT_EQ(answerOf({"--chord-detect"}, "not JSON"), "[]\n");
}

TEST(DeveloperModes, JudgeOutputPathsWithoutWriting) {
    const Scratch folder;
    const std::string taken = Safety::resolve(folder.write("a.mid", ""));
    // The first path exists and the second, ending in "midi", does not, so one call shows both
    // verdicts.
    EXPECT_EQ(answerOf({"--new-output", taken, taken + "i"}),
              "refused Refusing to overwrite existing file: " + taken + "\nok " + taken + "i\n");
    EXPECT_THAT(folder.names(), ElementsAre("a.mid"));
}

}  // namespace
}  // namespace trell
