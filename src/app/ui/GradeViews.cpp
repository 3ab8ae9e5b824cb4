/*
 * Turns a conversion grade into colour and draws it as a dot, a symbol button or a key. Dots,
 * icons and legend take their colour from toneOf(), so one grade looks the same in each.
 * GradedIcon paints itself entirely from the values last given to show(), without the style's
 * button drawing.
 */
#include "app/ui/GradeViews.h"

#include <QPainter>

namespace trellan {

using namespace tavrin;

namespace {

constexpr int symbolSide = 16;
constexpr int badgeRoom = 7;

}  // namespace

Tone toneOf(std::optional<MapGrade> grade) {
    // A missing grade is not a bad one: it gets the neutral tone, and red is left for poor.
    if (!grade) return Tone::secondary;
    switch (*grade) {
        case MapGrade::good: return Tone::green;
        case MapGrade::partial: return Tone::orange;
        case MapGrade::poor: break;
    }
    return Tone::red;
}

QWidget* gradeDot(MapGrade grade) {
    QWidget* circle = dot(8, toneOf(grade));
    setHelp(circle, Grades::label(grade));
    circle->setAccessibleName(qt(Grades::label(grade)));
    return circle;
}

GradedIcon::GradedIcon(Symbol symbol) : symbol_(symbol) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GradedIcon::show(std::optional<MapGrade> grade, int64_t count) {
    grade_ = grade;
    count_ = count;
    // The badge changes the wanted width, so the layout must be told as well: going from count 0
    // to 3 widens sizeHint() from 24 to 31.
    updateGeometry();
    update();
}

QSize GradedIcon::sizeHint() const { return {symbolSide + 8 + (count_ > 0 ? badgeRoom : 0), symbolSide + 12}; }

void GradedIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) paintBox(painter, rect(), {4, color(Tone::accent, 0.15)});
    if (isDown()) painter.setOpacity(0.6);
    const QRect symbolArea(4, (height() - symbolSide) / 2, symbolSide, symbolSide);
    paintSymbol(painter, symbol_, symbolArea, color(toneOf(grade_)));
    if (grade_ && count_ >= 1) {
        paintBadge(painter, symbolArea.topRight() + QPoint(badgeRoom + 1, -5), static_cast<int>(count_),
                   color(toneOf(grade_)));
    }
}

QWidget* gradeLegend() {
    QBoxLayout* line = row(14);
    for (const MapGrade grade : {MapGrade::good, MapGrade::partial, MapGrade::poor}) {
        line->addLayout(row(5, {gradeDot(grade), label(Grades::label(grade), Styles::aside)}));
    }
    line->addStretch(1);
    return holder(inset({0, 4, 0, 0}, line));
}

}  // namespace trellan
