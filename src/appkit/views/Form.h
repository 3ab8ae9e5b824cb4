// Settings in titled groups of rows.
#pragma once

#include "appkit/views/Widgets.h"

namespace tavrin {

// An on and off switch. `toggled` is called for the user's changes only.
class Switch : public QCheckBox {
public:
    Switch(std::string_view name, std::function<void(bool)> toggled);

protected:
    bool hitButton(const QPoint&) const override { return true; }
    void paintEvent(QPaintEvent* event) override;
};

// A title with an optional explanation under it, and a control at the trailing end.
QWidget* formRow(std::string_view rowTitle, Piece control, QLabel* explanation = nullptr);
QWidget* formNote(Piece content);

// The heading may be empty. Null rows are left out.
QWidget* formSection(std::string_view heading, std::initializer_list<QWidget*> rows);

}  // namespace tavrin
