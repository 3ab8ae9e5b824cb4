// How well effects or instruments carry over, drawn: a dot for one grade, a symbol with a count for a summary, and a
// key to the colours.
#pragma once

#include <QPushButton>
#include <optional>

#include "app/core/MapGrade.h"
#include "appkit/views/Widgets.h"

namespace trellan {

tavrin::Tone toneOf(std::optional<MapGrade> grade);

QWidget* gradeDot(MapGrade grade);

// A borderless button.
class GradedIcon : public QPushButton {
public:
    explicit GradedIcon(tavrin::Symbol symbol);
    void show(std::optional<MapGrade> grade, int64_t count);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tavrin::Symbol symbol_;
    std::optional<MapGrade> grade_;
    int64_t count_ = 0;
};

QWidget* gradeLegend();

}  // namespace trellan
