/*
 * Checks the news feature from the bare document up to a running center. The first tests work on
 * values alone: the JSON form, the rules, links, signing and the choice of visible messages,
 * several of them as tables whose rows alter a fresh News. The NewsFeed tests then sign packages,
 * serve them from a local server and let a NewsCenter fetch them. Further centers opened on the
 * same folder show what survives a restart.
 */
#include "appkit/JsonCoding.h"
#include "appkit/NewsFixtures.h"
#include "appkit/news/NewsCenter.h"
#include "appkit/news/NewsChecks.h"
#include "base/Text.h"
#include "qtsupport/Driving.h"
#include "qtsupport/LocalServer.h"

namespace tavrin {
namespace {

using namespace trell;
using namespace std::chrono_literals;

// A bare header passes as an image in the rules test, so the checks need no pixel data.
const Bytes pngHeader = fromHex("89504e470d0a1a0a 0000000d 49484452 00000002 00000003").value();

TEST(NewsDocument, HasOneJsonFormAndIsReadStrictly) {
    const std::string json =
        R"({"app":"demo","format":1,"generated":"2026-05-14T12:00:00Z","messages":[{"buttons":[],"id":"a","kind":"notice",)"
        R"("launch":"open_once","show":{"lang":["*"]},"text":"Some news.","title":"Hello"}],"serial":5,"ttl":86400})";
    const News news = newsOf({notice("a", News::Launch::openOnce)});
    EXPECT_EQ(asText(NewsPackage::payload(news)), json);
    // Reading tolerates an unknown key and takes a null latest as absent.
    EXPECT_EQ(parseJsonAs<News>(replaceAll(json, R"("serial")", R"("latest":null,"extra":1,"serial")")), news);

    // Each pair spoils one spot. Even ttl is required in the JSON, although newsOf never sets it.
    const std::pair<const char*, const char*> damages[] = {
        {"open_once", "open-once"}, {R"("lang":["*"])", ""}, {R"(,"ttl":86400)", ""},
        {":5,", R"(:"5",)"},        {"00Z", "00"},           {":5,", ":true,"}};
    for (auto [from, to] : damages) EXPECT_FALSE(parseJsonAs<News>(replaceAll(json, from, to))) << from;
}

TEST(NewsRules, NameEachProblem) {
    using Change = void (*)(News&, News::Message&);
    // Problems are compared as a whole list, so their order and wording count. A message is named
    // by its title, or by its id once the title is empty. In the passing title row, 79 letters are
    // followed by a flag made of two code points.
    const std::pair<Change, std::vector<std::string>> cases[] = {
        {[](News& n, auto&) { n.format = 2, n.serial = 0; }, {"format 2 is not 1", "serial must be 1 or more"}},
        {[](News& n, auto&) { n.app = "a_b", n.ttl = 3599; },
         {"app id 'a_b' (letters, digits and - only)", "ttl 3599 s (1 hour to 7 days)"}},
        {[](News& n, auto&) {
             n.latest = {"1.2-beta", {}, "http://example.org", ".5"};
         },
         {"latest version '1.2-beta' (digits and dots)", "download link: 'http://example.org' is not https",
          "latest min_os '.5'"}},
        {[](News& n, auto&) { n.messages.push_back(notice("a")); }, {"message 'Hello': id 'a' used twice"}},
        {[](News&, auto& m) { m.title = ""; }, {"message 'a': no title"}},
        {[](News&, auto& m) { m.title = std::string(79, 'x') + "🇸🇪", m.text = "a\nb"; }, {}},
        {[](News&, auto& m) { m.text = std::string(400, 'x') + "\u0085"; },
         {"message 'Hello': text longer than 400 characters", "message 'Hello': control characters in the text"}},
        {[](News&, auto& m) {
             // Only the label is reported: the link passes because scheme and host ignore case and
             // 443 is the usual https port.
             m.buttons = {{"", "HTTPS://EXAMPLE.org:443/x"}};
         },
         {"message 'Hello': button label '' (1–24 characters)"}},
        {[](News&, auto& m) { m.from = m.until = noon; }, {"message 'Hello': ends before it starts"}},
        {[](News&, auto& m) { m.image = News::Image::from(pngHeader); }, {}},
        {[](News&, auto& m) { m.image = News::Image::from(pngHeader), m.image->w = 3; },
         {"message 'Hello': image: the file does not match its description"}},
        {[](News&, auto& m) { m.image = News::Image::from(pngHeader), m.image->sha256 = "00"; },
         {"message 'Hello': image: the checksum does not match"}},
        {[](News&, auto& m) {
             // Height comes before width in this JPEG header: 000a is 10 and 0201 is 513, one
             // pixel too wide.
             m.image = News::Image::from(fromHex("ffd8 ffe0 0004 0000 ffc0 0011 08 000a 0201 03").value());
         },
         {"message 'Hello': image: 513 × 10 px (at most 512 × 512)"}},
    };
    for (const auto& [change, problems] : cases) {
        News news = newsOf({notice("a")});
        // The row that appends a message may reallocate the vector, so a change must not use its
        // Message reference after growing messages.
        change(news, news.messages[0]);
        EXPECT_EQ(news.problems(exampleRules), problems);
    }
}

TEST(NewsRules, LinksGoOnlyToTheAllowedHosts) {
    // Hosts must match exactly, so a www subdomain of an allowed host is refused. An accepted link
    // would yield an empty string here and fail the substring match.
    const std::pair<const char*, const char*> cases[] = {
        {"example.org/x", "is not a web address"},
        {"https://example.org\\@evil.test", "is not a web address"},
        {"https://example.org@evil.test", "has a user name or password in it"},
        {"https://example.org:8443", "uses port 8443"},
        {"https://www.example.org", "'www.example.org' is not one of the allowed hosts"},
    };
    for (auto [link, problem] : cases)
        EXPECT_THAT(NewsLinks::problem(link, exampleRules).value_or(""), HasSubstr(problem));
}

TEST(NewsPackage, SignsAsRFC8032Says) {
    const auto backup = NewsKeys::readBackupFile(
        "key id: k\nprivate: " +
        toBase64(fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb").value()));
    const NewsKeys::PrivateKey key = backup.value().key;
    EXPECT_EQ(toHex(Ed25519::publicKey(key)), "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    EXPECT_EQ(toHex(Ed25519::sign(asBytes("r"), key)),
              "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
              "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    EXPECT_EQ(NewsKeys::readBackupFile(NewsKeys::backupFile(key, "k")).value().key, key);

    const Bytes package = NewsPackage::sign(newsOf({}), "k", key, exampleRules);
    // The header "TNEWS1\nk\n" takes 9 bytes and the signature the next 64. The signature covers
    // header plus payload, so the key id cannot be changed without breaking it.
    const std::string message = "TNEWS1\nk\n" + std::string(asText(package).substr(9 + 64));
    EXPECT_TRUE(Ed25519::verify(asBytes(message), ByteView(package).subspan(9, 64), Ed25519::publicKey(key)));
}

TEST(NewsLogic, ShowsAMessageOnlyToItsAudience) {
    using Change = void (*)(News&, News::Message&);
    // The reader has version 1.9, system 14.5 and language en-GB, at noon. Both time limits are
    // inclusive. Versions compare by number, part by part: 1.9.0 equals 1.9 and so is not below
    // it, while 1.10 is above.
    const std::pair<Change, bool> cases[] = {
        {[](News&, auto& m) { m.from = m.until = noon; }, true},
        {[](News&, auto& m) { m.until = noon - 1s; }, false},
        {[](News&, auto& m) { m.show.belowVersion = "1.9.0"; }, false},
        {[](News&, auto& m) { m.show.belowVersion = "1.10", m.show.minVersion = "1.9"; }, true},
        {[](News&, auto& m) { m.show.minOS = "14.6"; }, false},
        {[](News&, auto& m) {
             // EN matches en-GB regardless of case; an empty list, in the next row, matches
             // nobody.
             m.show.lang = {"fr", "EN"};
         },
         true},
        {[](News&, auto& m) { m.show.lang = {}; }, false},
        {[](News& n, auto& m) { m.kind = News::Kind::update, n.latest = {"2"}; }, true},
        {[](News& n, auto& m) { m.kind = News::Kind::update, n.latest = {"1.9"}; }, false},
        {[](News& n, auto& m) {
             // Version 2 is newer, but it needs system 15 and the reader has 14.5, so the update
             // stays hidden.
             m.kind = News::Kind::update, n.latest = {"2", {}, "", "15"};
         },
         false},
    };
    for (const auto& row : cases) {
        News news = newsOf({notice("a")});
        row.first(news, news.messages[0]);
        // The bool serves as the expected size, 1 or 0. The row must be a reference, or the
        // subtraction would not give its index.
        EXPECT_THAT(NewsLogic::visible(news, {"1.9", "14.5", {"en-GB"}}, noon), SizeIs(row.second)) << &row - cases;
    }
}

class NewsFeed : public testing::Test {
protected:
    std::string signedPackage(const News& news, const std::string& keyID = "main") const {
        return std::string(asText(NewsPackage::sign(news, keyID, key, exampleRules)));
    }
    // Waits until refresh calls back, so callers can check the center's state right away.
    void fetch(NewsCenter& center, const std::string& package, int status = 200) {
        server.status = status;
        server.body = package;
        await([&](auto done) { center.refresh(done); });
    }

    const NewsKeys::PrivateKey key = NewsKeys::generate();
    const Scratch folder;
    LocalServer server;
    // Must stay below key, folder and server, because members are initialized in declaration order
    // and this one reads all three.
    NewsConfig config{"demo",       server.url("/demo.tnews"), {{"main", Ed25519::publicKey(key)}},
                      exampleRules, {"1.2", "14.5", {"en"}},   folder / "News"};
};

TEST_F(NewsFeed, ABadDownloadIsNamedAndTheOldNewsStays) {
    NewsCenter center(config);
    const News good = newsOf({notice("a")});
    fetch(center, signedPackage(good));
    ASSERT_EQ(center.news(), good);

    // Serial 6 is newer than the stored 5, which leaves the app id as the only fault.
    News foreign = newsOf({}, 6);
    foreign.app = "other";
    // "spare" is signed with the right key, yet its id is not in the trusted list. The header with
    // "main" is 12 bytes, so the signature ends at byte 76 and a cut at 70 falls inside it.
    const std::pair<std::string, const char*> cases[] = {
        {replaceAll(signedPackage(good), "Hello", "Jello"),
         "the signature does not match: the package was changed or signed with another key"},
        {signedPackage(good, "spare"), "signed with an unknown key 'spare'"},
        {signedPackage(newsOf({}, 4)), "the news breaks the rules: serial 4 is older than 5, already seen"},
        {signedPackage(foreign), "the news breaks the rules: the package is for 'other'"},
        {signedPackage(good).substr(0, 70), "not a Tavrin news package"},
    };
    for (const auto& [package, error] : cases) {
        fetch(center, package);
        EXPECT_EQ(center.lastError(), error);
    }
    fetch(center, "", 404);
    EXPECT_EQ(center.lastError(), "the news inside cannot be read: the server answered 404");
    // The body holds 2 MiB, twice the limit, while promisedBytes is set to 1 GiB.
    server.promisedBytes = 1 << 30;
    fetch(center, std::string(2 << 20, 'x'));
    EXPECT_EQ(center.lastError(), "the package is larger than 1 MiB");

    EXPECT_TRUE(center.state().lastFailed);
    EXPECT_EQ(center.news(), good);
    // A new center gets the news from the folder without a refresh.
    EXPECT_EQ(NewsCenter(config).news(), good);
    EXPECT_THAT(server.requests.back().head, HasSubstr("User-Agent: Tavrin/1.2\r\n"));
    // The configured language is en, but the request does not reveal it.
    EXPECT_THAT(server.requests.back().head, testing::AllOf(HasSubstr("Accept-Language: *"), Not(HasSubstr("Cookie"))));
    // Stored news counts only while its key is trusted.
    config.trusted.clear();
    EXPECT_FALSE(NewsCenter(config).news());
}

TEST_F(NewsFeed, OpensAtLaunchUntilSeenOrRead) {
    // Without a url the new center has only the folder to go by. Each call is a real launch that
    // can change the stored state, so the order of the calls below matters.
    const auto opensAfterRestart = [&] {
        NewsConfig offline = config;
        offline.url.reset();
        NewsCenter restarted(offline);
        restarted.launch();
        return restarted.isOpen();
    };
    NewsCenter center(config);
    fetch(center, signedPackage(newsOf({notice("once", News::Launch::openOnce)})));
    EXPECT_TRUE(opensAfterRestart());
    // The first launch used up open_once, and that was remembered on disk.
    EXPECT_FALSE(opensAfterRestart());

    center.markRead("once");
    center.setOpenAtLaunch(false);
    fetch(center, signedPackage(newsOf({notice("urgent", News::Launch::openUntilRead)}, 6)));
    // The new package no longer contains "once", so its read mark is dropped.
    EXPECT_THAT(center.state().read, IsEmpty());
    // Opening until read overrides the switched-off setting and repeats at each launch until the
    // message is marked read.
    EXPECT_TRUE(opensAfterRestart());
    EXPECT_TRUE(opensAfterRestart());
    center.markAllRead();
    EXPECT_FALSE(opensAfterRestart());
}

}  // namespace
}  // namespace tavrin
