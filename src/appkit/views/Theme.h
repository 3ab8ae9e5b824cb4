// The colours and fonts of every view, in a light and a dark palette.
#pragma once

#include <QColor>
#include <QFont>

namespace tavrin {

enum class Appearance { light, dark };

// Before any view is made.
void applyTheme(Appearance appearance);

enum class Tone {
    primary,
    secondary,
    accent,
    green,
    orange,
    red,
    window,
    textBackground,
    controlBackground,
    button,
};

QColor color(Tone tone, double opacity = 1);

enum class TextSize { title2, title3, body, callout, caption };

QFont font(TextSize size, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(TextSize size);

}  // namespace tavrin
