/*
 * Builds settings pages from rows, notes and sections. Rows and notes share one set of margins,
 * which the dividers between them follow at the sides, so that lines and texts align.
 */
#include "appkit/views/Form.h"

#include <QPainter>

namespace tavrin {
namespace {

constexpr QMargins rowMargins{12, 9, 12, 9};

}  // namespace

Switch::Switch(std::string_view name, std::function<void(bool)> toggled) {
    axName(this, name);
    setFixedSize(34, 20);
    setFocusPolicy(Qt::TabFocus);
    // `clicked` is not emitted by `setChecked`, so showing a stored setting does not call
    // `toggled`.
    connect(this, &QAbstractButton::clicked, this, std::move(toggled));
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.4);
    const QColor track = isChecked() ? color(Tone::accent) : color(Tone::secondary, 0.35);
    paintBox(painter, rect(), {height() / 2.0, track, hasFocus() ? color(Tone::primary) : QColor(Qt::transparent)});
    // The switch is 34 by 20, so the knob is 16 wide and sits at x = 2 when off and at 34 - 16 - 2
    // = 16 when on.
    const int knob = height() - 4;
    paintBox(painter, QRect(isChecked() ? width() - knob - 2 : 2, 2, knob, knob), {knob / 2.0, Qt::white});
}

QWidget* formRow(std::string_view rowTitle, Piece control, QLabel* explanation) {
    QBoxLayout* line = row(16, {paragraph(rowTitle), control});
    // The title takes all spare width, which pushes the control to the trailing end.
    line->setStretch(0, 1);
    return holder(inset(rowMargins, column(3, {line, explanation})));
}

QWidget* formNote(Piece content) { return holder(inset(rowMargins, column(0, {content}))); }

QWidget* formSection(std::string_view heading, std::initializer_list<QWidget*> rows) {
    QBoxLayout* lines = column(0);
    for (QWidget* line : rows) {
        if (!line) continue;
        // A divider goes in only before a row that follows another. Checking the layout instead of
        // the position in `rows` avoids a leading line when the first rows are null.
        if (lines->count() > 0)
            lines->addLayout(inset({rowMargins.left(), 0, rowMargins.right(), 0}, row(0, {divider()})));
        lines->addWidget(line);
    }
    QWidget* headingView =
        heading.empty() ? nullptr : holder(inset({2, 0, 0, 0}, row(0, {label(heading, Styles::headline)})));
    return holder(column(6, {headingView, new Box(BoxStyle::group(), lines)}));
}

}  // namespace tavrin
