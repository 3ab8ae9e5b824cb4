/*
 * Builds the frame of a sheet in which the user makes choices, and the small widgets its rows are
 * made of. The constructor lays out header, scrolling area and buttons once; after that a subclass
 * swaps the area's content through showContent and sets the buttons through enableButtons. Done
 * and Use Defaults call back into the subclass through save and useDefaults. The pickers' width
 * passes from setChooserWidth to wantedSize through a property on the widget.
 */
#include "app/ui/ChoiceSheet.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/ui/GradeViews.h"
#include "app/ui/Spinner.h"

namespace trellan {

using namespace tavrin;

namespace {

constexpr int sheetWidth = 640;
constexpr int sheetHeight = 560;

QWidget* padded(QWidget* content) { return holder(inset(20, column(0, {content, stretch}))); }

}  // namespace

ChoiceSheet::ChoiceSheet(QWidget* parent, std::string_view title, std::string_view explanation,
                         std::string_view idPrefix)
    : Sheet(parent, title, sheetWidth),
      area_(scrolling(new QWidget)),
      useDefaults_(button(
          "Use Defaults", [this] { useDefaults(); }, std::string(idPrefix) + " Use Defaults")),
      done_(asDefault(button(
          "Done",
          [this] {
              // The subclass's save runs while the sheet is still open, then the sheet closes.
              // Like useDefaults, it is called only on a click, when the subclass is fully built,
              // never from this constructor.
              save();
              accept();
          },
          std::string(idPrefix) + " Done"))) {
    QPushButton* cancel = button(
        "Cancel", [this] { reject(); }, std::string(idPrefix) + " Cancel");
    // On a low screen the list gives way first, down to a few lines, so that the buttons stay in view.
    area_->setMinimumHeight(std::clamp(screenRoom(parent).height() - 260, 60, 320));
    QWidget* header = holder(inset(
        20, column(4, {label(title, Styles::sheetTitle), paragraph(explanation, Styles::explanation), gradeLegend()})));
    QBoxLayout* bar = inset(16, row(8, {useDefaults_, stretch, cancel, done_}));
    QBoxLayout* whole = column(0, {header, divider(), area_, divider(), bar});
    // Index 2 is the scrolling area, which therefore takes the spare height.
    whole->setStretch(2, 1);
    setContent(whole, sheetHeight);
    // Nothing can be chosen or saved until the subclass enables the buttons.
    enableButtons(false, false);
}

// The first that is present wins, in the order error, groups, empty text, so a caller may pass
// more than one.
void ChoiceSheet::showContent(const std::optional<std::string>& error, const std::optional<std::string>& emptyText,
                              QWidget* groups) {
    if (error) {
        QLabel* message = paragraph(*error, {TextSize::body, Tone::red});
        replaceContent(area_, padded(withSymbol(Symbol::crossInCircle, Tone::red, message)));
    } else if (groups) {
        replaceContent(area_, groups);
    } else if (emptyText) {
        replaceContent(area_, padded(paragraph(*emptyText, {TextSize::body, Tone::secondary})));
    } else {
        QWidget* reading = holder(row(8, {stretch, new Spinner, label("Reading the song…", Styles::aside), stretch}));
        replaceContent(area_, holder(column(0, {stretch, reading, stretch})));
    }
}

void ChoiceSheet::enableButtons(bool useDefaults, bool done) {
    useDefaults_->setEnabled(useDefaults);
    done_->setEnabled(done);
}

QLabel* lapsedNote(const std::string& choice) {
    QLabel* note = paragraph("Your choice, " + choice +
                                 ", does not apply with the options now; the default is used. It applies again when "
                                 "they are back.",
                             {TextSize::caption, Tone::orange});
    note->setObjectName("Lapsed choice");
    return note;
}

// A width of 290 gives a minimum of 120 and a maximum of 290; a width of 100 gives 100 for both.
// The Preferred policy lets a layout go below the size hint.
void setChooserWidth(QWidget* chooser, int width) {
    constexpr int narrowest = 120;
    chooser->setMinimumWidth(std::min(width, narrowest));
    chooser->setMaximumWidth(width);
    chooser->setSizePolicy(QSizePolicy::Preferred, chooser->sizePolicy().verticalPolicy());
    chooser->setProperty("wantedWidth", width);
}

// A widget that never went through setChooserWidth keeps its natural size.
QSize wantedSize(const QWidget* chooser, QSize natural) {
    const QVariant wanted = chooser->property("wantedWidth");
    return wanted.isValid() ? QSize(wanted.toInt(), natural.height()) : natural;
}

QWidget* groupBox(QLayout* rows) { return new Box(BoxStyle::group(), rows); }

QSize ShortPicker::sizeHint() const { return wantedSize(this, QComboBox::sizeHint()); }

void ShortPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only this painting's copy of the text is shortened; the entry itself stays whole.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, room.width());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace trellan
