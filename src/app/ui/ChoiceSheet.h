// What the effects and instruments sheets share: a header, a content area in one of four states, and a bar of
// buttons.
#pragma once

#include <QComboBox>
#include <QScrollArea>

#include "appkit/views/Widgets.h"

namespace trellan {

class ChoiceSheet : public tavrin::Sheet {
protected:
    ChoiceSheet(QWidget* parent, std::string_view title, std::string_view explanation, std::string_view idPrefix);

    // Shows an error, the text for an empty plan, the groups, or the reading indicator when all are absent.
    void showContent(const std::optional<std::string>& error, const std::optional<std::string>& emptyText,
                     QWidget* groups);
    void enableButtons(bool useDefaults, bool done);

    virtual void useDefaults() = 0;
    virtual void save() = 0;

private:
    QScrollArea* area_;
    QPushButton* useDefaults_;
    QPushButton* done_;
};

// The line under a row whose own choice the options of now do not offer.
QLabel* lapsedNote(const std::string& choice);

// A picker's width: as wide as given where the sheet has the room, narrower where the screen is small.
void setChooserWidth(QWidget* chooser, int width);
// The width given, as the picker's preferred size.
QSize wantedSize(const QWidget* chooser, QSize natural);

// The box behind a group's rows.
QWidget* groupBox(QLayout* rows);

// A picker of a fixed width whose face shortens its text in the middle rather than cutting it.
class ShortPicker : public tavrin::Picker {
public:
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace trellan
