// The app's one window: a drop zone while the list is empty, else a header over the list of jobs, and the footer
// under both. Songs enter by dropping them anywhere on the window or by the open panel.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <deque>

#include "app/core/Queue.h"
#include "appkit/TavrinService.h"
#include "appkit/views/Widgets.h"

namespace trellan {

class Footer;
class JobRow;

class ContentView : public QWidget {
public:
    ContentView(Queue& queue, tavrin::TavrinService& service, std::function<void()> openSettings);

    void choose();
    void showHelp();
    void showAbout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* header();
    QWidget* list();
    void addRow(const JobPtr& job);
    void makeRows();
    void removeRows();
    void redraw();
    void setDropping(bool dropping);
    void orderTabsSoon();
    void orderTabs();

    Queue& queue_;
    tavrin::TavrinService& service_;
    QWidget* emptyTop_;
    QWidget* dropZone_;
    QLabel* dropTitle_;
    QWidget* header_;
    QLabel* headline_;
    QPushButton* addFiles_;
    QPushButton* clear_;
    QScrollArea* listArea_;
    Footer* footer_;
    QBoxLayout* rows_;
    std::map<const Job*, JobRow*> rowOf_;
    std::deque<JobPtr> pending_;
    bool orderingTabs_ = false;
    QPointer<QDialog> help_;
    QPointer<QDialog> about_;
};

class MainWindow : public QMainWindow {
public:
    MainWindow(Queue& queue, tavrin::TavrinService& service, std::function<void()> openSettings,
               std::function<void()> quit);

    ContentView& content() { return *content_; }

    static constexpr QSize smallest{680, 480};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void makeRoom();

    ContentView* content_;
    std::function<void()> quit_;
};

}  // namespace trellan
