// The small line drawings of the views.
#pragma once

#include <QIcon>

class QPainter;

namespace tavrin {

enum class Symbol {
    bell,
    bellSlash,
    checklist,
    checkmark,
    chevronDown,
    chevronRight,
    circlingArrows,
    crossInCircle,
    document,
    folder,
    hand,
    infoInCircle,
    pianoKeys,
    questionInCircle,
    sliders,
    square,
    wifiSlash,
};

// Into a square area.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& area, const QColor& ink);

QIcon symbolIcon(Symbol symbol, const QColor& ink);

}  // namespace tavrin
