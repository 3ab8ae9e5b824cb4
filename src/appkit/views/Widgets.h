// The controls and surfaces that the views are made of.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPen>
#include <QPushButton>
#include <functional>
#include <optional>

#include "appkit/views/Labels.h"
#include "appkit/views/Layout.h"

namespace tavrin {

using Action = std::function<void()>;

// A rounded rectangle.
struct BoxStyle {
    double radius;
    QColor fill;
    QPen border = Qt::NoPen;

    BoxStyle(double radius, QColor fill) : radius(radius), fill(fill) {}
    BoxStyle(double radius, QColor fill, QPen border) : radius(radius), fill(fill), border(std::move(border)) {}

    // Behind a group of rows.
    static BoxStyle group() { return {8, color(Tone::controlBackground), color(Tone::secondary, 0.25)}; }
};

// The border lies inside the area.
void paintBox(QPainter& painter, const QRectF& area, const BoxStyle& style);
// A number on a capsule, hanging from its top right corner.
void paintBadge(QPainter& painter, QPoint topRight, int count, const QColor& fill);

class Box : public QWidget {
public:
    Box(BoxStyle style, QLayout* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxStyle style_;
};

QWidget* divider(Qt::Orientation orientation = Qt::Horizontal);
// A filled circle.
QWidget* dot(int side, Tone tone);

// Its title is also its accessibility label, and its identifier unless one is given.
QPushButton* button(std::string_view text, Action action, std::string_view id = {});
// Changes the title and the accessibility label, and leaves the identifier.
void retitle(QAbstractButton* control, std::string_view text);
// Makes a button the one that Return presses.
QPushButton* asDefault(QPushButton* control);

// A button without a bezel, in the accent colour.
class LinkButton : public QAbstractButton {
public:
    LinkButton(std::string_view text, Action action, TextSize size = TextSize::caption);
    void setSymbol(Symbol symbol, Tone tone = Tone::accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int symbolSide() const;

    std::optional<Symbol> symbol_;
    Tone symbolTone_ = Tone::accent;
};

// Null when the address is empty or no URL.
QWidget* webLink(std::string_view text, const std::string& address, TextSize size = TextSize::caption);

// `toggled` is called for the user's changes only.
QCheckBox* checkBox(std::string_view text, std::function<void(bool)> toggled);

// A picker that the wheel passes over: the list or form that holds it scrolls, and its choice stays.
class Picker : public QComboBox {
protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The room that a window of the app has on the screen it opens on, beside `near` when given, its frame taken off.
QSize screenRoom(const QWidget* near = nullptr);
// Resizes a top-level window to the size it wants, or to the screen where that is smaller. Its minimum gives way too.
void fitToScreen(QWidget* window, QSize wanted);

// A modal dialog of a fixed size that deletes itself when it closes. Escape closes it. It is never larger than the
// screen it opens on: there it takes the room that the screen has, and its content scrolls.
class Sheet : public QDialog {
public:
    Sheet(QWidget* parent, std::string_view windowTitle, int width);

    // Without a height, the sheet is as high as its content.
    void setContent(QLayout* content, std::optional<int> height = std::nullopt);

protected:
    void fitHeight();

private:
    QWidget* body_ = nullptr;
    std::optional<int> height_;
};

// Runs `update` now and whenever the model changes, for as long as the view lives.
template <class Model, class Update>
void observe(const Model& model, QObject* view, Update update) {
    QObject::connect(&model, &Model::changed, view, update);
    update();
}

}  // namespace tavrin
