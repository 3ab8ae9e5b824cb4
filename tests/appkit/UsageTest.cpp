/*
 * Drives the daily ping and the usage queue against a local server, a scratch folder and a clock
 * that moves only when a test adds to now. Requests pile up in the server until a helper takes
 * them out, so a list of expected requests covers just those since the last look. State lives in
 * files in the folder, which lets a second center on the same config see what the first one
 * stored. The remaining tests cover ranges, the system's name and the service addresses.
 */
#include "appkit/TavrinService.h"
#include "appkit/usage/FailureReport.h"
#include "appkit/usage/RunningSystem.h"
#include "qtsupport/Driving.h"
#include "qtsupport/LocalServer.h"

namespace tavrin {
namespace {

using namespace trell;
using namespace std::chrono_literals;

class Service : public testing::Test {
protected:
    // Takes the requests out of the server while reading them, so a second call returns only later
    // ones. The key must be a text in each body, as value() throws otherwise.
    std::vector<std::string> sent(const char* key) {
        std::vector<std::string> values;
        for (const auto& request : std::exchange(server.requests, {}))
            values.push_back(request.body[key].text().value());
        return values;
    }

    const Scratch folder;
    LocalServer server;
    // Half an hour before midnight UTC, so 30 minutes more reach a new day.
    Time now = parseStamp("2026-05-14T23:30:00Z").value();
    // Reads now at each call, so a center built earlier also sees the time move.
    const Clock clock = [this] { return now; };
    const UsageConfig config{
        {"demo", server.url("/v1/"), "1.2", "Debian GNU/Linux", "12", "arm64", folder.path()}, 45, "en"};
};

class Ping : public Service {
protected:
    // Uses a fresh center for each check, so what was already sent can be known only from
    // ping.json, as after a restart.
    void check() {
        PingCenter center(config, clock);
        await([&](auto done) { center.check(done); });
    }
};

TEST_F(Ping, GoesOnceForTheInstallAndOnceADay) {
    // A 200 does not count as accepted: both kinds are sent again afterwards, whereas after the
    // 202 below the next check sends nothing.
    server.status = 200;
    check();
    EXPECT_THAT(server.requests.at(0).head, StartsWith("POST /v1/ping "));
    EXPECT_THAT(server.requests[0].head, HasSubstr("User-Agent: Tavrin/1.2 (Debian GNU/Linux 12; arm64)"));
    EXPECT_EQ(server.requests[0].body.serialise(),
              R"({"app":"demo","arch":"arm64","kind":"install","os":"Debian GNU/Linux 12","version":"1.2"})");
    EXPECT_THAT(sent("kind"), ElementsAre("install", "day"));

    server.status = 202;
    check();
    check();
    EXPECT_THAT(sent("kind"), ElementsAre("install", "day"));
    now += 30min;
    check();
    EXPECT_THAT(sent("kind"), ElementsAre("day"));

    // Another center switches pings off, and the one made by check() obeys because the choice is
    // in the file. A whole day passes first, so the silence cannot come from the daily limit.
    PingCenter(config).setOn(false);
    now += 24h;
    check();
    EXPECT_THAT(server.requests, IsEmpty());
    EXPECT_EQ(readText(folder / "ping.json"), R"({"installSent":true,"lastDay":"2026-05-15","off":true})");
}

class Usage : public Service {
protected:
    void record(int count, const std::string& type = "launch") {
        for (int i = 0; i < count; ++i) center.record(UsageEvent::make(type, {}, {}, {}, now));
    }
    // Waits for the upload to finish, then returns the number of events in each request and
    // empties the server's list.
    std::vector<size_t> flush() {
        await([&](auto done) { center.flush(done); });
        std::vector<size_t> sizes;
        for (const auto& request : std::exchange(server.requests, {}))
            sizes.push_back(request.body["events"].elements().size());
        return sizes;
    }

