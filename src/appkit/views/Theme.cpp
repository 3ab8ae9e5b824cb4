/*
 * Turns tones and text sizes into colours and fonts by using the enum values as indexes into two
 * tables, so the tables and the enums must change together. One appearance, shared by the whole
 * file, picks the light or the dark column. `applyTheme` sets it first and then hands the style,
 * the palettes and the body font to Qt.
 */
#include "appkit/views/Theme.h"

#include <QApplication>
#include <QToolTip>

#include "appkit/views/ControlStyle.h"
#include "base/Numbers.h"

namespace tavrin {
namespace {

Appearance current = Appearance::light;

struct Shades {
    QRgb light;
    QRgb dark;
};

// In the order of the tones.
constexpr Shades shades[] = {
    {0x1D1F24, 0xECEDEF},  // primary
    {0x646A73, 0xA1A6AE},  // secondary
    {0x2268E0, 0x4C8DF6},  // accent
    {0x1E9648, 0x3DBE6B},  // green
    {0xC46A00, 0xF0A030},  // orange
    {0xD3322A, 0xFF6A61},  // red
    {0xF1F2F4, 0x26282C},  // window
    {0xFFFFFF, 0x1B1C1F},  // textBackground
    {0xFBFBFC, 0x2F3136},  // controlBackground
    {0xFFFFFF, 0x43464C},  // button
};

// In the order of the sizes.
constexpr int pixelSizes[] = {19, 16, 13, 12, 11};

QPalette themePalette() {
    QPalette palette(color(Tone::button), color(Tone::window));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
        palette.setColor(role, color(Tone::primary));
        // The call above sets the role in every colour group, so the disabled shade has to follow
        // it or it would be overwritten.
        palette.setColor(QPalette::Disabled, role, color(Tone::secondary, 0.6));
    }
    palette.setColor(QPalette::Base, color(Tone::textBackground));
    palette.setColor(QPalette::AlternateBase, color(Tone::controlBackground));
    palette.setColor(QPalette::ToolTipBase, color(Tone::controlBackground));
    palette.setColor(QPalette::PlaceholderText, color(Tone::secondary));
    palette.setColor(QPalette::Highlight, color(Tone::accent));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, color(Tone::accent));
    return palette;
}

}  // namespace

void applyTheme(Appearance appearance) {
    // Set before the palettes are built, since `color` reads it.
    current = appearance;
    QApplication::setStyle(new ControlStyle);
    QApplication::setPalette(themePalette());
    QToolTip::setPalette(themePalette());
    QApplication::setFont(font(TextSize::body));
}

QColor color(Tone tone, double opacity) {
    const Shades& shade = shades[static_cast<size_t>(tone)];
    // QColor ignores the alpha byte of a QRgb, so the entries come out opaque although theirs is
    // zero. The opacity is then applied on its own: 0.6 gives an alpha of 153.
    QColor result(current == Appearance::dark ? shade.dark : shade.light);
    result.setAlpha(trell::clampToInteger(opacity * 255, 0, 255));
    return result;
}

QFont font(TextSize size, QFont::Weight weight) {
    QFont result;
    result.setFamilies({"Inter", "Noto Sans", "DejaVu Sans"});
    result.setPixelSize(pixelSizes[static_cast<size_t>(size)]);
    result.setWeight(weight);
    return result;
}

QFont monospacedFont(TextSize size) {
    QFont result = font(size);
    result.setFamilies({"DejaVu Sans Mono", "monospace"});
    return result;
}

}  // namespace tavrin
