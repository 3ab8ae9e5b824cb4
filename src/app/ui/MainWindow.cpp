#include "app/ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

#include "app/ui/AppIcon.h"
#include "app/ui/Footer.h"
#include "app/ui/InfoSheets.h"
#include "app/ui/JobRow.h"
#include "app/ui/OpenPanel.h"
#include "app/ui/Tavrin.h"
#include "appkit/views/NewsViews.h"
#include "base/Product.h"
#include "pipeline/FormatTable.h"

namespace trellan {

using namespace tavrin;

namespace {

// The rounded area of the empty window, dashed until files hover over it. Where the window is too low for what it
// holds, as on a small screen at a large scale, what it holds scrolls rather than being drawn over itself.
class DropZone : public QWidget {
public:
    DropZone(QLayout* content, QLabel* icon) : icon_(icon), content_(content) {
        QScrollArea* area = scrolling(holder(content));
        area->setFocusPolicy(Qt::NoFocus);  // Tab goes to the button inside
        setLayout(column(0, {area}));
    }
    void setDropping(bool dropping) {
        dropping_ = dropping;
        update();
    }

protected:
    // The icon gives way when the window is low, and goes where even its smallest would push the rest out of sight.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        constexpr int largest = 160, smallest = 48;
        const int withIcon = icon_->isHidden() ? 0 : icon_->height() + content_->spacing();
        const int besideIcon = content_->sizeHint().height() - withIcon;
        const int side = std::min(height() - besideIcon - content_->spacing(), largest);
        icon_->setHidden(side < smallest);
        if (side >= smallest && icon_->width() != side) icon_->setFixedSize(side, side);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPen border(dropping_ ? color(Tone::accent) : color(Tone::secondary, 0.5), 2);
        if (!dropping_) border.setDashPattern({3.5, 2.5});  // in widths of the pen: 7 points and 5
        paintBox(painter, rect(), {14, dropping_ ? color(Tone::accent, 0.10) : color(Tone::controlBackground), border});
    }

private:
    QLabel* icon_;
    QLayout* content_;
    bool dropping_ = false;
};

// The list's frame: a rounded rectangle in the text background colour.
class ListFrame : public QWidget {
public:
    explicit ListFrame(QLayout* content) { setLayout(content); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBox(painter, rect(), {10, color(Tone::textBackground), QPen(color(Tone::secondary, 0.3), 1)});
    }
};

void collectFocusable(QWidget* widget, std::vector<QWidget*>& found);

// In the order that the layout shows them: a grid by rows and then columns.
void collectFocusable(QLayout* layout, std::vector<QWidget*>& found) {
    std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> items;
    auto* grid = qobject_cast<QGridLayout*>(layout);
    for (int index = 0; index < layout->count(); ++index) {
        int row = 0, column = index, rows = 0, columns = 0;
        if (grid) grid->getItemPosition(index, &row, &column, &rows, &columns);
        items.push_back({{row, column}, layout->itemAt(index)});
    }
    std::ranges::stable_sort(items, {}, &decltype(items)::value_type::first);
    for (const auto& [place, item] : items) {
        if (item->widget()) collectFocusable(item->widget(), found);
        if (item->layout()) collectFocusable(item->layout(), found);
    }
}

void collectFocusable(QWidget* widget, std::vector<QWidget*>& found) {
    if (widget->isHidden()) return;
    if (widget->focusPolicy() & Qt::TabFocus) found.push_back(widget);
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
        if (area->widget()) collectFocusable(area->widget(), found);
    } else if (widget->layout()) {
        collectFocusable(widget->layout(), found);
    }
}

// A dropped file's path as its bytes: a name need not be UTF-8, and a file manager percent-encodes each byte of one
// that is not, which QUrl keeps encoded.
Path localPath(const QUrl& url) {
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // Another machine's file, as a network share names it.
    if (const QString host = url.host(); !host.isEmpty() && host != "localhost") bytes.prepend("//" + host.toUtf8());
    return bytes.toStdString();
}

std::vector<Path> localFiles(const QMimeData* data) {
    std::vector<Path> files;
    if (!data) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(localPath(url));
    }
    return files;
}

}  // namespace

