/*
 * Runs the kit's windows as a user would, finding widgets by their text and clicking them, against
 * a TavrinService whose news, API and ping addresses point to a local server. Results are checked
 * at both ends: the texts on screen, and the state the service holds or the request the server
 * got. Dialogs and answers arrive through the event loop, so the tests wait for them rather than
 * read at once. The last test holds a sheet of excessive size to the screen.
 */
#include <QApplication>
#include <QBuffer>
#include <QScrollArea>
#include <QScrollBar>

#include "appkit/NewsFixtures.h"
#include "appkit/views/NewsViews.h"
#include "appkit/views/PrivacySettings.h"
#include "appkit/views/ReportSheet.h"
#include "qtsupport/Driving.h"
#include "qtsupport/LocalServer.h"

namespace tavrin {
namespace {

using namespace trell;

// Encodes the picture as a PNG in memory, since Image::from takes the bytes of a file; value()
// throws if it refuses them.
News::Image smallPicture() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer file;
    picture.save(&file, "png");
    return News::Image::from(asBytes(file.data().toStdString())).value();
}

class KitViews : public testing::Test {
protected:
    const Scratch folder;
    LocalServer server;
    // Members are built in the order of their declaration: the homes must be redirected and the
    // key made before the service, which is given the public half of that key.
    const ScopedVariable homes[2] = {{"TAVRIN_NEWS_HOME", folder.path()}, {"TAVRIN_USAGE_HOME", folder.path()}};
    const NewsKeys::PrivateKey key = NewsKeys::generate();
    TavrinService service{{.id = "demo",
                           .name = "Demo",
                           .version = "1.2",
                           .newsURL = server.address("/demo.tnews"),
                           .apiURL = server.address("/v1"),
                           .pingURL = server.address("/v1"),
                           .trustedKeys = {{"main", NewsKeys::publicBase64(key)}},
                           .linkHosts = {"example.org"},
                           .privacyPolicy = "https://example.org/privacy",
                           .statsDetail = "The version, and whether it worked.",
                           .reportsDetail = "Offer to send a report"}};
};

TEST_F(KitViews, TheNewsBellOpensTheDrawer) {
    News news = newsOf({notice("a"), notice("b")});
    news.latest = {"2.0", {}, "https://example.org"};
    news.messages[0] = {"a",
                        News::Kind::update,
                        News::Launch::quiet,
                        "Version 2.0 is <b>out</b>",
                        "It reads two more formats, and long songs convert faster than before.",
                        {{"Download", "https://example.org/get"}, {"Q&A", "https://example.org/qa"}},
                        smallPicture()};
    server.status = 200;
    // Signed with the private half of the key that the service trusts as main, so that refresh
    // accepts the package.
    server.body = asText(NewsPackage::sign(news, "main", key, exampleRules));
    await([&](auto done) { service.news.refresh(done); });
    // Answered beforehand, or the consent dialog would open over the window once it is shown.
    // Reading b then leaves one of two messages unread, which is the number the bell names.
    service.usage.answer({});
    service.news.markRead("b");

    TavrinNewsModifier window(holder(column(0, {row(0, {stretch, new NewsBell(service)}), stretch})), service);
    window.resize(500, 420);
    window.show();
    EXPECT_EQ(shownWidget(window, "News")->accessibleName(), "News, 1 unread");
    EXPECT_FALSE(shownWidget(window, "Mark all read"));
    click(window, "News");
    EXPECT_THAT(shownTexts(window), Contains("Version 2.0 is <b>out</b>"));
    screenshot(window, "news");
    // By default a QLabel guesses whether its text is rich and would render the tags in a message,
    // so each label with text must be set to plain text.
    for (const QLabel* text : window.findChildren<QLabel*>()) {
        EXPECT_TRUE(text->text().isEmpty() || text->textFormat() == Qt::PlainText);
    }
    click(window, "Mark all read");
    EXPECT_EQ(shownWidget(window, "News")->accessibleName(), "News");
}

TEST_F(KitViews, UsageConsentIsAskedOnceAndDismissingItIsANo) {
    TavrinNewsModifier window(new QWidget, service);
    window.show();
    waitUntil([] { return QApplication::activeModalWidget(); });
    // The box is ticked and the dialog then closed without confirming: the tick must not count,
    // yet the question is settled and not asked again.
    click(window, "Send anonymous usage statistics");
    screenshot(*QApplication::activeModalWidget(), "consent");
    QApplication::activeModalWidget()->close();
    EXPECT_FALSE(service.asksConsent());
    EXPECT_FALSE(service.usage.settings().stats);
}

TEST_F(KitViews, UsageSettingsActAtOnce) {
    PrivacySettings view(service);
    view.resize(560, 440);
    view.show();
    EXPECT_FALSE(shownWidget(view, "Delete my data")->isEnabled());
    // At first there is no install ID to delete. Agreeing to reports creates one, so the button
    // works two clicks later, and as that consent still stands, a new ID replaces the deleted one.
    click(view, "Offer to send a report");
    // Counting is on until switched off, so a single click turns it off.
    click(view, "Count this copy (anonymous)");
    EXPECT_FALSE(service.ping.isOn());
    click(view, "Delete my data");
    waitUntil([&] { return service.usage.eraseMessage().has_value(); });
    EXPECT_THAT(shownTexts(view), Contains("Deleted. A new install ID was made."));
    screenshot(view, "privacy");
}

TEST_F(KitViews, TheRedactedReportThatIsShownIsTheOneSent) {
    service.usage.answer({.reports = true});
    // The sheet calls this again with the state of the box, so the report is made anew from the
    // facts: Lead is hidden at first and present after Include names.
    auto* sheet = new ReportSheet(nullptr, service, "Include names", [&](bool names) {
        return FailureReport::make(
            {.error = "track \"Lead\" is damaged", .code = "Reader-7", .summary = "ableton → logic"},
            service.usage.config(), {.names = names});
    });
    sheet->open();
    EXPECT_THAT(shownTexts(*sheet), Not(Contains(HasSubstr("Lead"))));
    screenshot(*sheet, "report");
    click(*sheet, "Include names");
    click(*sheet, "Send");
    // Close appears once the sending is over, so the request can be read from here on.
    waitUntil([&] { return shownWidget(*sheet, "Close"); });
    // A reference into the server's list, which must stay as it is while sent is in use.
    const Json& sent = server.requests.at(0).body;
    const std::vector<std::string> texts = shownTexts(*sheet);
    EXPECT_THAT(texts, Contains("Sent. Thank you."));
    // Every field of the request is shown, the text first.
    const auto shown = std::ranges::find_if(
        texts, [&](const std::string& text) { return text.starts_with(sent["text"].text().value()); });
    ASSERT_NE(shown, texts.end());
    for (const auto& [key, value] : sent.members()) {
        if (key == "text") continue;
        // Texts are shown bare, without JSON quotes, and other values as JSON.
        EXPECT_THAT(*shown, HasSubstr(key + ": " + value.text().value_or(value.serialise())));
    }
    EXPECT_THAT(*shown, HasSubstr("code: Reader-7"));
    EXPECT_EQ(sent["error"].text(), "track \"Lead\" is damaged");
    click(*sheet, "Close");
    settle();
}

TEST(Sheets, FitTheScreenAndScrollWhereTheyAreTooTall) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    const QSize room = screenRoom(&window);
    // Asks for a width of 5000 and 200 lines, so that both the width and the height have to be
    // limited.
    struct Tall : Sheet {
        explicit Tall(QWidget* parent) : Sheet(parent, "Tall", 5000) {
            QBoxLayout* lines = column(8);
            for (int line = 0; line < 200; ++line) lines->addWidget(label("Line " + std::to_string(line)));
            setContent(lines, 5000);
        }
    };
    auto* sheet = new Tall(&window);
    sheet->show();
    // Lets the layout finish, as the sizes and the scroll range are not final before.
    settle();
    EXPECT_LE(sheet->width(), room.width());
    EXPECT_LE(sheet->height(), room.height());
    auto* area = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    sheet->close();
}

}  // namespace
}  // namespace tavrin
