/*
 * Makes and styles labels, and fits the text of a `ShortLabel` into a limited number of lines.
 * `linesFor` is at the centre of that class: size hint, height and painting all use it, so the
 * space asked for matches what is drawn. It breaks the text at words, or between list items where
 * a separator is set, and `shortened` cuts what does not fit.
 */
#include "appkit/views/Labels.h"

#include <QPainter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextLayout>

#include "appkit/views/Layout.h"

namespace tavrin {
namespace {

void fill(QLabel* view, std::string_view text, TextStyle style) {
    // Otherwise Qt would guess the format, and a name that contains markup could be shown as rich
    // text.
    view->setTextFormat(Qt::PlainText);
    view->setText(qt(text));
    setStyle(view, style);
}

}  // namespace

void setStyle(QWidget* widget, TextStyle style) {
    QPalette palette = widget->palette();
    // The disabled group is left alone, so a disabled widget keeps the palette's own colours for
    // that state.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(group, role, color(style.tone));
        }
    }
    widget->setPalette(palette);
    widget->setFont(font(style.size, style.weight));
}

QLabel* label(std::string_view text, TextStyle style) {
    auto* view = new QLabel;
    fill(view, text, style);
    return view;
}

QLabel* paragraph(std::string_view text, TextStyle style) {
    QLabel* view = label(text, style);
    view->setWordWrap(true);
    view->setMinimumWidth(1);  // one long word, such as a path, must not widen the window
    return view;
}

void makeSelectable(QWidget* widget) {
    if (auto* text = qobject_cast<QLabel*>(widget)) text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // `findChildren` does not include the widget itself, which is why a label passed in directly
    // is handled above.
    for (QLabel* text : widget->findChildren<QLabel*>()) text->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QString readableName(std::string_view bytes) {
    // Stateless decoding counts a sequence cut off at the end as an error instead of waiting for
    // more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8(QByteArrayView(bytes.data(), std::ssize(bytes)));
    // Latin-1 has a character for each byte, so a name that is not valid UTF-8 still shows: a lone
    // byte E9 becomes "é".
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), std::ssize(bytes)) : name;
}

ShortLabel::ShortLabel(std::string_view text, TextStyle style, int mostLines) : mostLines_(mostLines) {
    fill(this, text, style);
    // A text of several lines is as high as its width lets it be.
    QSizePolicy policy(QSizePolicy::Preferred, mostLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    // Without this flag a layout would not ask `heightForWidth`, and wrapped lines would get no
    // room.
    policy.setHeightForWidth(mostLines > 1);
    setSizePolicy(policy);
}

int ShortLabel::heightForWidth(int width) const {
    return fontMetrics().height() * static_cast<int>(linesFor(width).size());
}

QSize ShortLabel::sizeHint() const {
    // The width of the whole text on one line, capped by the maximum width. Only where the cap
    // applies does the text need to wrap or be cut.
    const int wanted = std::min(fontMetrics().horizontalAdvance(text().simplified()) + 2, maximumWidth());
    // A text that wraps is as wide as its widest line, so that a symbol beside it stays close to it.
    const QStringList lines = linesFor(wanted);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, fontMetrics().horizontalAdvance(line) + 2);
    return {std::min(widest, wanted), fontMetrics().height() * static_cast<int>(lines.size())};
}

// Lets a layout squeeze the label down to 40 pixels, where its text is shortened; a narrower text
// keeps its own width.
QSize ShortLabel::minimumSizeHint() const { return sizeHint().boundedTo({40, QWIDGETSIZE_MAX}); }

QStringList ShortLabel::linesFor(int room) const {
    if (!separator_.isEmpty()) return listLinesFor(room);
    const QString whole = text().simplified();
    QTextLayout layout(whole, QWidget::font());
    QStringList lines;
    int taken = 0;
    layout.beginLayout();
    // Stops one line early, so that the last allowed line receives all the rest and can be cut:
    // with `mostLines_` at 3, at most two lines are made here. It also ends once the rest fits.
    while (lines.size() + 1 < mostLines_ && fontMetrics().horizontalAdvance(whole.mid(taken)) > room) {
        QTextLine line = layout.createLine();
        line.setLineWidth(room);
        lines << whole.mid(taken, line.textLength()).trimmed();
        taken += line.textLength();
    }
    layout.endLayout();
    // The chosen way of cutting applies to a single line only. In a wrapped text the earlier lines
    // are already shown, so just the end is cut.
    return lines << shortened(whole.mid(taken), mostLines_ == 1 ? oneLine_ : Qt::ElideRight, room);
}

