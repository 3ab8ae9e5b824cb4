#include "app/ui/TrellanApp.h"

#include <QThread>
#include <QTimer>
#include <clocale>
#include <filesystem>

#include "app/desktop/Desktop.h"
#include "app/desktop/OpenRequests.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Tavrin.h"
#include "appkit/views/Theme.h"
#include "base/Product.h"
#include "platform/Environment.h"

namespace trellan {

void useNeutralNumbers() {
    const std::string characters = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_CTYPE, characters.c_str());
}

TrellanApp::TrellanApp(Queue& queue, std::function<void()> quit)
    : queue_(queue),
      settings_(queue),
      window_(
          queue, Tavrin::shared(), [this] { openSettings(); }, [this] { quitWhenIdle(); }),
      quit_(std::move(quit)) {
    queue_.outcomeHook = [](const Job& job, DAWFormat target, const Outcome& outcome) {
        Tavrin::recordConversion(Tavrin::shared().usage, job, target, outcome, tavrin::systemTime());
    };
    queue_.finishedHook = [this](const std::string& summary) { Desktop::notifyFinished(&window_, summary); };
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &TrellanApp::quitWhenIdle);
}

void TrellanApp::launch(const std::vector<Path>& songs) {
    window_.show();
    window_.raise();
    window_.activateWindow();
    QTimer::singleShot(0, this, [this, songs] {
        Tavrin::shared().launch();
        open(songs);
    });
}

void TrellanApp::open(const std::vector<Path>& songs) {
    if (!songs.empty() && !quitting_) queue_.add(songs);
}

void TrellanApp::bringForward() {
    if (quitting_) return;
    window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_.show();
    window_.raise();
    window_.activateWindow();
    // A sheet that is open over the window keeps the keyboard, which the window behind it would not answer.
    if (QWidget* sheet = QApplication::activeModalWidget()) {
        sheet->raise();
        sheet->activateWindow();
    }
}

void TrellanApp::openSettings() {
    settings_.show();
    settings_.raise();
    settings_.activateWindow();
}

void TrellanApp::quitWhenIdle() {
    if (std::exchange(quitting_, true)) return;
    leaving();
    window_.close();
    settings_.close();
    if (!queue_.running()) {
        quit_();
        return;
    }
    // A song that is half written would be left behind.
    queue_.stop();
    connect(&queue_, &Queue::runEnded, this, [this] { quit_(); });
}

int runTrellan(const std::vector<Path>& songs) {
    useNeutralNumbers();
    QApplication::setApplicationName(trell::productName);
    QApplication::setApplicationVersion(TRELLAN_VERSION);
    QApplication::setDesktopFileName("trellan");  // ties the window to the installed desktop entry and its icon
    QApplication::setWindowIcon(appIcon());
    const bool dark =
        trell::environmentValue("TRELLAN_APPEARANCE") == "dark" ||
        (!trell::environmentValue("TRELLAN_APPEARANCE") && QApplication::palette().window().color().lightness() < 128);
    tavrin::applyTheme(dark ? tavrin::Appearance::dark : tavrin::Appearance::light);

    // A second start hands its songs to the app that runs already. Of starts that come together, the one that holds
    // the name first opens the window and the others wait for it to take their songs; an app that is quitting gives
    // the name up, and the next start takes it.
    std::vector<Path> arguments;
    for (const Path& song : songs) arguments.push_back(std::filesystem::absolute(song).lexically_normal());
    OpenRequests requests;
    for (int attempt = 0; requests.claim() == OpenRequests::Claim::heldByAnother; ++attempt) {
        if (OpenRequests::handOver(arguments)) return 0;
        constexpr int attempts = 100;  // 10 s, after which this start opens a window of its own
        if (attempt == attempts) break;
        QThread::msleep(100);
    }

    TrellanApp app(Queue::shared());
    requests.listen([&app](const std::vector<Path>& handed) {
        app.open(handed);
        app.bringForward();
    });
    // A song handed to an app that is leaving would be listed in a window that nobody sees again: the next start
    // opens a window of its own instead, as the user asked this one to go.
    app.leaving = [&requests] { requests.refuse(); };
    app.launch(arguments);
    const int status = QApplication::exec();
    Queue::shared().finishWork();
    return status;
}

}  // namespace trellan
