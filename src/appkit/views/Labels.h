// Text on screen. It is always plain: left to itself, Qt would render a track or file name as HTML.
#pragma once

#include <QLabel>
#include <string>

#include "appkit/views/Symbols.h"
#include "appkit/views/Theme.h"

namespace tavrin {

inline QString qt(std::string_view text) { return QString::fromUtf8(text); }
// A file's name as the user reads it: as UTF-8 where it is that, else byte by byte as Latin-1, as older systems wrote
// names.
QString readableName(std::string_view bytes);

// For buttons and menus, where "&" would mark a shortcut.
inline QString title(std::string_view text) { return qt(text).replace('&', "&&"); }

struct TextStyle {
    TextSize size = TextSize::body;
    Tone tone = Tone::primary;
    QFont::Weight weight = QFont::Normal;
};

namespace Styles {
inline constexpr TextStyle sheetTitle{TextSize::title3, Tone::primary, QFont::DemiBold};
inline constexpr TextStyle largeTitle{TextSize::title2, Tone::primary, QFont::DemiBold};
inline constexpr TextStyle headline{TextSize::body, Tone::primary, QFont::DemiBold};
inline constexpr TextStyle explanation{TextSize::callout, Tone::secondary};
inline constexpr TextStyle caption{TextSize::caption};
inline constexpr TextStyle aside{TextSize::caption, Tone::secondary};
}  // namespace Styles

void setStyle(QWidget* widget, TextStyle style);

// On one line.
QLabel* label(std::string_view text, TextStyle style = {});
// On as many lines as it needs.
QLabel* paragraph(std::string_view text, TextStyle style = {});
// Lets the user copy the labels in and below a widget.
void makeSelectable(QWidget* widget);

// On a limited number of lines, and shortened where there is too little room: in the middle on one line (a name keeps
// its end), else at the end.
class ShortLabel : public QLabel {
public:
    explicit ShortLabel(std::string_view text, TextStyle style = {}, int mostLines = 1);

    // A sentence or a list keeps its start and its whole words: it is shortened after the last word that fits.
    void shortenAtAWord() {
        oneLine_ = Qt::ElideRight;
        atAWord_ = true;
    }

    // A list whose items are joined by `separator` breaks between its items only, each line but the last ending in
    // the separator's mark. An item that is too long for a line of its own is shortened after a word.
    void breakBetween(QString separator) {
        separator_ = std::move(separator);
        shortenAtAWord();
    }

    // What the label shows at its width, its lines joined by spaces.
    QString shown() const { return linesFor(width()).join(' '); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // As many lines as the text takes at that width, up to the most: a line is never cut through.
    bool hasHeightForWidth() const override { return mostLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int room) const;
    QStringList listLinesFor(int room) const;

    QString shortened(const QString& text, Qt::TextElideMode mode, int room) const;

    int mostLines_;
    Qt::TextElideMode oneLine_ = Qt::ElideMiddle;
    bool atAWord_ = false;
    QString separator_;
};

QLabel* symbolView(Symbol symbol, int side, Tone tone);
// A symbol beside the first line of a text.
QWidget* withSymbol(Symbol symbol, Tone tone, QLabel* text);

void setHelp(QWidget* widget, std::string_view text);
// The accessibility label and identifier. Without an identifier the label serves as both.
void axName(QWidget* widget, std::string_view name, std::string_view id = {});

}  // namespace tavrin