ContentView::ContentView(Queue& queue, TavrinService& service, std::function<void()> openSettings)
    : queue_(queue), service_(service) {
    setAcceptDrops(true);
    emptyTop_ = holder(row(0, {stretch, new NewsBell(service)}));

    auto* icon = new QLabel;
    icon->setPixmap(appIconPixmap(320));
    icon->setScaledContents(true);
    icon->setFixedSize(160, 160);
    dropTitle_ = label("Drop projects here", Styles::largeTitle);
    QLabel* subtitle =
        paragraph(trell::DAWFormats::importList() + ". Drop one or many, or a whole folder.", Styles::explanation);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setFixedWidth(420);
    // A centred item gets its preferred height, which a wrapped text does not know by itself.
    subtitle->setMinimumHeight(subtitle->heightForWidth(420));
    QPushButton* chooseFiles = button("Choose Files…", [this] { choose(); });
    chooseFiles->setMinimumHeight(32);
    chooseFiles->setMinimumWidth(140);
    QBoxLayout* zone = column(18, {stretch, icon, dropTitle_, subtitle, chooseFiles, stretch});
    for (int index = 0; index < zone->count(); ++index) {
        if (QWidget* piece = zone->itemAt(index)->widget()) zone->setAlignment(piece, Qt::AlignHCenter);
    }
    dropZone_ = new DropZone(inset(20, zone), icon);

    header_ = header();
    QWidget* jobs = list();
    footer_ = new Footer(queue_, std::move(openSettings));
    QBoxLayout* body = inset(20, column(14, {emptyTop_, dropZone_, header_, jobs, footer_}));
    body->setStretch(1, 1);
    body->setStretch(3, 1);
    setLayout(body);

    connect(&queue_, &Queue::jobAdded, this, &ContentView::addRow);
    connect(&queue_, &Queue::rowsChanged, this, &ContentView::orderTabsSoon);
    connect(&queue_, &Queue::jobsRemoved, this, &ContentView::removeRows);
    for (const JobPtr& job : queue_.jobs()) addRow(job);
    observe(queue_, this, [this] { redraw(); });
}

QWidget* ContentView::header() {
    auto* headline = new ShortLabel("", Styles::headline);
    headline->shortenAtAWord();
    headline_ = headline;
    headline_->setObjectName("Headline");
    addFiles_ = button("Add Files…", [this] { choose(); });
    clear_ = button("Clear", [this] { queue_.clear(); });
    QPushButton* help = symbolButton(Symbol::questionInCircle, "Help", [this] { showHelp(); });
    setHelp(help, "Help: what converts, what does not, and why");
    QPushButton* about = symbolButton(Symbol::infoInCircle, "About", [this] { showAbout(); });
    setHelp(about, "About Tavrin Trellan");
    return holder(row(8, {headline_, stretch, addFiles_, clear_, new NewsBell(service_), help, about}));
}

QWidget* ContentView::list() {
    // Far enough from the frame's rounded corners that a tinted row stays inside them.
    rows_ = inset({0, 5, 0, 5}, column(0, {stretch}));
    auto* content = new QWidget;
    content->setLayout(rows_);
    content->setAutoFillBackground(false);
    listArea_ = scrolling(content);
    listArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listArea_->setObjectName("Jobs");
    // Tab goes to the controls of the rows; the list itself shows no focus, so it takes none.
    listArea_->setFocusPolicy(Qt::NoFocus);
    return new ListFrame(inset(1, column(0, {listArea_})));
}

void ContentView::addRow(const JobPtr& job) {
    pending_.push_back(job);
    if (pending_.size() == 1) QTimer::singleShot(0, this, &ContentView::makeRows);
}

// A few at a time, so that a large folder does not hold up the window.
void ContentView::makeRows() {
    constexpr size_t perTurn = 25;
    for (size_t made = 0; made < perTurn && !pending_.empty(); ++made) {
        const JobPtr job = pending_.front();
        pending_.pop_front();
        if (std::ranges::find(queue_.jobs(), job) == queue_.jobs().end()) continue;
        auto* shown = new JobRow(job, queue_, service_);
        rowOf_[job.get()] = shown;
        connect(job.get(), &Job::changed, this, &ContentView::orderTabsSoon);
        // Before the stretch, each row with a divider under it.
        const int end = rows_->count() - 1;
        rows_->insertWidget(end, shown);
        rows_->insertWidget(end + 1, divider());
    }
    if (!pending_.empty()) QTimer::singleShot(0, this, &ContentView::makeRows);
    orderTabsSoon();
}

// Once the rows that changed have made their controls anew.
void ContentView::orderTabsSoon() {
    if (std::exchange(orderingTabs_, true)) return;
    QTimer::singleShot(0, this, [this] {
        orderingTabs_ = false;
        orderTabs();
    });
}

// Top to bottom, as the window shows them: the header, each row with its controls, then the footer.
void ContentView::orderTabs() {
    std::vector<QWidget*> focusable;
    collectFocusable(layout(), focusable);
    // The button that acts on the list comes last, also where the footer puts it in its first row.
    std::ranges::stable_partition(focusable, [](const QWidget* control) {
        return !QStringList{"Convert", "Stop", "Show all in Finder"}.contains(control->objectName());
    });
    for (size_t index = 1; index < focusable.size(); ++index) setTabOrder(focusable[index - 1], focusable[index]);
}

