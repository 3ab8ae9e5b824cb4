// One news message.
#pragma once

#include <QUrl>

#include "appkit/news/News.h"
#include "appkit/views/Widgets.h"

namespace tavrin {

class NewsCard : public Box {
public:
    // The card calls both without testing them, so the caller has to fill in both.
    struct Actions {
        Action clicked;
        std::function<void(const QUrl&)> open;
    };

    NewsCard(const News::Message& message, bool read, Actions actions);

    static std::string_view kindLabel(News::Kind kind);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLayout* linkButtons(const News::Message& message);

    // The link buttons' handlers reach this through the card, so it lives as long as they do.
    Actions actions_;
};

}  // namespace tavrin
