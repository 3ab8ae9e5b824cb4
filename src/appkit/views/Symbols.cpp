/*
 * Draws the symbols as strokes on a grid of 16 by 16, with y growing downwards. outlineOf chains
 * Sketch calls into one path, paintSymbol scales the grid to the wanted area and strokes the path,
 * and symbolIcon does that at several sizes for an icon. Nothing is filled, so solid spots have to
 * come from the width of the pen.
 */
#include "appkit/views/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin {
namespace {

constexpr double gridSize = 16;

// Strokes on the grid.
class Sketch {
public:
    // Starts a stroke of its own, not joined to the one before, and leaves it open. A closed
    // shape, such as the folder, has to repeat its first point at the end.
    Sketch& line(std::initializer_list<QPointF> points) {
        path_.addPolygon(QPolygonF(QList<QPointF>(points)));
        return *this;
    }
    Sketch& curve(QPointF from, QPointF first, QPointF second, QPointF to) {
        path_.moveTo(from);
        path_.cubicTo(first, second, to);
        return *this;
    }
    Sketch& circle(QPointF centre, double radius) {
        path_.addEllipse(centre, radius, radius);
        return *this;
    }
    Sketch& box(QRectF area, double radius) {
        path_.addRoundedRect(area, radius, radius);
        return *this;
    }
    // Small enough for the pen to fill: half of its width of 1.3 reaches 0.65 to either side of
    // the 0.2 radius, which gives a solid spot 1.7 across.
    Sketch& dot(QPointF centre) { return circle(centre, 0.2); }
    // With half the pen's width the ring reaches 7.25 from the centre, inside the 8 that the grid
    // allows.
    Sketch& ring() { return circle({8, 8}, 6.6); }
    Sketch& slash() { return line({{2, 2}, {14, 14}}); }
    Sketch& bell() {
        // The two sides mirror each other about x = 8: 2.4 pairs with 13.6, and 5.4 with 10.6.
        // Change them together.
        curve({8, 1.8}, {2.4, 1.8}, {5.4, 9}, {2.4, 11.6}).curve({8, 1.8}, {13.6, 1.8}, {10.6, 9}, {13.6, 11.6});
        return line({{2.4, 11.6}, {13.6, 11.6}}).curve({6.4, 13.6}, {7, 14.8}, {9, 14.8}, {9.6, 13.6});
    }

