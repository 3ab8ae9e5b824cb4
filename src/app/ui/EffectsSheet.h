// What each built-in effect of a song becomes in the target: a choice for each group of effects, which each effect
// may override, with the settings that the chosen device changes.
#pragma once

#include "app/core/EffectChoices.h"
#include "app/ui/ChoiceSheet.h"

namespace trellan {

class EffectsSheet : public ChoiceSheet {
public:
    // Takes the model, and starts reading the plan.
    EffectsSheet(QWidget* parent, EffectsModel* model);

private:
    void redraw();
    QWidget* groupView(const EntryGroup<FXEntry>& group);
    QWidget* effectRow(const FXEntry& entry, const std::string& groupChoice);
    QWidget* valuesTable(const FXOption& option);
    void useDefaults() override { model_->useDefaults(); }
    void save() override { model_->save(); }

    EffectsModel* model_;
};

}  // namespace trellan
