// Stacks of widgets, written as they look.
#pragma once

#include <QBoxLayout>
#include <variant>

class QScrollArea;

namespace tavrin {

// Takes up the room that is left.
inline constexpr struct Stretch {
} stretch;

// A null widget stands for a piece that is left out.
using Piece = std::variant<QWidget*, QLayout*, Stretch>;

QBoxLayout* row(int spacing, std::initializer_list<Piece> pieces = {});
QBoxLayout* column(int spacing, std::initializer_list<Piece> pieces = {});

// Sets the margins, and returns the layout.
QBoxLayout* inset(int all, QBoxLayout* layout);
QBoxLayout* inset(QMargins margins, QBoxLayout* layout);

// A plain widget around a layout.
QWidget* holder(QLayout* layout);

// Scrolls vertically, without a frame or a background of its own.
QScrollArea* scrolling(QWidget* content);
// Replaces what it scrolls and keeps its position. The old content may be the source of the event at hand.
void replaceContent(QScrollArea* area, QWidget* content);

}  // namespace tavrin
