/*
 * Drives the app's windows through Qt as a user would and checks both what they show and what the
 * queue behind them did. A fixture joins a real Queue to a real MainWindow; a test writes songs
 * into a temporary folder, adds them, waits for a job to reach a state, clicks or types, then
 * reads widgets by id and files by path. Analysis and conversion go on while events are handled,
 * so a check on their result has to follow waitForState, waitForRun or waitUntil. Free functions
 * between the tests measure layout and return lists of offending texts, so that a failed check
 * names the widget. State in Tavrin::shared() outlives a test's own window, so tests that open the
 * news close it again.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "app/AppFixtures.h"
#include "app/desktop/Desktop.h"
#include "app/ui/EffectsSheet.h"
#include "app/ui/InfoSheets.h"
#include "app/ui/JobRow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OpenPanel.h"
#include "app/ui/SettingsWindow.h"
#include "app/ui/Tavrin.h"
#include "base/Text.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "qtsupport/LocalServer.h"

namespace trellan {
namespace {

// The default target once its writer is there, else the one writer that the kit has for sure.
DAWFormat writtenTarget() { return formatRow(DAWFormat::dawproject).write ? DAWFormat::dawproject : DAWFormat::midi; }

// Members are built in the order of their declaration and destroyed in reverse, and window holds a
// reference to queue. Queue therefore has to stay declared first, so that it is there before the
// window and outlives it.
class Window : public AppTest {
protected:
    // The least analysis time is set before a test can add a song. Its 50 ms keep a small song in
    // the analysing state long enough for the window to be checked in it. The size is fixed at 860
    // by 600, so layout checks start from a known width.
    Window() {
        queue.leastAnalysis = std::chrono::milliseconds(50);
        window.resize(860, 600);
        window.show();
        settle();
    }

    // Finds the row by the address of its job, not by name, so two songs of the same name are told
    // apart. Hidden rows are passed over, and a job without a visible row gives null. The pointer
    // is best fetched anew after the window changes instead of being kept.
    JobRow* rowOf(const Job& job) const {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            auto* shown = dynamic_cast<JobRow*>(widget);
            if (shown && shown->job().get() == &job && shown->isVisible()) return shown;
        }
        return nullptr;
    }

    Queue queue;
    // Counts calls of the window's callback for opening Settings. The tests build a SettingsWindow
    // of their own where they need one, so a click on "Options…" raises this number and opens
    // nothing.
    int settingsOpened = 0;
    MainWindow window{queue, Tavrin::shared(), [this] { ++settingsOpened; }, [] {}};
};

// Three songs are written below the folder but one job is expected: the file whose name starts
// with a dot and the one in the Backup folder are passed over.
TEST_F(Window, AddsAFolderOnceAndConvertsIntoFreeNames) {
    screenshot(window, "empty");
    const Path songs = folder / "Songs";
    const Path song = writeSongWithDelay(songs / "Song.xrns");
    writeMidiSong(songs / ".Hidden.mid");
    writeMidiSong(songs / "Backup" / "Song.mid");
    const Bytes original = readFile(song);

    // The same folder is added twice on purpose. The second call must find the song already queued
    // and add nothing, so the size stays 1.
    queue.add({songs});
    queue.add({songs});
    ASSERT_THAT(queue.jobs(), SizeIs(1));
    // Read before any wait, while the 50 ms of least analysis still hold the song back. A wait
    // placed above this line could let the headline move on to "1 file ready".
    EXPECT_EQ(shownText(window, "Headline"), "Analysing…");
    screenshot(window, "analysing");
    const Job& job = *queue.jobs().front();
    waitForState(job, State::waiting);
    EXPECT_EQ(shownText(window, "Headline"), "1 file ready");

    // The target is picked by the name it shows, and the expected extension below comes from the
    // same writtenTarget(). The test thus holds whether DAWproject can be written here or MIDI
    // stands in for it.
    pick(window, "Convert to", displayName(writtenTarget()));
    EXPECT_EQ(shownText(window, "Convert"), "Convert 1 File");
    click(window, "Convert");
    waitForRun(queue);
    ASSERT_TRUE(job.state.isDone()) << job.state.message;
    EXPECT_EQ(job.output, songs / ("Song." + fileExtension(writtenTarget())));
    EXPECT_THAT(shownText(window, "Headline"), StartsWith("1 of 1 converted"));
    EXPECT_TRUE(shownWidget(window, "Show all in Finder"));
    {
        // No file manager answers on the bus of the tests: the folder opens as links do.
        QTextBrowser opened;
        // Qt calls the named slot on the given object for file URLs from here on, so the browser's
        // source records what the app asked to open. The handler is taken off again inside this
        // block, before the browser is destroyed.
        QDesktopServices::setUrlHandler("file", &opened, "setSource");
        click(window, "Show in Finder");
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(opened.source(), QUrl::fromLocalFile(QString::fromStdString(songs.string())));
        EXPECT_THAT(shownTexts(window), Not(Contains("Nothing here can open its folder")));
    }
    click(window, "To do");
    EXPECT_THAT(shownTexts(window), Contains("To do by hand in the new project"));
    screenshot(window, "converted");

    click(window, "Clear");
    EXPECT_FALSE(shownWidget(window, "Headline"));
    // The second run starts from a cleared queue, so the queue cannot know the earlier output. The
    // name "Song." is taken on disk by then, and the new file has to become "Song 2." instead of
    // overwriting it.
    queue.add({song});
    waitForState(*queue.jobs().front(), State::waiting);
    click(window, "Convert");
    waitForRun(queue);
    EXPECT_EQ(queue.jobs().front()->output, songs / ("Song 2." + fileExtension(writtenTarget())));
    // The bytes read before the first run are compared after two conversions beside the source,
    // which shows that the source itself was not written to.
    EXPECT_EQ(readFile(song), original);
}

TEST_F(Window, GoesOnAfterAFailureAndStopsBetweenJobs) {
    queue.setTarget(DAWFormat::midi);
    // The order matters: the first job is a MIDI file for a MIDI target and is bound to fail,
    // while the two tracker songs can be converted. The failure thus comes before the jobs that
    // must survive it.
    queue.add({writeMidiSong(folder / "Already.mid"), writeSongWithDelay(folder / "Song.xrns"),
               writeSongWithDelay(folder / "Later.xrns")});
    // This is a copy of the list, so the indexes below keep naming the same jobs whatever the
    // queue does with its own list.
    const auto jobs = queue.jobs();
    for (const JobPtr& job : jobs) waitForState(*job, State::waiting);

    // The button is looked up before the run starts, and findChild also finds it while it is
    // hidden. Its click() then acts directly on the pointer, with no search between starting the
    // run and stopping it.
    auto* stop = window.findChild<QPushButton*>("Stop");
    click(window, "Convert");
    stop->click();  // while the first is converted
    waitForRun(queue);
    EXPECT_EQ(jobs[0]->state, JobState::failed("Already a MIDI file"));
    EXPECT_EQ(jobs[0]->failure->code, "TrellanApp-372");
    EXPECT_TRUE(jobs[1]->state.is(State::waiting));
    // Stopping lets the current job end and leaves the rest untouched: job 0 has failed, jobs 1
    // and 2 are still ready, hence 2 and 1 in the headline.
    EXPECT_EQ(shownText(window, "Headline"), "2 files ready · 1 failed");

    click(window, "Convert");
    waitForRun(queue);
    EXPECT_TRUE(jobs[1]->state.isDone());
    EXPECT_TRUE(jobs[2]->state.isDone());
    // The second run takes the two waiting songs and leaves the failed one alone, yet the total
    // still counts it: 2 converted of 3, with 1 failed. The middle of the headline is not
    // compared, only its start and end.
    EXPECT_THAT(shownText(window, "Headline"), StartsWith("2 of 3 converted · "));
    EXPECT_THAT(shownText(window, "Headline"), testing::EndsWith(" · 1 failed"));

    JobRow* failed = rowOf(*jobs[0]);
    ASSERT_TRUE(failed);
    EXPECT_THAT(shownTexts(*failed), Contains("Already a MIDI file"));
    screenshot(window, "failed");
    // Retry starts a run by itself, without a click on Convert. Source and target are unchanged,
    // so the same failure is the right outcome; what is tested is that the job goes through a run
    // again and ends.
    click(*failed, "Retry");
    waitForRun(queue);
    EXPECT_TRUE(jobs[0]->state.is(State::failed));
}

TEST_F(Window, ShowsTheWholeOfALongFailure) {
    queue.add({writeMidiSong(folder / "Song.mid")});
    Job& job = *queue.jobs().front();
    waitForState(job, State::waiting);
    // The start has 24 characters, " word0" to " word9" add 60 and " word10" to " word39" add 210,
    // so the message is 294 characters long. That is far more than the two lines which the row
    // gives it.
    std::string message = "not a readable Live set:";
    for (int word = 0; word < 40; ++word) message += " word" + std::to_string(word);
    // The state is set by hand, with no run behind it, so that the text is known exactly. settle()
    // follows to let the window take it up before its labels are measured.
    job.setState(JobState::failed(message));
    settle();

    auto* shown = qobject_cast<QLabel*>(shownWidget(window, "Failure"));
    ASSERT_TRUE(shown);
    // What is drawn may be shortened, but the accessible description has to carry the full
    // message, so that a screen reader loses nothing.
    EXPECT_EQ(shown->accessibleDescription().toStdString(), message);
    // Two whole lines, neither cut through.
    EXPECT_GE(shown->height(), 2 * shown->fontMetrics().height());
    // Checked before the click as well as after it: a view of the whole message that was open from
    // the start would otherwise pass the test without the click doing anything.
    EXPECT_FALSE(shownWidget(window, "Whole failure"));
    QTest::mouseClick(shown, Qt::LeftButton);
    settle();
    EXPECT_EQ(shownText(window, "Whole failure"), message);
    screenshot(window, "long failure");

    // A message that takes one line in a wide window takes two in a narrow one, with the news beside it.
    const std::string shorter = "Cannot read Song.mid: its last track ends early";
    job.setState(JobState::failed(shorter));
    // The news belongs to the shared Tavrin and not to this fixture's window. It is opened to take
    // width from the rows and closed at the end of the test, as an open one would narrow the
    // windows of later tests in the same process.
    Tavrin::shared().news.setOpen(true);
    window.resize(window.minimumSize());
    settle();
    // The label is searched for again after the new message and the new size, so the checks do not
    // depend on the earlier label still being the one in use.
    shown = qobject_cast<QLabel*>(shownWidget(window, "Failure"));
    ASSERT_TRUE(shown);
    // A precondition of the next check: the text must really be wider than the label on one line.
    // With a font that let it fit, asking for two lines would say nothing about wrapping.
    ASSERT_LT(shown->width(), shown->fontMetrics().horizontalAdvance(tavrin::qt(shorter)));
    EXPECT_GE(shown->height(), 2 * shown->fontMetrics().height());
    screenshot(window, "narrow failure");
    Tavrin::shared().news.setOpen(false);
}

TEST_F(Window, CutsNothingThroughAtTheLeastSizeWithTheNewsOpen) {
    queue.setTarget(DAWFormat::ableton);
    queue.add({writeSongWithDelay(folder / "A song with a rather long name to shorten.xrns"),
               writeMidiSong(folder / "Song.mid")});
    for (const JobPtr& job : queue.jobs()) waitForState(*job, State::waiting);
    // One job stays ready and the other is given a long failure by hand, so that both kinds of row
    // are measured at the least size in the same window.
    queue.jobs()[1]->setState(JobState::failed("not a readable Live set: its compressed data is damaged (deflate "
                                               "stream error)"));
    for (const bool news : {false, true}) {
        Tavrin::shared().news.setOpen(news);
        window.resize(window.minimumSize());
        settle();
        // The window must fit the screen's room, unless that room is narrower than the window's
        // own smallest width. On a screen 600 wide with a smallest width of 680, for example, 680
        // would be accepted.
        EXPECT_LE(window.width(), std::max(tavrin::screenRoom(&window).width(), MainWindow::smallest.width()));
        EXPECT_THAT(cutWidgets(window), IsEmpty()) << "news " << news;
        screenshot(window, news ? "least size with news" : "least size");
    }
    Tavrin::shared().news.setOpen(false);
}

TEST_F(Window, TabsFromTopToBottom) {
    queue.setTarget(DAWFormat::ableton);
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    settle();
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the app is active, and the loop below
    // would then end at once with an empty order.
    QApplication::setActiveWindow(&window);
    shownWidget(window, "Add Files…")->setFocus();
    std::vector<std::string> order;
    // Tab is sent to whatever has the focus until a name comes up again, which means that the
    // round is complete. The limit of 30 steps ends the loop too, should the names keep changing.
    for (int step = 0; step < 30 && QApplication::focusWidget(); ++step) {
        const std::string name = QApplication::focusWidget()->objectName().toStdString();
        if (std::ranges::count(order, name)) break;
        order.push_back(name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // A name that was not reached gives the size of the list, one past the last place, so it
    // compares as later than the names found.
    const auto place = [&](const char* name) { return std::ranges::find(order, name) - order.begin(); };
    const char* expected[] = {"Add Files…",  "Clear",      "News",    "Help",     "About",  "Effects",
                              "Instruments", "Convert to", "Save to", "Options…", "Convert"};
    // Neighbours are compared in pairs, and other widgets may come between them. A name missing in
    // the middle fails with its successor: its place is the list's size, which is not less than
    // the place of the next.
    for (size_t index = 1; index < std::size(expected); ++index) {
        EXPECT_LT(place(expected[index - 1]), place(expected[index]))
            << expected[index] << " in " << trell::join(order, ", ");
    }
    // The last name has no successor to expose it. If Convert were never reached, its place would
    // equal the size and still pass the loop above, so it is checked on its own.
    EXPECT_LT(place("Convert"), std::ssize(order));
}

TEST_F(Window, ReturnInAnOpenListOnlyChooses) {
    queue.add({writeMidiSong(folder / "Song.mid")});
    const Job& job = *queue.jobs().front();
    waitForState(job, State::waiting);
    window.activateWindow();
    // Keys are sent once the window is active, as focus and the opening of a popup depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* picker = qobject_cast<QComboBox*>(shownWidget(window, "Convert to"));
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Space);
    // The open list is the picker's view, a widget of its own. The arrow and Return have to go
    // there; sent to the picker, they would not take the way that a user's keys take while the
    // list is open.
    QWidget* list = picker->view();
    waitUntil([&] { return list->isVisible(); });
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_FALSE(list->isVisible());
    // One step up from the target that a new queue starts with is Logic. That the target changed
    // shows Return reached the list, and the next two checks show it did not start a conversion as
    // well.
    EXPECT_EQ(queue.target(), DAWFormat::logic);
    EXPECT_FALSE(queue.running());
    EXPECT_TRUE(job.state.is(State::waiting));

    // With the list closed, Return is the window's again.
    QTest::keyClick(picker, Qt::Key_Return);
    // A small song may be converted before this line is reached, so a run that goes on and a job
    // that has already left the waiting state both count as proof that Return started one.
    EXPECT_TRUE(queue.running() || !job.state.is(State::waiting));
    // The run is brought to its end here, so the queue and the window are not torn down in the
    // middle of it.
    waitForRun(queue);
}

TEST_F(Window, ShowsASongAddedDuringARunAsTheRunWillLeaveIt) {
    // The first song is added with a least analysis of three seconds and the second with none. The
    // second is ready early while the first holds up the run, which leaves time to add a third
    // song during it.
    queue.leastAnalysis = std::chrono::seconds(3);
    queue.add({writeMidiSong(folder / "First.mid")});
    queue.leastAnalysis = {};
    queue.add({writeMidiSong(folder / "Second.mid")});
    const JobPtr second = queue.jobs()[1];
    waitForState(*second, State::waiting);
    click(window, "Convert");  // which waits for the first song's analysis
    queue.add({writeMidiSong(folder / "Added.mid")});
    const JobPtr added = queue.jobs()[2];
    waitForState(*added, State::waiting);
    // The labels below mean something only while the run still waits for the first song. Had it
    // ended already, the test would stop here and not report a wrong label.
    ASSERT_TRUE(queue.running());
    settle();
    // Both songs are in the waiting state, yet they must read differently. The second was there
    // when Convert was clicked and will be converted in this run, while the added one came later
    // and stays as it is.
    EXPECT_THAT(shownTexts(*rowOf(*second)), Contains("Queued"));
    EXPECT_THAT(shownTexts(*rowOf(*added)), Contains("Ready"));
    screenshot(window, "added during a run");
    waitForRun(queue);
    EXPECT_TRUE(added->state.is(State::waiting));
    // First and Second are converted and Added is left, so the headline counts 1 ready and 2
    // converted, and the button offers just the one file.
    EXPECT_EQ(shownText(window, "Headline"), "1 file ready · 2 converted");
    EXPECT_EQ(shownText(window, "Convert"), "Convert 1 File");
}

// The shortened texts that do not end in "…" after a whole word of the text.
std::vector<std::string> textsCutThrough(const QWidget& root) {
    std::vector<std::string> cut;
    // ShortLabel has no meta-object of its own, so Qt's search by type would hand over every QLabel.
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        const auto* text = dynamic_cast<const tavrin::ShortLabel*>(label);
        if (text == nullptr || !text->isVisible()) continue;
        // Line breaks and runs of spaces are collapsed first, as a label that shows its text with
        // single spaces has not shortened it.
        const QString whole = text->text().simplified();
        const QString shown = text->shown();
        if (shown == whole) continue;
        const QString start = shown.chopped(1);
        // For the text "Drum tracks", "Drum…" is fine: its start "Drum" is followed by a space.
        // "Drum tr…" is reported, as the next character "a" is a letter. The comparison of sizes
        // comes first because indexing at the full length would read past the end.
        const bool atAWord = shown.endsWith(QChar(0x2026)) && whole.startsWith(start) &&
                             (whole.size() == start.size() || !whole[start.size()].isLetterOrNumber());
        // A file name keeps its end, and is shortened in the middle.
        const bool fileName = whole.contains('.') && !whole.contains(' ') && shown.contains(QChar(0x2026));
        // The entry holds both the shown and the whole text, so a failed IsEmpty() prints which
        // label was cut and where.
        if (!atAWord && !fileName) cut.push_back(shown.toStdString() + " of " + whole.toStdString());
    }
    return cut;
}

TEST_F(Window, ShowsEveryTextWholeOrShortenedAtAWord) {
    queue.setTarget(DAWFormat::logic);
    // The list holds pointers to members, so one loop can switch on five different options. The
    // more options differ from their defaults, the longer the line that names them, which is what
    // the width has to cope with.
    for (bool Options::*option : {&Options::sampleChords, &Options::chordsBySound, &Options::logicExsSampler,
                                  &Options::logicDrumTracks, &Options::writeTodoFile}) {
        queue.setOption(option, true);
    }
    // This option is on by default, so it has to be switched off to count as changed, unlike those
    // in the loop.
    queue.setOption(&Options::replaceMissing, false);
    queue.setFxDevices(DAWFormat::logic, {{"live.Reverb", "logic.Space"}});
    queue.setInstDevices(DAWFormat::logic, {{"live.InstrumentVector", "logic.RetroSynth"}});
    queue.add({writeSongWithDelay(folder / "A tracker song.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    const int room = tavrin::screenRoom(&window).width();
    // The widest case is 860, or the screen's room where that is smaller, since a window could not
    // be relied on to reach a width beyond the screen. The other is the least width the window
    // allows.
    for (const int width : {std::min(860, room), window.minimumWidth()}) {
        window.resize(width, 600);
        settle();
        EXPECT_THAT(cutWidgets(window), IsEmpty()) << width;
        EXPECT_THAT(textsCutThrough(window), IsEmpty()) << width;
        // The options that differ from their defaults are named whole, also where they take more than a line.
        const auto* changed = dynamic_cast<const tavrin::ShortLabel*>(shownWidget(window, "Changed options"));
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->shown().toStdString(), changed->text().toStdString()) << width;
        screenshot(window, "texts at " + std::to_string(width));
    }
}

// A label that shows less than its text while its row has room to spare beside it.
std::vector<std::string> textsCutWithRoomBeside(const QWidget& row) {
    std::vector<std::string> cut;
    for (const QLabel* label : row.findChildren<QLabel*>()) {
        const auto* text = dynamic_cast<const tavrin::ShortLabel*>(label);
        if (text == nullptr || !text->isVisible() || text->shown() == text->text().simplified()) continue;
        // How many more pixels the label would need to show its text in full. It is compared with
        // the free room further down.
        const int wanted = text->sizeHint().width() - text->width();
        // The room between the label's block and whatever stands next to it on the right.
        const int end = text->mapTo(&row, QPoint(text->width(), 0)).x();
        // Starts at the row's right edge, which is the limit for a label with nothing to its
        // right. The loop then moves it left to the nearest visible widget that begins at or after
        // the label's end.
        int next = row.width();
        for (const QWidget* other : row.findChildren<QWidget*>()) {
            const int left = other->mapTo(&row, QPoint()).x();
            // The label's own holders are left out, since they surround it instead of standing
            // beside it. Height is not looked at, so a widget on another line of the row also
            // counts as a neighbour.
            if (other->isVisible() && !other->isAncestorOf(text) && other != text && left >= end)
                next = std::min(next, left);
        }
        // With 40 pixels wanted, the gap has to exceed 52 to be reported: 60 free pixels would
        // have held the text, 50 are accepted as too tight. The 12 are slack for the spacing
        // between neighbours.
        if (next - end > 12 + wanted) cut.push_back(text->shown().toStdString());
    }
    return cut;
}

TEST_F(Window, ShowsAConvertedRowWholeWhereItHasRoom) {
    queue.setTarget(DAWFormat::logic);
    window.resize(window.minimumWidth(), 600);
    queue.add({writeSongWithDelay(folder / "Evening tracker jam with a long name.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    click(window, "Convert");
    waitForRun(queue);
    ASSERT_TRUE(queue.jobs().front()->state.isDone()) << queue.jobs().front()->state.message;
    // The song is converted once, and the finished row is then laid out at two widths. The row is
    // looked up again for each, after the resize has settled.
    for (const int width : {window.minimumWidth(), 760}) {
        window.resize(width, 600);
        settle();
        JobRow* row = rowOf(*queue.jobs().front());
        ASSERT_TRUE(row);
        EXPECT_THAT(shownTexts(*row), Contains("Renoise song (Beta) → Logic Pro")) << width;
        EXPECT_THAT(textsCutWithRoomBeside(*row), IsEmpty()) << width;
        screenshot(window, "converted row at " + std::to_string(width));
    }
}

// The entries that a picker would shorten were they chosen.
std::vector<std::string> pickersCut(const QWidget& root) {
    std::vector<std::string> cut;
    for (const QComboBox* picker : root.findChildren<QComboBox*>()) {
        if (!picker->isVisible()) continue;
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = picker->isEditable();
        // Asks the style for the part of the picker that holds its text, without the frame and the
        // arrow. The picker's full width would let an entry pass that the arrow covers.
        const QRect room =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
        // Goes through the entries and not just the current text, so a picker that looks fine now
        // is still reported if another choice would not fit.
        for (int item = 0; item < picker->count(); ++item) {
            if (picker->fontMetrics().horizontalAdvance(picker->itemText(item)) > room.width()) {
                cut.push_back(picker->itemText(item).toStdString());
            }
        }
    }
    return cut;
}

TEST_F(Window, OpensItsSheetsWithinTheScreen) {
    queue.setTarget(DAWFormat::logic);
    // The limiter's options name Logic's "Adaptive Limiter", a long entry for a picker.
    for (const Path& song :
         {writeSongWithDelay(folder / "Song.xrns"), writeSongAfterAMissingUnit(folder / "Drums.dawproject")}) {
        // Clearing first makes front() the song of this round. Both songs were written before the
        // loop began, as the braces of the loop are evaluated once.
        queue.clear();
        queue.add({song});
        waitForState(*queue.jobs().front(), State::waiting);
        settle();
        const QRect screen = window.screen()->availableGeometry();
        for (const std::string name : {"Effects", "Instruments"}) {
            click(window, name);
            QWidget* sheet = QApplication::activeModalWidget();
            ASSERT_TRUE(sheet);
            QWidget* done = shownWidget(*sheet, name + " Done");
            // The sheet opens before its contents are ready, and Done becomes enabled when they
            // are. Measuring earlier would measure a sheet without its rows.
            waitUntil([&] { return done->isEnabled(); });
            settle();
            EXPECT_LE(sheet->width(), screen.width()) << name;
            EXPECT_LE(sheet->height(), screen.height()) << name;
            // The buttons are in view without scrolling, and the rows fit the sheet's width.
            const QRect button(done->mapTo(sheet, QPoint()), done->size());
            // The button's place is translated into the sheet's coordinates before it is compared.
            // A button that lay below the visible part of a scrolled area would fall outside the
            // sheet's rectangle and fail here.
            EXPECT_TRUE(sheet->rect().contains(button)) << name;
            EXPECT_THAT(cutWidgets(*sheet), IsEmpty()) << name;
            // Chosen for the group, a long entry is marked so in the effect's own picker.
            for (auto* group : sheet->findChildren<QComboBox*>()) {
                const int adaptive = group->findText("Adaptive Limiter", Qt::MatchStartsWith);
                // Pickers for other groups are passed over, and so is a Limiter picker without
                // this entry. In a sheet that has no such group the loop ends without a choice,
                // and only the layout checks apply.
                if (group->accessibleName() != "Limiter becomes" || adaptive < 0) continue;
                // setCurrentIndex() alone does not emit activated(), which Qt keeps for choices
                // made by the user. It is emitted by hand, so the sheet treats the change as a
                // user's choice.
                group->setCurrentIndex(adaptive);
                Q_EMIT group->activated(adaptive);
                settle();
                std::vector<std::string> picked;
                // The pickers are collected afresh after the choice. The outer loop is then left
                // with break, as the list it walks was taken before the choice changed the sheet.
                for (const auto* each : sheet->findChildren<QComboBox*>())
                    picked.push_back(each->currentText().toStdString());
                EXPECT_THAT(picked, Contains("Adaptive Limiter (as above)"));
                break;
            }
            EXPECT_THAT(pickersCut(*sheet), IsEmpty()) << name;
            screenshot(*sheet, name + " sheet of " + fileName(song));
            // Cancel closes the sheet without keeping the choice, so the next sheet and the next
            // song start from the defaults.
            click(*sheet, name + " Cancel");
            settle();
        }
    }
}

TEST_F(Window, AnswersTheKeysOfItsMenusAndSettings) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    // The panel is reached as the active modal widget and checked with dynamic_cast, so another
    // dialog opened by Ctrl+O would give null and stop the test.
    auto* panel = dynamic_cast<OpenPanel*>(QApplication::activeModalWidget());
    ASSERT_TRUE(panel);
    panel->reject();
    settle();

    SettingsWindow settings(queue);
    // Escape and the platform's own sequence for closing must both hide the window. The same
    // object is shown again for the second round, so it also has to survive being closed.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        settings.show();
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        QTest::keySequence(&settings, keys);
        settle();
        EXPECT_FALSE(settings.isVisible()) << keys.toString().toStdString();
    }
    // The list shows no focus of its own, so Tab passes it by.
    EXPECT_EQ(window.findChild<QScrollArea*>("Jobs")->focusPolicy(), Qt::NoFocus);
}

TEST_F(Window, KeepsALeftOutEffectForTheSongAndCancelKeepsNothing) {
    queue.setTarget(DAWFormat::ableton);
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    const JobPtr job = queue.jobs().front();
    // Both conditions are needed: the checks read the plan for Live, and the row offers its songs
    // for conversion in the waiting state. The test does not rely on one coming before the other.
    waitUntil([&] { return job->fxPlans.contains(DAWFormat::ableton) && job->state.is(State::waiting); });
    JobRow* shown = rowOf(*job);
    ASSERT_TRUE(shown);
    // Delay and Gain become Live's own, which nobody rated against a tracker's: usable, not known to be 1:1.
    EXPECT_EQ(shownWidget(*shown, "Effects")->accessibleName(), "Effects: 2 not 1:1");
    screenshot(window, "graded");

    // Opens a fresh sheet for each call and returns once the row for Delay is visible. A pointer
    // from an earlier call must not be used after its sheet was closed, which is why sheet is
    // assigned anew each time.
    const auto openSheet = [&] {
        click(*shown, "Effects");
        waitUntil([&] { return QApplication::activeModalWidget(); });
        QWidget* sheet = QApplication::activeModalWidget();
        waitUntil([&] { return shownWidget(*sheet, "Becomes name:Delay"); });
        return sheet;
    };
    QWidget* sheet = openSheet();
    click(*sheet, "Values 1.1");
    EXPECT_THAT(shownTexts(*sheet), Contains("In Renoise song"));
    screenshot(*sheet, "effects");
    pick(*sheet, "Becomes name:Delay", "Leave out");
    EXPECT_THAT(shownTexts(*sheet), Contains("Left out of the converted song; it goes on the To Do list."));
    click(*sheet, "Effects Cancel");
    settle();
    // The effect was set to be left out and the sheet then cancelled. An empty map shows that the
    // sheet works on its own copy of the choices until Done.
    EXPECT_THAT(job->fxEffects, IsEmpty());

    sheet = openSheet();
    pick(*sheet, "Becomes name:Delay", "Leave out");
    click(*sheet, "Effects Done");
    settle();
    // "Leave out" is kept as the word "drop" under the effect's id 1.1, though the choice was made
    // in the row named after Delay. The next line checks that the same choice reaches what the
    // queue hands to the conversion.
    EXPECT_EQ(job->fxEffects, (Choices{{"1.1", "drop"}}));
    EXPECT_EQ(queue.fxChoices(*job, DAWFormat::ableton)["effects"]["1.1"].text(), "drop");

    sheet = openSheet();
    // Opened a third time, the sheet has to read the stored choice back and show it in its own
    // words.
    EXPECT_EQ(shownText(*sheet, "Becomes 1.1"), "Leave out");
    click(*sheet, "Effects Cancel");

    // Whether this build can write the format decides if the run makes sense. Without a writer the
    // checks on the choices above still stand.
    if (formatRow(DAWFormat::ableton).write) {
        click(window, "Convert");
        waitForRun(queue);
        // The effect left out must not vanish silently: some row of the to-do list has to name
        // Delay as what it is about.
        EXPECT_THAT(job->todo, Contains(Contains(std::pair<const std::string, std::string>("what", "Delay"))));
    }
}

// A song whose missing plug-ins have newer versions installed, planned for Logic, and Settings open beside it.
class ChangingOptions : public Window {
protected:
    // Plug-ins and target are set before the song is added, so its first plan already finds the
    // newer versions. The fixture returns once that plan is there, so a test starts with a
    // complete one.
    ChangingOptions() {
        plugins.addAU({"aufx:Sqs2:ACME", "Acme: Squash Mk2"});
        plugins.addAU({"aumu:Syn2:ACME", "Acme: Synth One Mk2"});
        queue.setTarget(DAWFormat::logic);
        queue.add({writeSongAfterAMissingUnit(folder / "Song.dawproject")});
        job = queue.jobs().front();
        waitUntil([&] { return planned() && job->state.is(State::waiting); });
        settings.show();
    }

    // A plan in fxPlans could be one from before an option changed, so nothing may be left in
    // planning either. Tests wait on this again after changing an option or pressing Done.
    bool planned() const { return job->fxPlans.contains(DAWFormat::logic) && job->planning.empty(); }

    // Declared before job and settings, and thus still there while those two are destroyed.
    InstalledPlugins plugins;
    JobPtr job;
    SettingsWindow settings{queue};
};

// An effect's id depends on which other effects are in the plan, so switching the missing unit off
// and on shifts the ids. The test checks that a choice follows the effect and not the id it had
// when the choice was made.
TEST_F(ChangingOptions, ApplyEachEffectChoiceToTheEffectItWasMadeFor) {
    // The sheet stays open while Settings changes what becomes of the missing unit, and a choice is made after.
    const auto choosing = [&](const std::function<void()> changeOptions,
                              const std::vector<std::pair<std::string, int>>& choices) {
        click(*rowOf(*job), "Effects");
        QWidget* sheet = QApplication::activeModalWidget();
        ASSERT_TRUE(sheet);
        const auto ready = [&] { return shownWidget(*sheet, "Effects Done")->isEnabled(); };
        waitUntil(ready);
        changeOptions();
        waitUntil(ready);
        for (const auto& [effect, item] : choices) {
            // An effect's row is found by its name, which stays where its id moves.
            QComboBox* row = nullptr;
            for (QComboBox* each : sheet->findChildren<QComboBox*>()) {
                if (each->isVisible() && each->accessibleName() == tavrin::qt(effect + " on track Drums becomes"))
                    row = each;
            }
            ASSERT_TRUE(row) << effect;
            // A negative item counts from the end: with 5 entries, -1 gives 5 - 1 = index 4, the
            // last one. Item 0 is the first entry. Tests can so name the last entry without
            // knowing how many stand before it.
            row->setCurrentIndex(item < 0 ? row->count() + item : item);
            Q_EMIT row->activated(row->currentIndex());
        }
        click(*sheet, "Effects Done");
        waitUntil([&] { return planned(); });
    };
    // Looks the id up in the current plan at the time of the call, as it changes with the options.
    // The name has to be one that the plan holds.
    const auto idOf = [&](const std::string& name) {
        const auto& plan = job->fxPlans.at(DAWFormat::logic);
        return std::ranges::find(plan, name, &FXEntry::name)->id;
    };
    // Turns the JSON that the queue hands out into a plain map, so that it can be compared as a
    // whole: a choice too many fails as surely as one missing. A value that is not text becomes an
    // empty string.
    const auto ownChoices = [&] {
        Choices own;
        const trell::Json choices = queue.fxChoices(*job, DAWFormat::logic);
        for (const auto& [id, choice] : choices["effects"].members()) {
            own[id] = choice.text().value_or("");
        }
        return own;
    };

    // With the missing unit left out, Compressor moves up to id 1.1. Its last entry is "Leave
    // out", stored as "drop", and it must be kept under that new id alone.
    choosing([&] { pick(settings, "Plug-ins not installed on this Mac", "Leave out"); }, {{"Compressor", -1}});
    EXPECT_EQ(idOf("Compressor"), "1.1");
    EXPECT_EQ(ownChoices(), (Choices{{idOf("Compressor"), "drop"}}));

    // Restore Defaults loads the newer version again, which moves the effects back.
    choosing([&] { click(settings, "Restore Defaults"); }, {{"Compressor", 0}, {"Limiter", -1}});
    // With the newer version back, Limiter is at 1.3. Compressor was set to its first entry in the
    // same round, which takes its earlier "drop" away, so the map below holds Limiter and nothing
    // else.
    EXPECT_EQ(idOf("Limiter"), "1.3");
    EXPECT_EQ(ownChoices(), (Choices{{idOf("Limiter"), "drop"}}));
    if (formatRow(DAWFormat::logic).write) {
        click(window, "Convert");
        waitForRun(queue);
        std::vector<std::string> leftOut;
        for (const trell::Todo::Row& row : job->todo) {
            // The to-do list also has rows for other reasons, so they are filtered by how the
            // problem begins. contains() is asked first because at() throws for a missing key.
            if (row.contains("problem") && row.at("problem").starts_with("left out by your choice")) {
                leftOut.push_back(row.at("what"));
            }
        }
        // The finished song is the last proof: had a choice stuck to an old id, another effect
        // would be named here, or a second one beside Limiter.
        EXPECT_THAT(leftOut, ElementsAre("Limiter"));
    }
}

TEST_F(ChangingOptions, KeepAnInstrumentChoiceForItsTrack) {
    click(*rowOf(*job), "Instruments");
    QWidget* sheet = QApplication::activeModalWidget();
    ASSERT_TRUE(sheet);
    const auto ready = [&] { return shownWidget(*sheet, "Instruments Done")->isEnabled(); };
    waitUntil(ready);
    // Retro Synth for the tracks of the newer version, which then is left out: the track keeps the choice.
    QWidget* group = shownWidget(*sheet, "Becomes au:aumu:Syn2:ACME");
    ASSERT_TRUE(group);
    // The menu's action is triggered directly. Opening the menu would start a popup that the test
    // had to steer and close again.
    group->findChild<QAction*>("Choose logic.RetroSynth")->trigger();
    pick(settings, "Plug-ins not installed on this Mac", "Leave out");
    waitUntil(ready);
    // The row for the newer version has no tracks left once that version is no longer loaded, so
    // it must go. The choice made through it now shows in the row of track 2 itself.
    EXPECT_FALSE(shownWidget(*sheet, "Becomes au:aumu:Syn2:ACME"));
    EXPECT_EQ(shownText(*sheet, "Becomes 2"), "Retro Synth");
    click(*sheet, "Instruments Done");
    waitUntil([&] { return planned(); });
    const trell::Json choices = queue.instChoices(*job, DAWFormat::logic);
    // The choice was made for a group of tracks, but it is stored under the track's id. That is
    // what lets it outlive the group's plug-in.
    EXPECT_EQ(choices["instruments"]["2"].text(), "logic.RetroSynth");
}

TEST_F(Window, ShowsTheInstrumentsOfASong) {
    queue.setTarget(DAWFormat::logic);
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    const JobPtr job = queue.jobs().front();
    waitUntil([&] { return job->instPlans.contains(DAWFormat::logic) && job->state.is(State::waiting); });
    click(*rowOf(*job), "Instruments");
    waitUntil([&] { return QApplication::activeModalWidget(); });
    QWidget* sheet = QApplication::activeModalWidget();
    // A sheet whose Done button is not there ends the wait as well as one whose button is enabled,
    // so the test cannot hang on a sheet without the button.
    waitUntil([&] {
        return !shownWidget(*sheet, "Instruments Done") || shownWidget(*sheet, "Instruments Done")->isEnabled();
    });
    screenshot(*sheet, "instruments");
    // Return on a chooser is Done, as in the effects sheet; a menu that opened instead would be closed here.
    QPushButton* chooser = nullptr;
    // The choosers are recognised by how their object names begin. The loop runs on after a match,
    // so the last visible one is used; which one it is does not matter here.
    for (auto* control : sheet->findChildren<QPushButton*>()) {
        if (control->objectName().startsWith("Becomes ") && control->isVisible()) chooser = control;
    }
    ASSERT_TRUE(chooser);
    chooser->setFocus();
    // A menu opened by the key would run an event loop of its own inside keyClick(), which would
    // then not return. The timer is set beforehand, fires inside that loop after half a second and
    // closes the menu, so the test fails instead of hanging.
    QTimer::singleShot(500, [] {
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    });
    QTest::keyClick(chooser, Qt::Key_Return);
    settle();
    // Both are signs of Done: the choices were taken over for Logic, and the sheet has closed.
    EXPECT_EQ(job->instTarget, DAWFormat::logic);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(Window, OpensItsSheetsAndTheOptions) {
    click(window, "Options…");
    // The window does not open Settings itself. It calls the function it was given, which in this
    // fixture counts the call.
    EXPECT_EQ(settingsOpened, 1);
    queue.add({writeMidiSong(folder / "Song.mid")});
    // The shortcut as this platform writes it; About names what the conversion rests on and the libraries.
    const std::map<std::string, std::vector<std::string>> says = {
        {"Help", {"Tavrin Trellan > Settings… (Ctrl+,)"}},
        {"About",
         {"The open DAWproject format, © 2020 Bitwig, under the MIT licence.", "measured in the apps",
          "Free software under the GNU General Public License, version 3 or later", "Polyend Tracker project layout",
          "effect-mapping data", "pugixml (MIT)", "Built with GCC"}}};
    EXPECT_THAT(shownWidget(window, "Options…")->accessibleDescription().toStdString(),
                HasSubstr("Settings… (Ctrl+,)"));
    for (const char* name : {"Help", "About"}) {
        click(window, name);
        QWidget* sheet = QApplication::activeModalWidget();
        ASSERT_TRUE(sheet);
        screenshot(*sheet, name);
        const std::vector<std::string> texts = shownTexts(*sheet);
        // The texts are searched for parts, as a sentence may stand in a longer paragraph. name is
        // streamed so that a failure tells which sheet lacked it.
        for (const std::string& text : says.at(name)) EXPECT_THAT(texts, Contains(HasSubstr(text))) << name;
        // The sign for the Mac's command key must not appear where shortcuts are written with
        // Ctrl.
        EXPECT_THAT(texts, Not(Contains(HasSubstr("⌘")))) << name;
        click(*sheet, std::string("Close ") + name);
        settle();
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
    // The build number goes in parentheses after the version: "2.1" and "57" give "Version 2.1
    // (57)". With both empty, the text falls back to "Version dev" instead of showing empty
    // parentheses.
    EXPECT_EQ(AboutSheet::version("2.1", "57"), "Version 2.1 (57)");
    EXPECT_EQ(AboutSheet::version("", ""), "Version dev");
}

TEST_F(Window, SettingsWriteThroughAndWaitForTheRun) {
    SettingsWindow settings(queue);
    settings.show();
    click(settings, "Save the to-do list next to the converted song");
    EXPECT_TRUE(queue.options().writeTodoFile);
    // The main window follows an option changed in another window, with no button in Settings to
    // confirm it.
    EXPECT_EQ(shownText(window, "Changed options"), "To Do file");
    EXPECT_FALSE(shownWidget(settings, "Also chords recognised by sound alone")->isEnabled());
    pick(settings, "Sampler tracks", "Sampler, with an .exs instrument");
    EXPECT_TRUE(queue.options().logicExsSampler);
    screenshot(settings, "settings");
    settings.setCurrentIndex(1);
    screenshot(settings, "privacy");
    settings.setCurrentIndex(0);
    click(settings, "Restore Defaults");
    // Compared with a freshly made Options, so an option added later is covered too, as far as the
    // comparison of Options looks at it.
    EXPECT_EQ(queue.options(), Options());

    queue.setTarget(DAWFormat::midi);
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    // Both widgets are fetched before the run, and the same two pointers are read during and after
    // it. The window thus has to update them in place while it stays open.
    const auto* footer = settings.findChild<QLabel*>("Options apply");
    const auto* restore = settings.findChild<QPushButton*>("Restore Defaults");
    // Started through the queue and checked at once, before waitForRun lets the run come to its
    // end. A wait in between could miss the locked state.
    queue.start();
    EXPECT_EQ(footer->text(), "Options can be changed when the conversion has finished.");
    EXPECT_FALSE(restore->isEnabled());
    waitForRun(queue);
    EXPECT_EQ(footer->text(), "Options apply to the next conversion.");
    EXPECT_TRUE(restore->isEnabled());
}

TEST_F(Window, SettingsScrollUnderTheWheelOverAPicker) {
    SettingsWindow settings(queue);
    settings.show();
    settle();
    QWidget* picker = shownWidget(settings, "Plug-ins not installed on this Mac");
    QScrollArea* form = nullptr;
    // Climbs from the picker through its parents to the nearest scroll area, so the right one is
    // found whichever tab or group the picker lies in.
    for (QWidget* holder = picker; holder && !form; holder = holder->parentWidget()) {
        form = qobject_cast<QScrollArea*>(holder);
    }
    ASSERT_TRUE(form);
    const QScrollBar& bar = *form->verticalScrollBar();
    // If the whole form fitted the window, the bar could not move and the wheel would have nothing
    // to show, so the test stops here.
    ASSERT_GT(bar.maximum(), 0);
    const QPointF middle = QRectF(picker->rect()).center();
    // An angle of -120 is one notch of a common wheel turned towards the user, as Qt counts
    // eighths of a degree and a notch is 15 degrees. The point is given twice, in the picker's
    // coordinates and in the screen's.
    QWheelEvent down(middle, picker->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&down);  // as the user's wheel, which goes on to what holds the picker
    qApp->notify(picker, &down);               // sendEvent would make it the app's own, which stays where it is sent
    EXPECT_GT(bar.value(), 0);
    // The picker is under the pointer but must not take the wheel as a change of its entry: both
    // its text and the option behind it stay at the default.
    EXPECT_EQ(shownText(settings, "Plug-ins not installed on this Mac"), "Load the vendor's newer version");
    EXPECT_TRUE(queue.options().replaceMissing);
}

TEST_F(Window, WrapsItsFooterAtTheLeastSize) {
    // Where it has the room, the footer is one line.
    const auto middle = [&](const std::string& id) {
        // Gives the height of the widget's centre within the window. Centres are compared because
        // controls of different heights on one line share their middle but not their top edge.
        const QWidget* widget = shownWidget(window, id);
        return widget->mapTo(&window, widget->rect().center()).y();
    };
    EXPECT_NEAR(middle("Options…"), middle("Convert to"), 1);
    window.resize(680, 480);
    queue.setOption(&Options::writeTodoFile, true);
    queue.setTarget(DAWFormat::ableton);
    // A device choice that differs from the default makes the button "Forget effect choices"
    // appear, which adds to what the footer has to fit.
    queue.setFxDevices(DAWFormat::ableton, {{"live.Echo", "live.Delay"}});
    settle();
    // The window could refuse to become this small, as a layout's minimum size wins over resize().
    // The comparisons below are meant for exactly 680 by 480.
    EXPECT_EQ(window.size(), QSize(680, 480));
    const QWidget* convertTo = shownWidget(window, "Convert to");
    const QWidget* options = shownWidget(window, "Options…");
    // The top edges are compared here: Options… has to start lower than Convert to, which means it
    // went to a further line.
    EXPECT_GT(options->mapTo(&window, QPoint()).y(), convertTo->mapTo(&window, QPoint()).y());
    EXPECT_TRUE(shownWidget(window, "Forget effect choices"));
    screenshot(window, "narrow-empty");
    queue.add({writeSongWithDelay(folder / "A song with a rather long name that must be shortened.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    screenshot(window, "narrow");
    click(window, "Forget effect choices");
    EXPECT_THAT(queue.fxDevices(DAWFormat::ableton), IsEmpty());
}

// The pairs of visible labels, buttons and pickers that are drawn over one another, each where its holders let it be
// seen: what the user would see written across.
std::vector<std::string> overlappingWidgets(const QWidget& root) {
    // Pending layout work is finished first, since places read in the middle of it could show
    // overlaps that are never drawn.
    settle();
    std::vector<std::pair<const QWidget*, QRect>> seen;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
                             qobject_cast<const QLabel*>(widget);
        if (!control || !widget->isVisible()) continue;
        QRect shown(widget->mapTo(&root, QPoint()), widget->size());
        for (const QWidget* holder = widget->parentWidget(); holder && holder != &root;
             holder = holder->parentWidget()) {
            // The rectangle is cut down by one holder after another up to the root. What is
            // scrolled out of view ends up empty and is dropped, so a row hidden below the list's
            // edge does not count as lying over the footer.
            shown &= QRect(holder->mapTo(&root, QPoint()), holder->size());
        }
        if (!shown.isEmpty()) seen.emplace_back(widget, shown);
    }
    std::vector<std::string> pairs;
    const auto name = [](const QWidget* widget) {
        // The text is read as a property, so one call serves labels and buttons alike. Where there
        // is none, as with a picker, the object name stands in, and long texts end after 40
        // characters.
        const QString text = widget->property("text").toString();
        return (text.isEmpty() ? widget->objectName() : text.left(40)).toStdString();
    };
    for (size_t one = 0; one < seen.size(); ++one) {
        // Starts after the first of the pair, so two widgets are compared once and none with
        // itself.
        for (size_t other = one + 1; other < seen.size(); ++other) {
            const auto& [first, firstShown] = seen[one];
            const auto& [second, secondShown] = seen[other];
            if (first->isAncestorOf(second) || second->isAncestorOf(first)) continue;
            // Widgets that merely touch do not count. A label that covers x from 0 to 99 does not
            // meet a button that starts at 100, but it does meet one that starts at 95.
            if (firstShown.intersects(secondShown)) pairs.push_back(name(first) + " over " + name(second));
        }
    }
    return pairs;
}

TEST_F(Window, ShowsTheEmptyWindowWholeAtTheSizeTheScreenAllows) {
    // As the app opens it: on a low screen, below its own least size.
    MainWindow opened{queue, Tavrin::shared(), [] {}, [] {}};
    // Unlike the fixture's window, this one is not resized, so it keeps the size that it chose for
    // itself.
    opened.show();
    settle();
    EXPECT_THAT(overlappingWidgets(opened), IsEmpty()) << opened.width() << "x" << opened.height();
    EXPECT_THAT(cutWidgets(opened), IsEmpty());
    screenshot(opened, "empty at the size the screen allows");
}

// The panel that "Choose Files…" opened, showing the folder with its rows loaded.
OpenPanel& openedPanel(const QWidget& window, const Path& folder, int rows) {
    settle();
    // OpenPanel has no meta-object of its own, so Qt's search by type would hand over every dialog.
    OpenPanel* panel = nullptr;
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (auto* each = dynamic_cast<OpenPanel*>(dialog); each != nullptr && each->isVisible()) panel = each;
    }
    // Thrown instead of asserted, as the function has to return a reference and gtest's ASSERT
    // macros need a function that returns nothing. gtest reports the exception as a failure of the
    // test.
    if (panel == nullptr) throw std::runtime_error("no open panel");
    panel->showFolder(QString::fromStdString(folder.string()));
    const auto* list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    // The rows of a folder arrive after showFolder() has returned, so the count is waited for.
    // rows is the number that the panel lists, folders included and hidden files not; a wrong
    // number ends in a wait that is not fulfilled.
    waitUntil([&] { return list->model()->rowCount(list->rootIndex()) == rows; });
    return *panel;
}

void clickRow(QListView& list, const Path& file, Qt::KeyboardModifiers keys = {}) {
    // Looks for one row whose shown name is exactly the file's. The name is read as UTF-8, so a
    // file whose name is not UTF-8 has to be clicked by its index, as some tests below do.
    const QModelIndexList found = list.model()->match(list.model()->index(0, 0), Qt::DisplayRole,
                                                      QString::fromStdString(fileName(file)), 1, Qt::MatchExactly);
    if (found.isEmpty()) throw std::runtime_error("no row " + fileName(file));
    const QRect place = list.visualRect(found.front());
    // The click goes to the viewport, because that is where an item view receives the mouse and
    // what visualRect() is measured in.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, place.center());
}

void clickButton(const QWidget& root, const std::string& id) {
    QWidget* button = shownWidget(root, id);
    // A hidden or disabled button throws. A mouse click sent to a disabled one would do nothing,
    // and the test would fail later at a place that does not show why.
    if (!button || !button->isEnabled()) throw std::runtime_error("cannot click " + id);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Keeps the queue's order, so a test can check not only which songs were added but also that new
// ones go to the end.
std::vector<Path> sources(const Queue& queue) {
    std::vector<Path> paths;
    for (const JobPtr& job : queue.jobs()) paths.push_back(job->source);
    return paths;
}

TEST_F(Window, ChooseFilesAddsTheSongsThatAClickOrTheKeysPick) {
    const Path a = writeMidiSong(folder / "A.mid");
    const Path b = writeMidiSong(folder / "B.mid");
    const Path c = writeMidiSong(folder / "C.mid");

    click(window, "Choose Files…");
    OpenPanel* panel = &openedPanel(window, folder.path(), 3);
    auto* list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    clickRow(*list, b);
    screenshot(*panel, "open-panel-one-click");
    clickButton(*panel, "Add Chosen");
    ASSERT_THAT(sources(queue), ElementsAre(b));
    screenshot(window, "added-by-click");
    waitForState(*queue.jobs().front(), State::waiting);
    window.activateWindow();  // Return is the window's own key
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus was not set to a control, and the key goes to the window itself. With a song
    // waiting, Return there starts the conversion.
    QTest::keyClick(&window, Qt::Key_Return);
    waitForRun(queue);
    EXPECT_TRUE(queue.jobs().front()->state.isDone()) << queue.jobs().front()->state.message;

    click(window, "Add Files…");
    panel = &openedPanel(window, folder.path(), 4);  // the new song is listed too
    list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    QTest::keyClicks(list, "C");  // the row whose name begins so
    EXPECT_THAT(panel->chosen(), ElementsAre(c));
    QTest::keyClick(list, Qt::Key_Return);
    // Return in the list adds what is chosen, just as the button does, and C goes behind B, which
    // is still in the queue.
    EXPECT_THAT(sources(queue), ElementsAre(b, c));

    click(window, "Add Files…");
    panel = &openedPanel(window, folder.path(), 4);
    list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    clickRow(*list, a);
    // Control adds C to the choice, where a plain click would replace A. The panel gives them as A
    // and C, and the queue puts both after what it had.
    clickRow(*list, c, Qt::ControlModifier);
    EXPECT_THAT(panel->chosen(), ElementsAre(a, c));
    clickButton(*panel, "Add Chosen");
    EXPECT_THAT(sources(queue), ElementsAre(b, c, a));
}

// Whether an open panel is shown. One that closed has deleted itself, so its pointer is not asked.
bool panelShown(const QWidget& window) {
    settle();
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dynamic_cast<OpenPanel*>(dialog) != nullptr && dialog->isVisible()) return true;
    }
    return false;
}

TEST_F(Window, ReturnOnAFolderInTheOpenPanelMovesIntoItOrAddsWhatIsChosen) {
    const Path one = writeMidiSong(folder / "Verses" / "One.mid");
    const Path two = writeMidiSong(folder / "Choruses" / "Two.mid");

    // One folder: Return moves into it and keeps the panel open, as a double click does.
    click(window, "Choose Files…");
    // Two rows are expected, the folders Verses and Choruses; the songs inside them are not listed
    // at this level.
    OpenPanel* panel = &openedPanel(window, folder.path(), 2);
    auto* list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    clickRow(*list, folder / "Verses");
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(panelShown(window));
    EXPECT_EQ(shownText(*panel, "Folder"), (folder / "Verses").string());
    EXPECT_THAT(queue.jobs(), IsEmpty());
    // The same panel and list are used after moving, as the panel stays open and just shows
    // another folder. On a song, Return adds it and closes the panel.
    clickRow(*list, one);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_THAT(sources(queue), ElementsAre(one));
    waitForState(*queue.jobs().front(), State::waiting);
    EXPECT_FALSE(panelShown(window));
    // The Return that closed the panel must not also count as the main window's own key, which
    // would start a conversion.
    EXPECT_FALSE(queue.running());
    settle();

    // The folder typed into the field, then one picked there: the same.
    click(window, "Add Files…");
    panel = &openedPanel(window, folder.path(), 2);
    list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    auto* where = qobject_cast<QLineEdit*>(shownWidget(*panel, "Folder"));
    where->setText(QString::fromStdString(folder.path().string()));
    // Return in the field moves to the typed folder. It must not add that folder or close the
    // panel, although the field and not the list has the focus.
    QTest::keyClick(where, Qt::Key_Return);
    ASSERT_TRUE(panelShown(window));
    clickRow(*list, folder / "Choruses");
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(panelShown(window));
    EXPECT_EQ(shownText(*panel, "Folder"), (folder / "Choruses").string());
    panel->reject();
    settle();

    // Several folders: Return adds them, as Add does.
    queue.clear();
    click(window, "Choose Files…");
    panel = &openedPanel(window, folder.path(), 2);
    list = qobject_cast<QListView*>(shownWidget(*panel, "Songs"));
    clickRow(*list, folder / "Choruses");
    clickRow(*list, folder / "Verses", Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(panelShown(window));  // and gone: the pointer is not used again
    // Both folders are chosen, and the queue holds the songs found in them. The order is left
    // open, since it depends on how the panel lists its folders.
    EXPECT_THAT(sources(queue), testing::UnorderedElementsAre(one, two));
}

TEST_F(Window, KeepsAFolderWhoseNameIsNotUTF8OnEveryPathItBuilds) {
    // A lone byte E9 followed by nothing is not valid UTF-8. A path that goes through a decoded
    // string and back would lose it and name a folder that does not exist.
    const Path latin1 = folder / "caf\xe9";  // "café" as Latin-1 bytes
    const Path song = writeMidiSong(latin1 / "Song.mid");
    queue.add({song});
    const JobPtr job = queue.jobs().front();
    waitForState(*job, State::waiting);
    click(window, "Convert");
    // The first round finds no output and writes "Song."; the retry at its end starts the second,
    // which finds that name taken and writes "Song 2.".
    for (const std::string name : {"Song.", "Song 2."}) {
        waitForRun(queue);
        ASSERT_TRUE(job->state.isDone()) << job->state.message;
        EXPECT_EQ(job->output, latin1 / (name + fileExtension(writtenTarget())));
        EXPECT_TRUE(isRegularFile(*job->output));
        // A note that begins "Saved in" would mean that the app gave up on the song's folder and
        // wrote elsewhere.
        EXPECT_THAT(job->notes, Not(Contains(HasSubstr("Saved in"))));
        queue.retry(job);
    }
    // The retry at the end of the second round has started a third run. It is waited for here, as
    // the steps below change the place to save in.
    waitForRun(queue);
    // The folder's byte has to appear as %E9. Had the name been decoded and written again as
    // UTF-8, it would read %C3%A9 and point to another folder. Slashes stay as they are, and the
    // space becomes %20.
    EXPECT_EQ(Desktop::fileUrl(latin1 / "a b.mid").toString(QUrl::FullyEncoded).toStdString(),
              "file://" + QUrl::toPercentEncoding(QString::fromStdString(folder.path().string()), "/").toStdString() +
                  "/caf%E9/a%20b.mid");

    // Chosen as the folder to save in, in the app's own panel, and kept so across a restart.
    pick(window, "Save to", "Choose folder");
    OpenPanel& panel = openedPanel(window, folder.path(), 1);  // folders only: the song beside it is not listed
    auto* list = qobject_cast<QListView*>(shownWidget(panel, "Songs"));
    // The row is clicked by its index, as its shown name differs from the bytes on disk. It is the
    // one row, since this panel lists folders and not songs.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    clickButton(panel, "Choose Folder");
    ASSERT_EQ(queue.folder(), latin1);
    EXPECT_EQ(queue.location(), SaveLocation::folder);
    // A second Queue made here reads the setting from where the first stored it, which stands for
    // a restart of the app. The byte has to survive the storing as well.
    EXPECT_EQ(Queue().folder(), latin1);

    // Where the app writes elsewhere, the row says where.
    // The kit writes nothing inside a project, so the song is put there by hand.
    const Path packaged = folder / "Project.logicx" / "Media" / "Inside.mid";
    createFolders(packaged.parent_path());
    std::filesystem::copy_file(song, packaged);
    queue.setLocation(SaveLocation::nextToOriginal);
    // The earlier job is still in the queue, so the new one is at the back and not at the front.
    queue.add({packaged});
    waitForState(*queue.jobs().back(), State::waiting);
    click(window, "Convert");
    waitForRun(queue);
    const Job& inside = *queue.jobs().back();
    ASSERT_TRUE(inside.state.isDone()) << inside.state.message;
    // The song lies inside a Logic project, so writing next to it is not done although that is the
    // chosen place. The output goes to the fallback folder, and the first note tells where and
    // why.
    EXPECT_EQ(inside.output->parent_path(), Queue::fallbackFolder());
    ASSERT_THAT(inside.notes, Not(IsEmpty()));
    EXPECT_THAT(inside.notes.front(),
                StartsWith("Saved in " + Queue::fallbackFolder().string() + ", as the original's folder "));
    EXPECT_THAT(inside.notes.front(), testing::EndsWith("is inside an app or a Logic project"));
}

TEST_F(Window, SavesInAHomeWhoseNameIsNotUTF8AndShowsIt) {
    const Path home = folder / "Jos\xe9";  // "José" as Latin-1 bytes
    createFolders(home);
    // HOME is changed before the song is added, so that the fallback folder is worked out from
    // this home during the run.
    const ScopedVariable homeVariable("HOME", home.string());
    // Spelled out here instead of asking Queue::fallbackFolder(), so the test notices if that
    // function changes the byte in the home's name.
    const Path fallback = home / "Music" / "Tavrin Trellan";
    const Path packaged = folder / "Project.logicx" / "Media" / "Inside.mid";
    createFolders(packaged.parent_path());
    std::filesystem::copy_file(writeMidiSong(folder / "Inside.mid"), packaged);
    queue.add({packaged});
    waitForState(*queue.jobs().front(), State::waiting);
    click(window, "Convert");
    waitForRun(queue);
    const Job& inside = *queue.jobs().front();
    ASSERT_TRUE(inside.state.isDone()) << inside.state.message;
    EXPECT_EQ(inside.output->parent_path(), fallback);
    EXPECT_TRUE(isRegularFile(*inside.output));
    ASSERT_THAT(inside.notes, Not(IsEmpty()));
    // The two views of one path differ on purpose: the output above keeps the byte E9, while the
    // note for the user shows the name decoded as "José".
    EXPECT_THAT(inside.notes.front(), StartsWith("Saved in " + home.parent_path().string() + "/José/Music/"));

    click(window, "Add Files…");
    // The three rows are the home folder, the Logic project and Inside.mid. The converted song is
    // inside the home and so not listed here.
    OpenPanel& panel = openedPanel(window, folder.path(), 3);
    clickButton(panel, "Home");
    EXPECT_EQ(panel.chosenFolder(), home);
    EXPECT_EQ(shownText(panel, "Folder"), home.parent_path().string() + "/José");
    panel.reject();
}

TEST_F(Window, TheOpenPanelAddsOnlyWhatIsChosenAndGoesWhereItsFieldSays) {
    const Path latin1 = folder / "caf\xe9";
    writeMidiSong(latin1 / "Inner" / "Song.mid");
    click(window, "Choose Files…");
    OpenPanel& panel = openedPanel(window, folder.path(), 1);
    auto* list = qobject_cast<QListView*>(shownWidget(panel, "Songs"));
    const QWidget* add = shownWidget(panel, "Add Chosen");
    // Nothing is chosen when a folder is first shown, so there is nothing to add. The button has
    // to follow the choice, and lose it again after moving into a folder.
    EXPECT_FALSE(add->isEnabled());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(add->isEnabled());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(panel.chosenFolder(), latin1);
    EXPECT_FALSE(add->isEnabled()) << "nothing is chosen in the folder moved into";

    // The field shows the name decoded; as it stands, shortened or lengthened, it still names the folder's bytes.
    auto* where = qobject_cast<QLineEdit*>(shownWidget(panel, "Folder"));
    const QString shown = where->text();
    EXPECT_EQ(shown.toStdString(), folder.path().string() + "/café");
    // The cases are the shown path with a folder added, the path as it stands, and the longer one
    // with a slash at its end. None of the typed texts holds the byte E9, so the panel has to
    // match the decoded part with the folder it came from.
    for (const auto& [typed, expected] : {std::pair{shown + "/Inner", latin1 / "Inner"}, std::pair{shown, latin1},
                                          std::pair{shown + "/Inner/", latin1 / "Inner"}}) {
        // Each round starts from the inner folder, whatever the round before left. For the path as
        // it stands the panel thus has to move up by one.
        panel.showPath(latin1 / "Inner");
        where->setText(typed);
        QTest::keyClick(where, Qt::Key_Return);
        EXPECT_EQ(panel.chosenFolder(), expected) << typed.toStdString();
        EXPECT_EQ(shownWidget(panel, "Folder Not Found"), nullptr);
    }

    // A folder that is not there is said so, and the panel stays where it was.
    where->setText(shown + "/Missing");
    QTest::keyClick(where, Qt::Key_Return);
    EXPECT_EQ(shownText(panel, "Folder Not Found"), "There is no folder " + folder.path().string() + "/café/Missing.");
    // Compared with the folder from the last round. The failed entry changed neither the place nor
    // what Return would act on.
    EXPECT_EQ(panel.chosenFolder(), latin1 / "Inner");
    screenshot(panel, "open-panel-no-such-folder");
    // Moving to a folder that exists takes the message away, so it cannot be read as being about
    // the new place.
    panel.showPath(latin1);
    EXPECT_EQ(shownWidget(panel, "Folder Not Found"), nullptr);
    panel.reject();
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro under -fsanitize=address. The limits in the next test then become 6
// seconds for adding and 3 seconds for the longest pause, instead of 2 and 1.
constexpr int slowdown = 3;  // the sanitizers' own
#else
constexpr int slowdown = 1;
#endif

TEST_F(Window, StaysResponsiveWithManySongs) {
    constexpr int count = 500;
    const Path songs = folder / "Many";
    for (int index = 0; index < count; ++index) writeMidiSong(songs / ("Song " + std::to_string(index) + ".mid"), 1);
    // No least time per song, so what is measured is the app's own work.
    queue.leastAnalysis = {};
    QElapsedTimer clock;
    clock.start();
    queue.add({songs});
    // Covers just the call itself, which finds the 500 songs in the folder and queues them; their
    // analysis is timed separately below.
    EXPECT_LT(clock.elapsed(), 2000 * slowdown);
    ASSERT_THAT(queue.jobs(), SizeIs(count));

    // The longest time that the window could not answer while the songs were analysed.
    qint64 longest = 0;
    QElapsedTimer beat;
    beat.start();
    QTimer pulse;
    // restart() gives the time since the last beat and begins the next. With an idle main thread
    // that is about 10 ms; if the thread is held for 300 ms, the timer fires late and 300 is
    // recorded. The timer runs while waitUntil handles events.
    QObject::connect(&pulse, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
    pulse.start(10);
    // Both the count and the headline are waited for, so the window's own summary of the 500 songs
    // falls within the measured time.
    waitUntil([&] { return queue.waitingCount() == count && queue.headline() == "500 files ready"; });
    // A second allows for a machine busy with other tests; work on the main thread for each song would take longer.
    EXPECT_LT(longest, 1000 * slowdown);
}

}  // namespace
}  // namespace trellan

namespace trellan {
namespace {

// The four rows are the Logic project, the folder Songs and two songs; the file whose name starts
// with a dot is not listed. Selecting them together has to give folders and files in one choice.
TEST_F(AppTest, TheOpenPanelPicksFilesFoldersAndLogicProjectsTogether) {
    writeMidiSong(folder / "Song.mid");
    folder.write("Project.logicx/Alternatives/000/ProjectData", "");
    folder.write("Songs/Other.mid", "");
    folder.write(".Hidden.mid", "");
    const Path latin1 = writeMidiSong(folder / "caf\xe9 latin1.mid");  // a name that is not UTF-8
    OpenPanel panel(nullptr, DAWFormats::importList());
    panel.show();
    panel.showFolder(QString::fromStdString(folder.path().string()));
    auto* list = qobject_cast<QListView*>(shownWidget(panel, "Songs"));
    waitUntil([&] { return list->model()->rowCount(list->rootIndex()) == 4; });
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Project.logicx");  // folders first
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), "café latin1.mid");
    list->selectAll();
    EXPECT_THAT(panel.chosen(), testing::UnorderedElementsAre(folder / "Project.logicx", folder / "Song.mid",
                                                              folder / "Songs", latin1));
    // The question is answered from the name, as neither of these relative paths exists in the
    // folder where the test runs.
    EXPECT_TRUE(OpenPanel::isPackage("Project.logicx"));
    EXPECT_FALSE(OpenPanel::isPackage("Songs"));
    screenshot(panel, "open-panel");
}

}  // namespace
}  // namespace trellan

namespace trellan {
namespace {

// A leaner fixture than Window: no least analysis time and the window at its own size. Queue again
// comes before the window that refers to it.
class Dropping : public AppTest {
protected:
    Dropping() {
        queue.leastAnalysis = {};
        window.show();
        settle();
    }
    Queue queue;
    MainWindow window{queue, Tavrin::shared(), [] {}, [] {}};
};

TEST_F(Dropping, SongsOnTheWindowAddsThemAndSaysSoWhileHovering) {
    const Path song = writeMidiSong(folder / "Song.mid");
    const Path latin1 = writeMidiSong(folder / "na\xefve one.mid");  // a name that is not UTF-8
    // As a file manager gives them: each byte of a name that is not UTF-8 percent-encoded.
    QByteArray list;
    for (const Path& file : {song, folder.write("notes.txt", ""), latin1}) {
        // text/uri-list puts one URL on a line and ends it with CR and LF. The file's raw bytes
        // are encoded and slashes are kept, so the byte EF in the name becomes %EF and not the two
        // bytes of UTF-8.
        list += "file://" + QByteArray::fromStdString(file.native()).toPercentEncoding("/") + "\r\n";
    }
    QMimeData data;
    data.setData("text/uri-list", list);
    QWidget& content = window.content();
    const QPoint middle = content.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events are handed straight to the widget, since no real drag is under way. Entering has
    // to be accepted, as a widget that refuses it gets no drop from a real drag.
    QApplication::sendEvent(&content, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_THAT(shownTexts(window), Contains("Release to add"));
    screenshot(window, "dropping");
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&content, &drop);
    // Three files are dropped and two jobs result: notes.txt is no song and is passed over without
    // stopping the one behind it. The song with the unusual name is therefore at index 1.
    ASSERT_THAT(queue.jobs(), SizeIs(2));
    EXPECT_FALSE(queue.dropping);
    const Job& named = *queue.jobs()[1];
    EXPECT_EQ(named.source, latin1);
    // Waits for the end of the analysis and not for success, so that a song which cannot be read
    // fails the next line with its own message and not with a timeout.
    waitUntil([&] { return !named.state.is(State::analysing); });
    EXPECT_TRUE(named.state.is(State::waiting)) << named.state.message;
    settle();
    EXPECT_THAT(shownTexts(window), Contains("naïve one.mid"));
}

TEST_F(Dropping, ASheetTellsWhyItCannotReadASong) {
    const Path song = writeSongWithDelay(folder / "Song.xrns");
    queue.setTarget(DAWFormat::ableton);
    queue.add({song});
    const JobPtr job = queue.jobs().front();
    waitForState(*job, State::waiting);
    // The file is removed after its analysis and before the sheet asks for the effects, so the
    // queue still takes the song for ready and the sheet is the first to notice.
    std::filesystem::remove(song);
    auto* model = new EffectsModel(job, queue, DAWFormat::ableton);
    EffectsSheet sheet(&window, model);
    sheet.show();
    // The sheet is shown before the reading has failed, so the error is waited for. Without
    // effects to choose from, both buttons have to stay disabled.
    waitUntil([&] { return model->error.has_value(); });
    EXPECT_THAT(shownTexts(sheet), Contains("Input does not exist: " + song.string()));
    EXPECT_FALSE(shownWidget(sheet, "Effects Done")->isEnabled());
    EXPECT_FALSE(shownWidget(sheet, "Effects Use Defaults")->isEnabled());
}

TEST_F(Dropping, ARunThatWasAskedToTellSaysHowItWent) {
    std::vector<std::string> told;
    // The hook receives the summary, so the test can read it as text. It is set before the run, at
    // whose end it is called.
    queue.finishedHook = [&](const std::string& summary) { told.push_back(summary); };
    queue.setTarget(DAWFormat::midi);
    queue.setOption(&Options::notifyWhenDone, true);
    queue.add({writeSongWithDelay(folder / "Song.xrns")});
    waitForState(*queue.jobs().front(), State::waiting);
    click(window, "Convert");
    waitForRun(queue);
    // One entry exactly: a run tells once, even if its state changes several times on the way.
    EXPECT_THAT(told, ElementsAre(StartsWith("1 of 1 converted")));
}

}  // namespace
}  // namespace trellan

namespace trellan {
namespace {

TEST_F(AppTest, AFailedSongCanBeReportedWhereTheUserAllowsIt) {
    LocalServer server;
    // The two settings folders are moved into the test's own folder before the service is made, so
    // the service finds no earlier answer about reports there.
    const ScopedVariable homes[2] = {{"TAVRIN_NEWS_HOME", folder / "news"}, {"TAVRIN_USAGE_HOME", folder / "usage"}};
    tavrin::TavrinApp description = Tavrin::description();
    description.apiURL = server.address("/v1/");
    // Only the address for the API leads to the local server. The other two are emptied, so that
    // the request waited for below is the report.
    description.newsURL = description.pingURL = "";
    // The window gets a service of its own and not the shared one, so the permission given further
    // down stays within this test.
    tavrin::TavrinService service(description);

    Queue queue;
    queue.leastAnalysis = {};
    queue.setTarget(DAWFormat::midi);
    MainWindow window(
        queue, service, [] {}, [] {});
    window.show();
    // A MIDI file for a MIDI target is a simple way to a certain failure, with the code
    // TrellanApp-372 that the report has to contain.
    queue.add({writeMidiSong(folder / "Song.mid")});
    waitForState(*queue.jobs().front(), State::waiting);
    click(window, "Convert");
    waitForRun(queue);
    settle();
    // Without the user's permission the failed row must not offer to send anything.
    EXPECT_FALSE(shownWidget(window, "Send Report…"));
    // Where every song failed there is nothing to show, and the button says so.
    EXPECT_FALSE(shownWidget(window, "Show all in Finder")->isEnabled());
    // The row follows the settings at once.
    service.usage.answer({.stats = false, .reports = true});
    settle();
    click(window, "Send Report…");
    QWidget* sheet = QApplication::activeModalWidget();
    ASSERT_TRUE(sheet);
    // The sheet shows what would be sent before it is sent, so the failure's code has to be
    // readable in it.
    EXPECT_THAT(shownTexts(*sheet), Contains(HasSubstr("TrellanApp-372")));
    screenshot(*sheet, "report");
    click(*sheet, "Send");
    // Sending goes on after the click has returned, so the request is waited for. front() on the
    // empty list before that would be undefined.
    waitUntil([&] { return !server.requests.empty(); });
    // The path is the base "/v1/" from above with "reports" added, so the slash at the end of the
    // base matters.
    EXPECT_THAT(server.requests.front().head, HasSubstr("/v1/reports"));
}

}  // namespace
}  // namespace trellan