    UsageCenter center{config, clock};
};

TEST_F(Usage, NothingIsStoredOrSentWithoutConsent) {
    record(3);
    EXPECT_THAT(flush(), IsEmpty());
    center.send({}, [](bool accepted) { EXPECT_FALSE(accepted); });
    EXPECT_THAT(folder.names(), IsEmpty());

    center.answer({.stats = true});
    record(1);
    // Withdrawing consent deletes the queued event too; the settings file alone remains.
    center.setStats(false);
    EXPECT_THAT(folder.names(), ElementsAre("settings.json"));
    EXPECT_THAT(flush(), IsEmpty());
}

TEST_F(Usage, UploadsInBatchesAtMostHourly) {
    center.answer({.stats = true});
    record(120);
    EXPECT_THAT(UsageCenter(config).queue(), SizeIs(120));
    // A failed batch ends the flush and keeps its events: one request of 50, not three. The failed
    // try also starts the hour, so nothing goes after 59 minutes, and at 60 all 120 go as 50, 50
    // and 20.
    server.status = 500;
    EXPECT_THAT(flush(), ElementsAre(50));
    server.status = 202;
    now += 59min;
    EXPECT_THAT(flush(), IsEmpty());
    now += 1min;
    EXPECT_THAT(flush(), ElementsAre(50, 50, 20));
    EXPECT_THAT(folder.names(), ElementsAre("settings.json"));

    record(1);
    // The hour is long over, so the empty flush is due to the event's age: past seven days it is
    // not sent.
    now += 7 * 24h + 1s;
    EXPECT_THAT(flush(), IsEmpty());
}

TEST_F(Usage, AnUploadRemovesOnlyItsOwnEvents) {
    center.answer({.stats = true});
    record(3, "old");
    // Runs while the first request still waits for its answer. Withdrawing and renewing consent
    // replaces the three old events by two new ones, which the answer for the old ones must not
    // remove. The nested flush starts no second upload, and the size check keeps the hook from
    // adding events again at the second request.
    server.beforeAnswering = [&] {
        if (server.requests.size() > 1) return;
        center.flush();
        center.setStats(false);
        center.setStats(true);
        record(2, "new");
    };
    EXPECT_THAT(flush(), ElementsAre(3, 2));
}

TEST_F(Usage, ErasingSaysWhatHappened) {
    const auto erase = [&] {
        await([&](auto done) { center.eraseMyData(done); });
        return center.eraseMessage().value();
    };
    EXPECT_EQ(erase(), "Nothing stored: there is no install ID.");
    center.answer({.stats = true});
    const std::string first = center.settings().install.value();
    // A failed request keeps the install ID, so the deletion can be tried again with the same one.
    // The server therefore sees it twice; the call without an ID sent nothing.
    server.status = 500;
    EXPECT_THAT(erase(), StartsWith("Couldn't reach the service."));
    server.status = 202;
    EXPECT_EQ(erase(), "Deleted. A new install ID was made.");
    EXPECT_THAT(sent("install"), ElementsAre(first, first));
    EXPECT_NE(center.settings().install.value(), first);

    // Without consent to statistics no new ID follows the deletion.
    center.setStats(false);
    EXPECT_EQ(erase(), "Deleted.");
    EXPECT_FALSE(center.settings().install);
}

TEST(UsageEvent, HidesCountsInRanges) {
    const std::pair<int, const char*> cases[] = {{0, "0"}, {7, "1-9"}, {10, "10-49"}, {250, "100+"}};
    // Each bound opens a range that ends just below the next: 10 is already 10-49, and 250 is past
    // the last bound. Below, a duration of -5 is stored as 0.
    for (auto [count, word] : cases) EXPECT_EQ(UsageEvent::bucket(count, std::array<int64_t, 4>{1, 10, 50, 100}), word);
    EXPECT_EQ(toJson(UsageEvent::make("x", false, -5, {{"n", int64_t{1}}}, Time())).serialise(),
              R"({"ms":0,"ok":false,"p":{"n":1},"t":"1970-01-01T00:00:00Z","type":"x"})");
}

// The name comes from NAME and VERSION_ID, not from PRETTY_NAME. Quotes may be double, single or
// absent, 14.5.1 is shortened to 14.5, a missing version leaves the name alone, and a version
// without a name gives nothing.
TEST(RunningSystem, IsNamedAsTheSystemNamesItself) {
    const struct {
        const char* osRelease;
        const char* expected;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12"},
        {"NAME=Ubuntu\nVERSION_ID=24.04\nVERSION=\"24.04.1 LTS (Noble Numbat)\"", "Ubuntu 24.04"},
        {"NAME='Some \\'OS\\''\nVERSION_ID=14.5.1", "Some 'OS' 14.5"},
        {"NAME=\"Arch Linux\"\nBUILD_ID=rolling", "Arch Linux"},
        {"VERSION_ID=12", ""},
    };
    for (const auto& row : cases) EXPECT_EQ(RunningSystem::fromOsRelease(row.osRelease).text(), row.expected);
    EXPECT_THAT(RunningSystem::current().name, Not(IsEmpty()));
}

TEST(UsageService, NamesTheSystemThatRunsTheApp) {
    LocalServer server;
    server.status = 202;
    const Scratch folder;
    // Has to be set before the service is built, which takes its ping address from here, as the
    // options below give no pingURL.
    const ScopedVariable settings[] = {{"TAVRIN_PING_URL", server.url("/v1/").toString().toStdString()},
                                       {"TAVRIN_USAGE_HOME", folder.path()}};
    TavrinService service({.id = "demo", .name = "Demo", .version = "1.2"});
    await([&](auto done) { service.ping.check(done); });
    const std::string system = RunningSystem::current().text();
    ASSERT_THAT(server.requests, Not(IsEmpty()));
    EXPECT_THAT(server.requests[0].head, HasSubstr("User-Agent: Tavrin/1.2 (" + system + "; "));
    EXPECT_EQ(server.requests[0].body["os"].text(), system);
    const FailureReport report = FailureReport::make({.code = "Reader-1"}, service.usage.config(), {});
    EXPECT_THAT(report.text, StartsWith("app 1.2 · " + system + " · "));
#ifdef __linux__
    EXPECT_THAT(server.requests[0].head + report.text, Not(HasSubstr("macOS")));
#endif
}

TEST(UsageService, AnAddressMustBeSecureOrLocal) {
    for (const char* off : {"", "OFF", "http://example.org", "https:///x", "ftp://localhost", "https://a b"}) {
        EXPECT_FALSE(serviceBase(off)) << off;
    }
    EXPECT_EQ(serviceBase("http://LOCALHOST:8080"), QUrl("http://localhost:8080/"));

    // A variable that is set but empty still outranks the pingURL given in code.
    const ScopedVariable address("TAVRIN_PING_URL", "");
    const TavrinService service({.id = "demo", .name = "Demo", .pingURL = "https://example.org/v1/"});
    EXPECT_FALSE(service.ping.available());
    EXPECT_FALSE(service.asksConsent());
}

}  // namespace
}  // namespace tavrin
