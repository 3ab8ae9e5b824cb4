/*
 * Pins down, word for word, what a Redactor replaces in free text and what a FailureReport built
 * with one may still say. The flag given to the helper decides whether file and song names may
 * stay; folders and the user's own names go either way. Tags are numbered in the order the names
 * appear, so the expected strings depend on the order of the input.
 */
#include "appkit/usage/FailureReport.h"
#include "support/Testing.h"

namespace tavrin {
namespace {

using namespace trell;

Redactor jane(bool names) {
    return {.names = names, .userName = "jsmith", .fullName = "Jane Smith", .home = "/home/jsmith"};
}

// A file name that contains the user's login is hidden even where names may stay: Mix.als is kept,
// but JSMITH mix.als becomes [file 1].als, whatever its letter case. A repeated name repeats its
// tag, so Lead is [name 1] in both kinds of quotes.
TEST(Redactor, LeavesTagsForWhatIsPersonal) {
    const struct {
        const char* text;
        bool names;
        const char* expected;
    } cases[] = {
        {"/home/jsmith/Music/Demo Song.als", false, "~/Music/[file 1].als"},
        {"/Volumes/Studio SSD/Work/Mix.logicx", true, "/Volumes/[disk]/[folder 1]/Mix.logicx"},
        {"/srv/jane.doe/Mix.als, /srv/JSMITH mix.als", true,
         "/[folder 1]/[folder 2]/Mix.als, /[folder 1]/[file 1].als"},
        {"and/or https://h/a/b.html", false, "and/or https://[folder 1]/[folder 2]/[file 1].html"},
        {"track “Lead” and \"Bass\" and 'Lead'", false, "track “[name 1]” and \"[name 2]\" and '[name 1]'"},
        {"\"Bass\" by jane smith, j@example.org", true, "\"Bass\" by [user], [e-mail]"},
        // The cause after a path is no part of it.
        {"cannot open /srv/Songs/ProjectData: No such file or directory", false,
         "cannot open /[folder 1]/[folder 2]/[file 1]: No such file or directory"},
    };
    for (const auto& row : cases) EXPECT_EQ(jane(row.names).redact(row.text), row.expected);
}

TEST(Redactor, WithholdsATextThatDefeatsTheEngine) {
    EXPECT_THAT(jane(false).redact("/a/" + std::string(3'000'000, 'x')), StartsWith("[withheld"));
}

TEST(RedactedReport, NamesNeitherTheSongNorTheUser) {
    const FailureFacts facts{
        .error =
            "Demo Song needs /home/jsmith/jane.doe/kick.wav; cannot write in /home/jsmith/jane.doe\nfor Jane Smith",
        .code = "Reader-1",
        .summary = "ableton → logic",
        .ms = 3249,
        .source = "/home/jsmith/jane.doe/Demo Song.als"};
    const FailureReport report =
        FailureReport::make(facts, {{"demo", {}, "1.2", "Debian GNU/Linux", "12", "arm64"}, 45}, jane(false));
    // The song's name stands bare in the error, with neither path nor quotes, and is recognised
    // from the source path. It comes first, which makes kick.wav file 2. The line break turns into
    // a space.
    EXPECT_EQ(report.error, "[file 1] needs ~/[folder 1]/[file 2].wav; cannot write in ~/[folder 1] for [user]");
    EXPECT_EQ(
        report.text,
        "app 1.2 (45) · Debian GNU/Linux 12 · arm64\nableton → logic · failed after 3.2 s\ncode: Reader-1\nerror: " +
            report.error + "\nfile: ~/[folder 1]/[file 1].als\n");
}

// Song.logicx stands in the middle of one path and at the end of the other, and takes the file tag
// in both.
TEST(RedactedReport, GivesOneFolderOrSongOneNameWhereverItComes) {
    const FailureFacts facts{.error = "cannot read /home/jsmith/Mixes/Song.logicx/Alternatives/000/ProjectData: No "
                                      "such file or directory; nothing in /home/jsmith/Mixes",
                             .source = "/home/jsmith/Mixes/Song.logicx"};
    const std::pair<bool, const char*> cases[] = {
        {false, "cannot read ~/[folder 1]/[file 1].logicx/[folder 2]/[folder 3]/[file 2]: No such file or directory; "
                "nothing in ~/[folder 1]\nfile: ~/[folder 1]/[file 1].logicx\n"},
        {true, "cannot read ~/[folder 1]/Song.logicx/[folder 2]/[folder 3]/ProjectData: No such file or directory; "
               "nothing in ~/[folder 1]\nfile: ~/[folder 1]/Song.logicx\n"},
    };
    for (const auto& [names, expected] : cases) {
        const FailureReport report = FailureReport::make(facts, {}, jane(names));
        EXPECT_THAT(report.text, testing::EndsWith(expected)) << names;
    }
}

TEST(RedactedReport, IsCutToSize) {
    std::string error;
    while (error.size() < 40'000) error += "word ";
    const FailureReport report = FailureReport::make({.error = error}, {}, jane(false));
    // The two limits are separate: the text runs far past the 500 characters of the field, and its
    // 32755 include the 7 of the closing mark.
    EXPECT_THAT(report.error, SizeIs(500));
    EXPECT_THAT(report.text, testing::AllOf(SizeIs(32755), testing::EndsWith("\n(cut)\n")));
}

}  // namespace
}  // namespace tavrin