    // Lets outlineOf return a chain of calls directly as a path.
    operator QPainterPath() const { return path_; }

private:
    QPainterPath path_;
};

QPainterPath outlineOf(Symbol symbol) {
    Sketch s;
    switch (symbol) {
        case Symbol::bell: return s.bell();
        case Symbol::bellSlash: return s.bell().slash();
        case Symbol::checklist:
            return s.line({{1.5, 4.5}, {3, 6}, {6, 2.8}})
                .line({{8.5, 4.5}, {14.5, 4.5}})
                .circle({3.6, 11.5}, 2)
                .line({{8.5, 11.5}, {14.5, 11.5}});
        case Symbol::checkmark: return s.line({{2.5, 8.6}, {6.4, 12.5}, {13.5, 3.8}});
        case Symbol::chevronDown: return s.line({{3.5, 6}, {8, 10.5}, {12.5, 6}});
        case Symbol::chevronRight: return s.line({{6, 3.5}, {10.5, 8}, {6, 12.5}});
        case Symbol::circlingArrows:
            s.curve({2.5, 7}, {3.5, 1.5}, {11, 1}, {13.3, 5.8}).line({{10, 5.8}, {13.4, 5.9}, {13.8, 2.6}});
            // The first arrow turned by half a circle: each point (x, y) becomes (16 - x, 16 - y),
            // so (2.5, 7) becomes (13.5, 9).
            return s.curve({13.5, 9}, {12.5, 14.5}, {5, 15}, {2.7, 10.2}).line({{6, 10.2}, {2.6, 10.1}, {2.2, 13.4}});
        case Symbol::crossInCircle: return s.ring().line({{5.6, 5.6}, {10.4, 10.4}}).line({{10.4, 5.6}, {5.6, 10.4}});
        case Symbol::document:
            return s.line({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}, {3.5, 1.5}})
                .line({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}});
        case Symbol::folder:
            return s.line({{1.5, 3}, {6, 3}, {7.5, 4.8}, {14.5, 4.8}, {14.5, 13}, {1.5, 13}, {1.5, 3}});
        case Symbol::hand:
            s.line({{5.6, 3}, {5.6, 9.6}}).line({{8.1, 1.6}, {8.1, 7.6}}).line({{10.6, 2.4}, {10.6, 7.6}});
            return s.line({{13.1, 4.6}, {13.1, 10}}).curve({13.1, 10}, {13.1, 16}, {5, 16.6}, {2.4, 8.4});
        case Symbol::infoInCircle: return s.ring().dot({8, 4.9}).line({{8, 7.4}, {8, 11.3}});
        case Symbol::pianoKeys:
            s.box({1.5, 2.5, 13, 11}, 1.5).line({{5.8, 8.5}, {5.8, 13.5}}).line({{10.2, 8.5}, {10.2, 13.5}});
            // The black keys are centred on the lines between the white ones, 5.2 + 0.6 = 5.8 and
            // 9.6 + 0.6 = 10.2, and end at 8.5, where those lines begin.
            return s.box({5.2, 2.5, 1.2, 6}, 0).box({9.6, 2.5, 1.2, 6}, 0);
        case Symbol::questionInCircle:
            return s.ring()
                .curve({6, 6.2}, {6.2, 3.8}, {10, 3.8}, {10, 6.2})
                .curve({10, 6.2}, {10, 7.6}, {8, 7.6}, {8, 9})
                .dot({8, 11.4});
        case Symbol::sliders:
            for (const QPointF knob : {QPointF(3, 10.5), QPointF(8, 5), QPointF(13, 9)}) {
                // The track stops at the knob's edge and goes on below it, since a line through
                // the unfilled circle would show. For the knob at (3, 10.5) it runs from 1.5 to
                // 8.9 and from 12.1 to 14.5.
                s.line({{knob.x(), 1.5}, {knob.x(), knob.y() - 1.6}})
                    .circle(knob, 1.6)
                    .line({{knob.x(), knob.y() + 1.6}, {knob.x(), 14.5}});
            }
            return s;
        case Symbol::square: return s.box({2.5, 2.5, 11, 11}, 2.2);
        case Symbol::wifiSlash:
            return s.curve({1.5, 6}, {5, 2.4}, {11, 2.4}, {14.5, 6})
                .curve({4.2, 9.2}, {6.4, 7}, {9.6, 7}, {11.8, 9.2})
                .dot({8, 12.4})
                .slash();
    }
    // Reached only by a value that has no case; the empty path then draws nothing.
    return s;
}

}  // namespace

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& area, const QColor& ink) {
    const bool isBold = symbol == Symbol::checkmark || symbol == Symbol::chevronDown || symbol == Symbol::chevronRight;
    // Saved and restored so that the caller's painter keeps its own transform and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.topLeft());
    // The pen is scaled along with the grid: on an area 32 wide and high, a width of 1.3 becomes
    // 2.6. An area that is not square stretches the symbol.
    painter.scale(area.width() / gridSize, area.height() / gridSize);
    painter.strokePath(outlineOf(symbol), QPen(ink, isBold ? 2 : 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

QIcon symbolIcon(Symbol symbol, const QColor& ink) {
    QIcon icon;
    // Each size is drawn afresh from the outline, so that the icon seldom has to scale a picture,
    // which would blur the strokes.
    for (const int side : {12, 16, 24, 32, 48}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paintSymbol(painter, symbol, picture.rect(), ink);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace tavrin
