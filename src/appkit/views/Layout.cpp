/*
 * Builds box layouts from lists of pieces and puts layouts into plain widgets or scroll areas. row
 * and column both go through stack, which starts from zero margins, so callers add margins by
 * handing the result to inset. scrolling fills its new area through replaceContent, so the first
 * content and later ones are treated alike.
 */
#include "appkit/views/Layout.h"

#include <QScrollArea>
#include <QScrollBar>

namespace tavrin {
namespace {

QBoxLayout* stack(QBoxLayout::Direction direction, int spacing, std::initializer_list<Piece> pieces) {
    auto* layout = inset(0, new QBoxLayout(direction));
    layout->setSpacing(spacing);
    for (const Piece& piece : pieces) {
        if (const auto* widget = std::get_if<QWidget*>(&piece)) {
            // A null widget is skipped before it reaches the layout, so it leaves no gap of
            // spacing behind.
            if (*widget) layout->addWidget(*widget);
        } else if (const auto* inner = std::get_if<QLayout*>(&piece)) {
            layout->addLayout(*inner);
        } else {
            layout->addStretch(1);
        }
    }
    return layout;
}

}  // namespace

QBoxLayout* row(int spacing, std::initializer_list<Piece> pieces) {
    return stack(QBoxLayout::LeftToRight, spacing, pieces);
}

QBoxLayout* column(int spacing, std::initializer_list<Piece> pieces) {
    return stack(QBoxLayout::TopToBottom, spacing, pieces);
}

QBoxLayout* inset(int all, QBoxLayout* layout) { return inset({all, all, all, all}, layout); }

QBoxLayout* inset(QMargins margins, QBoxLayout* layout) {
    layout->setContentsMargins(margins);
    return layout;
}

QWidget* holder(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    replaceContent(area, content);
    return area;
}

void replaceContent(QScrollArea* area, QWidget* content) {
    // Read first, since taking the content away can change the bar's range and with it this value.
    const int position = area->verticalScrollBar()->value();
    // takeWidget hands ownership back, so the old widget has to be deleted here. deleteLater lets
    // a click handler inside it finish first.
    if (QWidget* old = area->takeWidget()) old->deleteLater();
    area->setWidget(content);
    // Has to follow setWidget, which turns the background fill on.
    content->setAutoFillBackground(false);
    area->verticalScrollBar()->setValue(position);
}

}  // namespace tavrin
