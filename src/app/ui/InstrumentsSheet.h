// What each instrument track of a song plays in the target: the converter's default, the target's own synth, an
// installed plug-in, or nothing.
#pragma once

#include <QPushButton>

#include "app/core/InstrumentChoices.h"
#include "app/ui/ChoiceSheet.h"

namespace trellan {

class InstrumentsSheet : public ChoiceSheet {
public:
    // Takes the model, and starts reading the plan.
    InstrumentsSheet(QWidget* parent, InstrumentsModel* model);

private:
    void redraw();
    QWidget* groupView(const EntryGroup<InstEntry>& group);
    QWidget* trackRow(const InstEntry& entry);
    // A pop-up menu of the entry's options and the installed plug-ins.
    QPushButton* chooser(const InstEntry& entry, const std::string& current, int width,
                         const std::optional<std::string>& marked, std::string_view name, std::string_view id,
                         std::function<void(const std::string&)> set);
    void useDefaults() override { model_->useDefaults(); }
    void save() override { model_->save(); }

    InstrumentsModel* model_;
};

}  // namespace trellan
