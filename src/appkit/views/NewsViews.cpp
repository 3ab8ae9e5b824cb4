/*
 * Puts the news into the host's window: the bell opens and closes the drawer, the drawer lists the
 * messages, and the splitter sets the drawer beside the host's content. They do not call one
 * another. Each changes the shared NewsCenter and brings itself up to date in an observer, so a
 * click on the bell reaches the drawer's visibility through setOpen and the splitter's observer.
 */
#include "appkit/views/NewsViews.h"

#include <fmt/core.h>

#include <QDateTime>
#include <QPainter>
#include <QScrollArea>

#include "appkit/views/ConsentSheet.h"
#include "appkit/views/NewsCard.h"

namespace tavrin {
namespace {

// Asked for each time the drawer opens; NewsDrawer's own limits are 260 and 400.
constexpr int idealDrawerWidth = 300;

void showSymbol(QPushButton* control, Symbol symbol) {
    control->setIcon(symbolIcon(symbol, color(Tone::primary)));
    control->setIconSize({16, 16});
    control->setFixedWidth(34);
}

// Empty while no package has been saved.
std::string statusText(const NewsState& state) {
    if (!state.savedAt) return "";
    // The bare count is read as seconds, so savedAt has to be a time point that counts in seconds.
    const QDateTime saved = QDateTime::fromSecsSinceEpoch(state.savedAt->time_since_epoch().count());
    const std::string date = QLocale().toString(saved.date(), "d MMM yyyy").toStdString();
    if (state.lastFailed) return fmt::format("Can't reach the news service. Showing what was saved on {}.", date);
    return fmt::format("Updated {}, {}", date, saved.toString("HH:mm").toStdString());
}

}  // namespace

QPushButton* symbolButton(Symbol symbol, std::string_view name, Action action) {
    QPushButton* control = button("", std::move(action));
    showSymbol(control, symbol);
    axName(control, name);
    return control;
}

NewsBell::NewsBell(TavrinService& service) : news_(service.news) {
    showSymbol(this, Symbol::bell);
    setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    connect(this, &QAbstractButton::clicked, this, [this] { news_.setOpen(!news_.isOpen()); });
    observe(news_, this, [this] {
        const int unread = news_.unread();
        setHelp(this, unread < 1 ? "News" : fmt::format("News ({} unread)", unread));
        // The label changes with the count, but the identifier stays "News", so whatever looks the
        // bell up by it still finds it.
        axName(this, unread < 1 ? "News" : fmt::format("News, {} unread", unread), "News");
        // The badge is painted, not a child widget, so a new count shows only after a repaint.
        update();
    });
}

void NewsBell::paintEvent(QPaintEvent* event) {
    // The button is painted first, so that the badge lies on top of it.
    QPushButton::paintEvent(event);
    if (const int unread = news_.unread(); unread > 0) {
        QPainter painter(this);
        // The badge is given at most 9, while the help text has the full count: with 12 unread it
        // gets 9 and the help says 12.
        paintBadge(painter, {width() - 2, 1}, std::min(unread, 9), color(Tone::red));
    }
}

NewsDrawer::NewsDrawer(TavrinService& service) : service_(service) {
    NewsCenter& news = service.news;
    QPushButton* markAll = button("Mark all read", [&news] { news.markAllRead(); });
    tavrin::setStyle(markAll, Styles::caption);
    QScrollArea* messages = scrolling(new QWidget);
    QLabel* offline = symbolView(Symbol::wifiSlash, 12, Tone::secondary);
    QLabel* status = paragraph("", Styles::aside);
    QCheckBox* opens = checkBox("Open News at launch for new messages", [&news](bool on) { news.setOpenAtLaunch(on); });
    tavrin::setStyle(opens, Styles::caption);
    setHelp(opens, "Security updates always open.");

    setLayout(inset(12, column(10, {row(8, {label("News", Styles::headline), stretch, markAll}), messages, divider(),
                                    row(5, {offline, status}), opens})));
    setMinimumWidth(260);
    setMaximumWidth(400);
    // The widgets' pointers are captured by value because the constructor's locals are gone when
    // this runs later. The widgets themselves belong to the drawer and last as long as it does.
    observe(news, this, [=, this, &news] {
        markAll->setEnabled(news.unread() > 0);
        // The cards are rebuilt as a whole on each change. That change may come from a click in
        // one of the old cards, which is why replaceContent deletes them later and not at once.
        replaceContent(messages, cards());
        status->setText(qt(statusText(news.state())));
        status->setVisible(news.state().savedAt.has_value());
        offline->setVisible(news.state().savedAt && news.state().lastFailed);
        opens->setChecked(news.state().openAtLaunch);
    });
}

QWidget* NewsDrawer::cards() {
    QBoxLayout* stack = column(10);
    for (const News::Message& message : service_.news.visible()) {
        // The ID is copied, so the handler does not rely on the loop's message.
        const auto markRead = [this, id = message.id] { service_.news.markRead(id); };
        const auto open = [this, markRead](const QUrl& link) {
            // The link button takes the left click for itself, so the card's own press handler
            // does not run and the message has to be marked as read here.
            markRead();
            service_.open(link);
        };
        stack->addWidget(new NewsCard(message, service_.news.isRead(message.id), {markRead, open}));
    }
    // Has to come before the stretch is added, since that counts as an item too.
    if (stack->count() == 0) stack->addWidget(emptyState());
    stack->addStretch(1);
    return holder(stack);
}

QWidget* NewsDrawer::emptyState() const {
    QLabel* heading = label("No news right now", {TextSize::callout, Tone::primary, QFont::DemiBold});
    QLabel* hint =
        paragraph(service_.news.config().url ? "The app checks once a day while it is open." : "News is turned off.",
                  Styles::aside);
    for (QLabel* line : {heading, hint}) line->setAlignment(Qt::AlignCenter);
    QLayout* symbol = row(0, {stretch, symbolView(Symbol::bellSlash, 24, Tone::secondary), stretch});
    return holder(inset({0, 30, 0, 30}, column(6, {symbol, heading, hint})));
}

TavrinNewsModifier::TavrinNewsModifier(QWidget* content, TavrinService& service) : service_(service) {
    QWidget* drawer = holder(row(0, {divider(Qt::Vertical), new NewsDrawer(service)}));
    // NewsDrawer's maximum of 400, and 1 more for the divider beside it.
    drawer->setMaximumWidth(401);
    addWidget(content);
    addWidget(drawer);
    // Dragging cannot shrink the drawer to nothing, so it cannot vanish while the news still
    // counts as open.
    setChildrenCollapsible(false);
    setHandleWidth(0);
    setStretchFactor(0, 1);
    observe(service.news, this, [this, drawer] {
        // Hidden and open being different means that they agree already: hidden and not open, or
        // shown and open. Returning then keeps a width the user has dragged when some other part
        // of the news changes. isHidden is used because isVisible is also false while the window
        // is not shown.
        if (drawer->isHidden() != service_.news.isOpen()) return;
        drawer->setVisible(service_.news.isOpen());
        // In a window 1000 wide the content gets 700 and the drawer 300.
        setSizes({width() - idealDrawerWidth, idealDrawerWidth});
    });
    drawer->setVisible(service.news.isOpen());
}

void TavrinNewsModifier::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    // The flag is set at the first show even when there is nothing to ask, so later shows do not
    // ask either.
    if (std::exchange(appeared_, true) || !service_.asksConsent()) return;
    // Once the window itself is on screen.
    QTimer::singleShot(0, this, [this] { (new ConsentSheet(window(), service_))->open(); });
}

}  // namespace tavrin
