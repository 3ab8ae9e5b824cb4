// What puts the news, and the first question about statistics, into the host's window.
#pragma once

#include <QSplitter>

#include "appkit/TavrinService.h"
#include "appkit/views/Widgets.h"

namespace tavrin {

// A bezelled button that shows only a symbol.
QPushButton* symbolButton(Symbol symbol, std::string_view name, Action action);

// Opens and closes the drawer, and shows how many messages are unread.
class NewsBell : public QPushButton {
public:
    explicit NewsBell(TavrinService& service);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NewsCenter& news_;
};

class NewsDrawer : public QWidget {
public:
    explicit NewsDrawer(TavrinService& service);

private:
    QWidget* cards();
    QWidget* emptyState() const;

    TavrinService& service_;
};

// The host's content, with the drawer beside it while that is open. Asks for consent when it first appears.
class TavrinNewsModifier : public QSplitter {
public:
    TavrinNewsModifier(QWidget* content, TavrinService& service);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TavrinService& service_;
    bool appeared_ = false;
};

}  // namespace tavrin
