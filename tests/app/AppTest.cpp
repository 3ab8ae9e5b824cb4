/*
 * Runs the app as a whole, with its queue, window, statistics and news, on songs in a scratch
 * folder and against a local server. Tests that convert keep one order: they set the queue's
 * target before they add songs, wait until the analysis has ended, start the run and wait again
 * before they look at the output. The waits matter because a job changes state some time after the
 * call that set it off.
 */
#include <clocale>

#include "app/AppFixtures.h"
#include "app/TwoKeysSettings.h"
#include "app/ui/Tavrin.h"
#include "app/ui/TrellanApp.h"
#include "appkit/news/NewsPackage.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "qtsupport/LocalServer.h"
#include "support/Program.h"

namespace trellan {
namespace {

using Apps = AppTest;

// Asking to quit during a run lets the song in hand finish and leaves the next one waiting.
// Leaving is told at once, through its own callback, while the quit callback waits for the song.
TEST_F(Apps, QuitAfterTheSongThatIsBeingWritten) {
    Queue queue;
    // An empty duration takes away the least time that a song shows as being analysed, so the test
    // does not sit through it.
    queue.leastAnalysis = {};
    queue.setTarget(DAWFormat::midi);
    int quits = 0, leavings = 0;
    TrellanApp app(queue, [&] { ++quits; });
    app.leaving = [&] { ++leavings; };
    app.launch({writeSongWithDelay(folder / "First.xrns"), writeSongWithDelay(folder / "Second.xrns")});
    waitUntil([&] { return queue.jobs().size() == 2; });
    const auto jobs = queue.jobs();
    for (const JobPtr& job : jobs) waitForState(*job, State::waiting);

    queue.start();
    // No wait stands between the request and the two checks below, so they see what it does at
    // once: one leaving and no quit yet.
    app.quitWhenIdle();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(leavings, 1);
    // A song handed over now would go into a list that nobody sees.
    app.open({writeMidiSong(folder / "Late.mid")});
    // Bringing the app forward must not show the window again once it is leaving.
    app.bringForward();
    EXPECT_THAT(queue.jobs(), SizeIs(2));
    EXPECT_FALSE(app.window().isVisible());
    waitUntil([&] { return quits == 1; });
    EXPECT_FALSE(app.window().isVisible());
    ASSERT_TRUE(jobs[0]->state.isDone());
    EXPECT_TRUE(isRegularFile(*jobs[0]->output));
    EXPECT_TRUE(jobs[1]->state.is(State::waiting));
    // Late.mid is here because the test wrote it as a source. That there is no Second.mid shows
    // that the second song was never converted.
    EXPECT_THAT(folder.names(), ElementsAre("First.mid", "First.xrns", "Late.mid", "Second.xrns"));
}

TEST_F(Apps, BringTheWindowBackFromWhereverItWent) {
    Queue queue;
    TrellanApp app(queue, [] {});
    app.launch({});
    app.openSettings();
    app.window().close();
    app.bringForward();
    EXPECT_TRUE(app.window().isVisible());

    app.window().showMaximized();
    // The minimized flag is added to the state, which keeps the maximized one. Coming forward must
    // clear the first and leave the second, or the window would return at its smaller size.
    app.window().setWindowState(app.window().windowState() | Qt::WindowMinimized);
    app.bringForward();
    EXPECT_FALSE(app.window().isMinimized());
    EXPECT_TRUE(app.window().isMaximized());
}

// Numbers formatted by the C library follow the locale of the whole process, so 0.5 could be
// written as 0,5. The queue's output is compared with the tool's, byte for byte, to show that no
// such number gets into a song.
TEST_F(Apps, WriteTheSameBytesAsTheToolUnderAnyLocale) {
    // Copied into a string, as a later setlocale call may overwrite the text that the returned
    // pointer leads to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A locale that is not installed gives null and changes nothing, so the second is tried after
    // the first fails, and a skip has nothing to put back.
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma is installed";
    useNeutralNumbers();
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");

    Queue queue;
    queue.leastAnalysis = {};
    queue.setTarget(writtenTarget());
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    queue.start();
    waitForRun(queue);
    // Put back before the first ASSERT, which would leave the test early and hand the locale on to
    // later tests in this process.
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_TRUE(queue.jobs().front()->output);
    // A name of its own keeps the tool's file apart from the one that the queue wrote for the same
    // song.
    const Path byTool = folder / ("Tool." + fileExtension(writtenTarget()));
    ASSERT_EQ(runTrell({(folder / "Song.xrns").string(), byTool.string()}).exitCode, 0);
    EXPECT_EQ(readFile(*queue.jobs().front()->output), readFile(byTool));
}

// Counts are made coarser before they are recorded: 7 tracks become "1-9" and 300000 warnings
// become 100000. An unknown number of tracks and counts of zero are left out, as the second event
// shows.
TEST_F(Apps, RecordEachConversionForTheUsageStatistics) {
    LocalServer server;
    const tavrin::UsageConfig config{
        {"demo", server.url("/v1/"), "1.0", "Debian GNU/Linux", "12", "x86_64", folder.path()}, 1, "en"};
    const auto at = tavrin::parseStamp("2026-05-14T09:30:00Z").value();
    // The clock is fixed to the stamp that is also passed to each recording, so the expected JSON
    // can be compared as a whole.
    tavrin::UsageCenter usage(config, [at] { return at; });
    usage.answer({.stats = true});
    Job job(folder / "Song.als", DAWFormat::ableton);
    Tavrin::recordConversion(usage, job, DAWFormat::logic, {true, 1200, 7, 2, 300000}, at);
    Tavrin::recordConversion(usage, job, DAWFormat::logic, {false, 30, std::nullopt, 0, 0}, at);
    const auto events = usage.queue();
    ASSERT_THAT(events, SizeIs(2));
    EXPECT_EQ(tavrin::toJson(events[0]).serialise(),
              R"({"ms":1200,"ok":true,"p":{"from":"ableton","to":"logic","todo":2,"tracks":"1-9","warnings":100000},)"
              R"("t":"2026-05-14T09:30:00Z","type":"convert"})");
    EXPECT_EQ(
        tavrin::toJson(events[1]).serialise(),
        R"({"ms":30,"ok":false,"p":{"from":"ableton","to":"logic"},"t":"2026-05-14T09:30:00Z","type":"convert"})");

    job.failure = Failure{"Reader-12", "Cannot read /home/someone/Song.als", 40};
    const tavrin::FailureReport report = Tavrin::report(job, false, DAWFormat::logic, config);
    EXPECT_EQ(report.code, "Reader-12");
    EXPECT_EQ(report.ms, 40);
    EXPECT_THAT(report.text, HasSubstr("ableton → logic"));
}

// News is accepted when signed with the second of the build's keys and refused when signed with a
// key that the build does not name.
TEST_F(Apps, TrustEveryNewsKeyAndLinkHostThatTheBuildNames) {
    const Tavrin::BuildSettings settings{
        .newsURL = twoKeys::newsURL, .trustedKeys = twoKeys::trustedKeys, .linkHosts = twoKeys::linkHosts};
    tavrin::TavrinApp description = Tavrin::description(settings);
    EXPECT_EQ(description.newsURL, "https://news.example.com/demo.tnews");
    EXPECT_THAT(description.linkHosts, ElementsAre("example.org", "news.example.com", "shop.example.net"));

    LocalServer server;
    // Set before the service is made and, as locals go in reverse order, unset after it is gone,
    // so the service has the scratch folder as its home throughout.
    const ScopedVariable home("TAVRIN_NEWS_HOME", folder.path());
    // The address alone is replaced, after the check above. The keys and link hosts stay those of
    // the build settings.
    description.newsURL = server.address("/demo.tnews");
    tavrin::TavrinService service(description);
    tavrin::News news{.app = "tavrin-trell", .serial = 1, .generated = tavrin::systemTime()};
    // The download link and the two message links use a different host each, which puts all three
    // listed hosts to use.
    news.latest = {"2.0", {}, "https://shop.example.net/get"};
    news.messages.push_back({"a",
                             tavrin::News::Kind::notice,
                             tavrin::News::Launch::quiet,
                             "Hello",
                             "Some news.",
                             {{"Read", "https://news.example.com/a"}, {"More", "https://example.org/b"}}});
    tavrin::NewsKeys::PrivateKey second;
    second.fill(2);
    tavrin::NewsKeys::PrivateKey unknown;
    unknown.fill(3);

    server.status = 200;
    const tavrin::News::Rules rules{description.linkHosts};
    // The package to be refused comes first, while there is no news at all. After an accepted one,
    // news still being there would not tell whether this one had been taken.
    server.body = asText(tavrin::NewsPackage::sign(news, "third", unknown, rules));
    await([&](auto done) { service.news.refresh(done); });
    EXPECT_FALSE(service.news.news());
    server.body = asText(tavrin::NewsPackage::sign(news, "second", second, rules));
    await([&](auto done) { service.news.refresh(done); });
    ASSERT_TRUE(service.news.news()) << service.news.lastError().value_or("");
    EXPECT_EQ(service.news.news()->messages.at(0).title, "Hello");
}

// A name that is taken is not overwritten: the list goes to the same name with a 2 added. Success
// returns nothing, and a folder that does not exist returns the reason for the failure.
TEST_F(Apps, WriteTheTodoListBesideTheSongOrSayWhyNot) {
    ConversionResult result;
    result.output = folder / "Song.als";
    result.todoText = "To do\n";
    folder.write("Song - To Do.txt", "taken");
    EXPECT_EQ(Queue::writeTodo(result), std::nullopt);
    EXPECT_EQ(readText(folder / "Song - To Do 2.txt"), "To do\n");
    result.output = folder / "gone" / "Song.als";
    EXPECT_TRUE(Queue::writeTodo(result).has_value());
}

}  // namespace
}  // namespace trellan