// Keeps items whole where it can. With " · " as separator and room for two items, "A · B · C"
// becomes "A · B ·" and "C".
QStringList ShortLabel::listLinesFor(int room) const {
    const QStringList items = text().simplified().split(separator_);
    // "Chords to MIDI ·": the separator without the space after it.
    const QString mark = separator_.trimmed().isEmpty() ? QString() : " " + separator_.trimmed();
    const QFontMetrics metrics = fontMetrics();
    QStringList lines;
    QString line;
    for (qsizetype index = 0; index < items.size(); ++index) {
        // An item is measured together with the mark that would end the line after it, since the
        // next item may not fit. The final item has none.
        const QString ending = index + 1 < items.size() ? mark : QString();
        // On the last line all remaining items are added regardless of width, and `shortened` cuts
        // the result.
        const bool lastLine = lines.size() + 1 >= mostLines_;
        if (line.isEmpty()) {
            line = items[index];
        } else if (lastLine || metrics.horizontalAdvance(line + separator_ + items[index] + ending) <= room) {
            line += separator_ + items[index];
        } else {
            lines << shortened(line + mark, Qt::ElideRight, room);
            line = items[index];
        }
    }
    return lines << shortened(line, Qt::ElideRight, room);
}

QString ShortLabel::shortened(const QString& text, Qt::TextElideMode mode, int room) const {
    const QFontMetrics metrics = fontMetrics();
    if (!atAWord_ || metrics.horizontalAdvance(text) <= room) return metrics.elidedText(text, mode, room);
    // The words before a space, without a separator that ends them ("Chords to MIDI ·", "Renoise song →").
    for (qsizetype space = text.lastIndexOf(' '); space > 0; space = text.lastIndexOf(' ', space - 1)) {
        // Starts at the last space and moves back, so the longest start that fits wins. For
        // "Chords to MIDI · Notes" the first try is "Chords to MIDI ·", which loses its dot and
        // becomes "Chords to MIDI…".
        QString start = text.left(space);
        while (start.endsWith(QChar(0x20)) || start.endsWith(QChar(0x00B7)) || start.endsWith(QChar(0x2192)) ||
               start.endsWith(QChar(0x2C)))
            start.chop(1);
        const QString shown = start + QChar(0x2026);
        if (!start.isEmpty() && metrics.horizontalAdvance(shown) <= room) return shown;
    }
    // Not even the first word fits.
    return metrics.elidedText(text, Qt::ElideRight, room);
}

void ShortLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The lines are worked out again for the actual width, which may be less than the hint asked
    // for.
    painter.drawText(rect(), static_cast<int>(alignment()), linesFor(width()).join('\n'));
}

QLabel* symbolView(Symbol symbol, int side, Tone tone) {
    auto* view = new QLabel;
    view->setPixmap(symbolIcon(symbol, color(tone)).pixmap(side));
    view->setFixedSize(side, side);
    return view;
}

QWidget* withSymbol(Symbol symbol, Tone tone, QLabel* text) {
    // Needs a font sized in pixels, as `pixelSize` gives -1 for one sized in points. A font of 13
    // pixels gets a symbol of 14.
    const int side = text->font().pixelSize() + 1;
    // The stretch below the symbol holds it at the first line when the text wraps.
    QBoxLayout* line = row(5, {inset({0, 1, 0, 0}, column(0, {symbolView(symbol, side, tone), stretch}))});
    line->addWidget(text, 1);
    QWidget* view = holder(line);
    // A text that wraps sets the height; a line alone is no higher than itself.
    view->setSizePolicy(QSizePolicy::Preferred,
                        text->hasHeightForWidth() ? QSizePolicy::Preferred : QSizePolicy::Maximum);
    return view;
}

void setHelp(QWidget* widget, std::string_view text) {
    // The conversion escapes markup in the text and makes it rich text, which Qt wraps in a
    // tooltip; plain text would stay on one long line. The accessible description gets the text
    // unconverted.
    widget->setToolTip(Qt::convertFromPlainText(qt(text), Qt::WhiteSpaceNormal));
    widget->setAccessibleDescription(qt(text));
}

void axName(QWidget* widget, std::string_view name, std::string_view id) {
    widget->setAccessibleName(qt(name));
    // The object name falls back to the accessible name, so widgets that share a name need an `id`
    // to be told apart.
    widget->setObjectName(qt(id.empty() ? name : id));
}

}  // namespace tavrin
