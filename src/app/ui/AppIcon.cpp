/*
 * Paints the icon in code with QPainter and gathers it at eight sizes in one QIcon. appIcon asks
 * appIconPixmap for each size, and that in turn clears a square pixmap and lets paintIcon draw on
 * it. Nothing is cached, so each call paints again, and as QPixmap needs a running
 * QGuiApplication, so do both functions.
 */
#include "app/ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace trellan {
namespace {

// On a grid of 100 by 100: clips on lanes at the left become notes at the right, through one bend.
void paintIcon(QPainter& painter, double side) {
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on lengths are hundredths of the side, pen widths included: at side 256 the factor
    // is 2.56, and the tile's 88 units cover about 225 pixels.
    painter.scale(side / 100, side / 100);

    QLinearGradient sky(0, 0, 100, 100);
    sky.setColorAt(0, QColor(0x4B, 0x4F, 0xD8));
    sky.setColorAt(1, QColor(0x10, 0x9C, 0x9A));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(6, 6, 88, 88), 22, 22);
    painter.fillPath(tile, sky);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1.2));
    painter.drawPath(tile);

    // Three lanes of clips.
    const double lanes[] = {30, 47, 64};
    const double lengths[] = {26, 18, 30};
    for (size_t lane = 0; lane < 3; ++lane) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(18, lanes[lane], lengths[lane], 9), 3, 3);
        painter.fillPath(clip, QColor(255, 255, 255, 235));
    }
    // The bend that carries them over.
    QPen bend(QColor(255, 255, 255, 150), 3.2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(bend);
    for (size_t lane = 0; lane < 3; ++lane) {
        QPainterPath curve;
        // Half the clip's height of 9, so that the line leaves from its middle.
        const double y = lanes[lane] + 4.5;
        curve.moveTo(18 + lengths[lane] + 4, y);
        curve.cubicTo(58, y, 56, 30 + lane * 17 + 4.5, 64, 30 + lane * 17 + 4.5);
        painter.drawPath(curve);
    }
    // Notes on the other side.
    const QColor note(0xFF, 0xD4, 0x5C);
    const double notes[][2] = {{66, 30}, {74, 30}, {66, 47}, {70, 64}, {78, 64}};
    for (const auto& [x, y] : notes) {
        QPainterPath block;
        block.addRoundedRect(QRectF(x, y, 6, 9), 2, 2);
        painter.fillPath(block, note);
    }
}

}  // namespace

QPixmap appIconPixmap(int side) {
    QPixmap picture(side, side);
    // A new pixmap's content is undefined; clearing it keeps the corners outside the rounded tile
    // see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintIcon(painter, side);
    return picture;
}

QIcon appIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256, 512}) icon.addPixmap(appIconPixmap(side));
    return icon;
}

}  // namespace trellan