void ContentView::removeRows() {
    for (auto entry = rowOf_.begin(); entry != rowOf_.end();) {
        const bool listed =
            std::ranges::any_of(queue_.jobs(), [&](const JobPtr& job) { return job.get() == entry->first; });
        if (listed) {
            ++entry;
            continue;
        }
        JobRow* gone = entry->second;
        const int index = rows_->indexOf(gone);
        if (QLayoutItem* line = rows_->itemAt(index + 1); line && line->widget()) line->widget()->deleteLater();
        gone->hide();
        gone->deleteLater();
        entry = rowOf_.erase(entry);
    }
}

void ContentView::redraw() {
    const bool empty = queue_.jobs().empty();
    emptyTop_->setVisible(empty);
    dropZone_->setVisible(empty);
    header_->setVisible(!empty);
    listArea_->parentWidget()->setVisible(!empty);
    const std::string headline = queue_.finished()  ? queue_.summary()
                                 : queue_.running() ? "Converting…"
                                                    : queue_.headline();
    headline_->setText(qt(headline));
    setHelp(headline_, headline);
    addFiles_->setEnabled(!queue_.running());
    clear_->setEnabled(!queue_.running());
    orderTabsSoon();
}

void ContentView::setDropping(bool dropping) {
    queue_.dropping = dropping;
    dropTitle_->setText(dropping ? "Release to add" : "Drop projects here");
    static_cast<DropZone*>(dropZone_)->setDropping(dropping);
}

// Return is the window's default action where the control that has the keyboard leaves it alone: an open list takes
// it to choose, and so does any other popup, which is a window of its own.
void ContentView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    footer_->pressDefault();
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()).empty()) return;
    event->acceptProposedAction();
    setDropping(true);
}

void ContentView::dragLeaveEvent(QDragLeaveEvent*) { setDropping(false); }

void ContentView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    setDropping(false);
    // Each item on its own, as it arrives.
    for (const Path& file : localFiles(event->mimeData())) queue_.add({file});
}

void ContentView::choose() {
    auto* panel = new OpenPanel(window(), trell::DAWFormats::importList());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QDialog::accepted, this, [this, panel] { queue_.add(panel->chosen()); });
    panel->open();
}

void ContentView::showHelp() {
    if (!help_) help_ = new HelpSheet(window());
    help_->open();
}

void ContentView::showAbout() {
    if (!about_) about_ = new AboutSheet(window());
    about_->open();
}

MainWindow::MainWindow(Queue& queue, TavrinService& service, std::function<void()> openSettings,
                       std::function<void()> quit)
    : content_(new ContentView(queue, service, openSettings)), quit_(std::move(quit)) {
    setWindowTitle(trell::productName);
    setWindowIcon(appIcon());
    setObjectName("main");
    setMinimumSize(smallest);
    setCentralWidget(new TavrinNewsModifier(content_, service));
    // The news beside the list takes room of its own: the window widens for it where the screen lets it.
    observe(service.news, this, [this] { QTimer::singleShot(0, this, &MainWindow::makeRoom); });

    QMenu* app = menuBar()->addMenu(trell::productName);
    QAction* addFiles = app->addAction("Add Files…", [this] { content_->choose(); });
    addFiles->setShortcut(QKeySequence::Open);
    app->addSeparator();
    QAction* settings = app->addAction("Settings…", openSettings);
    settings->setShortcut(settingsShortcut());
    settings->setMenuRole(QAction::PreferencesRole);
    app->addSeparator();
    QAction* quitting = app->addAction("Quit Tavrin Trellan", [this] {
        if (quit_) quit_();
    });
    quitting->setShortcut(QKeySequence::Quit);
    quitting->setMenuRole(QAction::QuitRole);
    QMenu* help = menuBar()->addMenu("Help");
    help->addAction("Tavrin Trellan Help", [this] { content_->showHelp(); });
    help->addAction("About Tavrin Trellan", [this] { content_->showAbout(); });
    fitToScreen(this, {860, 600});
}

void MainWindow::makeRoom() {
    const QSize room = screenRoom(this);
    const int needed = std::min(std::max(smallest.width(), centralWidget()->minimumSizeHint().width()), room.width());
    setMinimumWidth(needed);
    if (width() < needed) resize(needed, height());
}

// A key that nothing in the window has taken, as when no control has the keyboard.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QApplication::sendEvent(content_, event);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Sheets go with the window.
    for (QDialog* sheet : findChildren<QDialog*>()) sheet->close();
    event->accept();
}

}  // namespace trellan
