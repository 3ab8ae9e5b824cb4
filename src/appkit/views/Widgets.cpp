/*
 * Builds the shared controls, and sizes windows to the screen they open on. Boxes, dividers, dots,
 * badges and the focus mark of a link are all drawn by `paintBox`. The functions that make
 * controls return new widgets without a parent, which the caller has to place in a layout. Sheets
 * and other windows measure the space they may take through `screenRoom`.
 */
#include "appkit/views/Widgets.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "appkit/Http.h"

namespace tavrin {

void paintBox(QPainter& painter, const QRectF& area, const BoxStyle& style) {
    // A pen is drawn centred on its outline, so half its width is taken off each side to keep it
    // within the area: a border of 1 moves the outline in by 0.5. Without a border the fill
    // reaches the edge.
    const double half = style.border.style() == Qt::NoPen ? 0 : style.border.widthF() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(style.border);
    painter.setBrush(style.fill);
    painter.drawRoundedRect(area.adjusted(half, half, -half, -half), style.radius, style.radius);
    painter.restore();
}

void paintBadge(QPainter& painter, QPoint topRight, int count, const QColor& fill) {
    constexpr int side = 13;
    QFont digits = font(TextSize::caption, QFont::Bold);
    digits.setPixelSize(9);
    const QString text = QString::number(count);
    // One digit gives a 13 by 13 circle. Longer numbers widen the capsule to the left, as the
    // right edge stays at `topRight`.
    const int width = count < 10 ? side : QFontMetrics(digits).horizontalAdvance(text) + 6;
    const QRect area(topRight.x() - width, topRight.y(), width, side);
    paintBox(painter, area, {side / 2.0, fill});
    painter.setFont(digits);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, text);
}

Box::Box(BoxStyle style, QLayout* content) : style_(std::move(style)) { setLayout(content); }

void Box::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBox(painter, rect(), style_);
}

QWidget* divider(Qt::Orientation orientation) {
    auto* line = new Box({0, color(Tone::secondary, 0.2)}, row(0));
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

QWidget* dot(int side, Tone tone) {
    auto* circle = new Box({side / 2.0, color(tone)}, row(0));
    circle->setFixedSize(side, side);
    return circle;
}

QPushButton* button(std::string_view text, Action action, std::string_view id) {
    auto* control = new QPushButton(title(text));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // one that `asDefault` never chose.
    control->setAutoDefault(false);
    axName(control, text, id);
    QObject::connect(control, &QAbstractButton::clicked, control, std::move(action));
    return control;
}

void retitle(QAbstractButton* control, std::string_view text) {
    control->setText(title(text));
    control->setAccessibleName(qt(text));
}

QPushButton* asDefault(QPushButton* control) {
    control->setDefault(true);
    return control;
}

LinkButton::LinkButton(std::string_view text, Action action, TextSize size) {
    setText(title(text));
    axName(this, text);
    tavrin::setStyle(this, {size, Tone::accent});
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The fixed policy makes `sizeHint` the actual size, which is why `setSymbol` has to call
    // `updateGeometry`.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, std::move(action));
}

void LinkButton::setSymbol(Symbol symbol, Tone tone) {
    symbol_ = symbol;
    symbolTone_ = tone;
    updateGeometry();
    update();
}

// A font of 11 pixels gives a symbol of 13. Without a symbol the side is 0, so the sums in
// `sizeHint` need no special case.
int LinkButton::symbolSide() const { return symbol_ ? QWidget::font().pixelSize() + 2 : 0; }

QSize LinkButton::sizeHint() const {
    // The gap counts only between a symbol and a text. Painting puts the symbol at the left edge
    // and the text at the right, so this extra width is what keeps them apart.
    const int gap = symbol_ && !text().isEmpty() ? 5 : 0;
    return {symbolSide() + gap + fontMetrics().size(Qt::TextShowMnemonic, text()).width(), fontMetrics().height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) paintBox(painter, rect(), {3, color(Tone::accent, 0.15)});
    // Comes after the focus box, so pressing fades the symbol and the text but not the box.
    if (isDown()) painter.setOpacity(0.6);
    const int side = symbolSide();
    if (symbol_) paintSymbol(painter, *symbol_, QRect(0, (height() - side) / 2, side, side), color(symbolTone_));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
}

QWidget* webLink(std::string_view text, const std::string& address, TextSize size) {
    const QUrl url = strictUrl(address);
    if (!url.isValid()) return nullptr;
    const auto open = [url] { QDesktopServices::openUrl(url); };
    return new LinkButton(text, open, size);
}

QCheckBox* checkBox(std::string_view text, std::function<void(bool)> toggled) {
    auto* control = new QCheckBox(title(text));
    axName(control, text);
    // `clicked` is not emitted by `setChecked`, so setting the box from the model does not call
    // back into the model.
    QObject::connect(control, &QAbstractButton::clicked, control, std::move(toggled));
    return control;
}

// An ignored wheel event goes on to the parent widget.
void Picker::wheelEvent(QWheelEvent* event) { event->ignore(); }

QSize screenRoom(const QWidget* near) {
    const QWidget* window = near ? near->window() : nullptr;
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    // Without a screen the result is Qt's largest widget size, which limits nothing.
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // The frame of a window that is on screen already, else a title bar's worth in the screen's own pixels.
    QSize frame = window && window->isVisible() ? window->frameGeometry().size() - window->size() : QSize();
    // `isEmpty` holds when either side is zero or less, so a window not yet shown and a frame
    // without side borders both get the estimate. At a pixel ratio of 2 it is 4 by 20.
    if (frame.isEmpty()) frame = QSize(8, 40) / screen->devicePixelRatio();
    return screen->availableGeometry().size() - frame;
}

void fitToScreen(QWidget* window, QSize wanted) {
    // The parent is preferred because it tells which screen the window will open on.
    const QSize room = screenRoom(window->parentWidget() ? window->parentWidget() : window);
    // The minimum is lowered first, since `resize` does not go below it.
    window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->resize(wanted.boundedTo(room));
}

Sheet::Sheet(QWidget* parent, std::string_view windowTitle, int width) : QDialog(parent) {
    setWindowTitle(qt(windowTitle));
    setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, so it must be created with `new`, and no plain pointer to it may
    // be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(std::min(width, screenRoom(parent).width()));
}

// Call this once per sheet: a widget that has a layout does not take another. The height and the
// body are stored first because `fitHeight` reads both.
void Sheet::setContent(QLayout* content, std::optional<int> height) {
    height_ = height;
    body_ = holder(content);
    QScrollArea* area = scrolling(body_);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFocusPolicy(Qt::NoFocus);  // the keys go to the sheet's own controls
    setLayout(column(0, {area}));
    fitHeight();
}

void Sheet::fitHeight() {
    // Drops the cached size hints, so that a call after the content has changed measures it
    // afresh. `setContent` must have run before, as it creates the body.
    body_->layout()->invalidate();
    // A given height wins. Otherwise content with wrapping text is measured at the width fixed in
    // the constructor, and other content by its size hint.
    const int wanted = height_                      ? *height_
                       : body_->hasHeightForWidth() ? body_->heightForWidth(width())
                                                    : body_->sizeHint().height();
    // Where the screen is too low, the content scrolls.
    setFixedHeight(std::min(wanted, screenRoom(parentWidget()).height()));
}

}  // namespace tavrin
