// The app as a whole: its window and Settings, the app kit, the songs that it is asked to open, and the end.
#pragma once

#include <QApplication>

#include "app/ui/MainWindow.h"
#include "app/ui/SettingsWindow.h"

namespace trellan {

// Numbers must be written as the command-line tool writes them, whatever the user's locale says.
void useNeutralNumbers();

class TrellanApp : public QObject {
public:
    explicit TrellanApp(Queue& queue, std::function<void()> quit = &QApplication::quit);

    // Shows the window, starts the app kit, and adds the songs.
    void launch(const std::vector<Path>& songs);
    void open(const std::vector<Path>& songs);
    // Shows the window wherever it went: closed while Settings stayed open, minimised, or behind others.
    void bringForward();
    void openSettings();
    // Quits once the job that is being converted has been written. From then on the app takes no more songs.
    void quitWhenIdle();
    bool quitting() const { return quitting_; }

    // Runs as the app starts quitting, while a song may still be written.
    std::function<void()> leaving = [] {};

    MainWindow& window() { return window_; }
    SettingsWindow& settings() { return settings_; }

private:
    Queue& queue_;
    SettingsWindow settings_;
    MainWindow window_;
    std::function<void()> quit_;
    bool quitting_ = false;
};

// The program, once the application exists, with the songs that it is started on: their paths as the system gave them,
// which need not be UTF-8.
int runTrellan(const std::vector<Path>& songs);

}  // namespace trellan
