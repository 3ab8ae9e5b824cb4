/*
 * Draws a wheel of eight fading spokes. Its position is worked out from the time of day at each
 * paint, so wheels hold no state and turn in step, while one shared timer prompts the visible ones
 * to repaint.
 */
#include "app/ui/Spinner.h"

#include <QPainter>
#include <QTime>
#include <QTimer>

#include "appkit/views/Theme.h"

namespace trellan {
namespace {

constexpr int spokes = 8;
constexpr int stepMilliseconds = 110;

QTimer& clock() {
    static auto* timer = [] {
        auto* made = new QTimer;
        made->setInterval(stepMilliseconds);
        made->start();
        return made;
    }();
    return *timer;
}

int step() { return static_cast<int>((QTime::currentTime().msecsSinceStartOfDay() / stepMilliseconds) % spokes); }

}  // namespace

Spinner::Spinner(int side) {
    setFixedSize(side, side);
    setAccessibleName("Working");
    connect(&clock(), &QTimer::timeout, this, [this] {
        if (isVisible()) update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = width() / 2.0;
    const int lead = step();
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // Steps behind the lead, 0 to 7: with lead 2, spoke 1 gives 1 and spoke 3 gives 7. Adding
        // spokes keeps the remainder from being negative. Opacity falls from 1.0 to 0.23.
        const int behind = (lead - spoke + spokes) % spokes;
        QPen pen(tavrin::color(tavrin::Tone::secondary, 1.0 - behind * 0.11), radius * 0.26, Qt::SolidLine,
                 Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.85));
        painter.rotate(360.0 / spokes);
    }
}

}  // namespace trellan
