/*
 * Paints push buttons, check boxes, combo boxes and scroll bars in the theme's colours and leaves
 * other elements to the base style. Qt asks for a button's face and its label in separate calls;
 * both consult `isProminent`, so that the accent fill and the white text appear together. The
 * size, text field and arrow of a combo box are set in three methods whose numbers depend on each
 * other.
 */
#include "appkit/views/ControlStyle.h"

#include <QPainter>
#include <QStyleOption>

#include "appkit/views/Symbols.h"
#include "appkit/views/Theme.h"
#include "appkit/views/Widgets.h"

namespace tavrin {
namespace {

constexpr double buttonRadius = 6;

bool isProminent(const QStyleOption* option) {
    // The cast gives null for an option of another kind. A combo box shares `drawButtonFace` but
    // has no button option, so it is never prominent. A disabled default button is not prominent
    // either.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && (button->features & QStyleOptionButton::DefaultButton) && (option->state & QStyle::State_Enabled);
}

bool hasKeyboardFocus(const QStyleOption* option) {
    // The second flag limits the focus colour to focus that was moved by keyboard, so a mouse
    // click does not bring it up.
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

QColor outline(const QStyleOption* option) {
    return hasKeyboardFocus(option) ? color(Tone::accent) : color(Tone::secondary, 0.35);
}

void drawButtonFace(const QStyleOption* option, QPainter* painter) {
    QColor fill = isProminent(option) ? color(Tone::accent) : color(Tone::button);
    // Comes first, so that a disabled button shows neither a pressed nor a hovered look.
    if (!(option->state & QStyle::State_Enabled)) {
        fill = color(Tone::button, 0.45);
    } else if (option->state & (QStyle::State_Sunken | QStyle::State_On)) {
        // A factor of 100 would leave the colour as it is: pressed is 12 percent on the scale,
        // hovered 4.
        fill = fill.darker(112);
    } else if (option->state & QStyle::State_MouseOver) {
        fill = fill.darker(104);
    }
    paintBox(*painter, option->rect, {buttonRadius, fill, outline(option)});
    // On the accent fill an accent outline would not show: a light ring inside it does.
    if (isProminent(option) && hasKeyboardFocus(option)) {
        // The ring lies 2 pixels inside the face, and its radius is smaller by the same 2, so its
        // corners run parallel to the outer ones.
        paintBox(*painter, option->rect.adjusted(2, 2, -2, -2),
                 {buttonRadius - 2, Qt::transparent, QPen(QColor(255, 255, 255, 220), 1.5)});
    }
}

void drawCheckBox(const QStyleOption* option, QPainter* painter) {
    const bool ticked = option->state & QStyle::State_On;
    paintBox(*painter, option->rect, {3.5, color(ticked ? Tone::accent : Tone::button), color(Tone::secondary, 0.5)});
    if (ticked) paintSymbol(*painter, Symbol::checkmark, QRectF(option->rect).adjusted(2, 2, -2, -2), Qt::white);
}

}  // namespace

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (element == PE_PanelButtonCommand) return drawButtonFace(option, painter);
    if (element == PE_IndicatorCheckBox) return drawCheckBox(option, painter);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element != CE_PushButtonLabel || !isProminent(option)) {
        return QProxyStyle::drawControl(element, option, painter, widget);
    }
    // The option is const, so the text colour is changed in a copy. The cast cannot give null
    // here: `isProminent` has just succeeded with the same one.
    QStyleOptionButton onAccent = *qstyleoption_cast<const QStyleOptionButton*>(option);
    onAccent.palette.setColor(QPalette::ButtonText, Qt::white);
    QProxyStyle::drawControl(element, &onAccent, painter, widget);
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
    if (control == CC_ComboBox) {
        drawButtonFace(option, painter);
        // In a box 100 wide at x = 0, `right()` is 99 and the arrow covers 80 to 92. The text
        // field from `subControlRect` ends at 77, so a long text stops short of the arrow.
        const QRectF arrow(option->rect.right() - 19, option->rect.center().y() - 5, 12, 12);
        paintSymbol(*painter, Symbol::chevronDown, arrow, color(Tone::secondary));
    } else if (control == CC_ScrollBar) {
        // Only the handle is painted, without groove or arrow buttons. Shrinking it by 4 on each
        // side leaves 6 pixels of a slider 14 wide, which the radius of 3 rounds off fully.
        const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(4, 4, -4, -4);
        paintBox(*painter, handle, {3, color(Tone::secondary, option->state & State_MouseOver ? 0.7 : 0.4)});
    } else {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const {
    // The height comes from the font alone, so buttons and combo boxes of one font are equally
    // high: a font height of 16 gives 27.
    const int height = option->fontMetrics.height() + 11;
    if (type == CT_PushButton) return {contents.width() + 24, height};
    // Has to cover the 8 and 22 pixels that `subControlRect` takes off the text field. Contents of
    // 60 give a box of 100 and a field of 70, which leaves 10 to spare.
    if (type == CT_ComboBox) return {contents.width() + 40, height};
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

QRect ControlStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                   const QWidget* widget) const {
    if (control == CC_ComboBox && part == SC_ComboBoxEditField) return option->rect.adjusted(8, 0, -22, 0);
    return QProxyStyle::subControlRect(control, option, part, widget);
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returned) const {
    // Otherwise a picker in a scrolling list changes its choice whenever the list is scrolled past it.
    if (hint == SH_ComboBox_AllowWheelScrolling || hint == SH_EtchDisabledText) return 0;
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

}  // namespace tavrin
