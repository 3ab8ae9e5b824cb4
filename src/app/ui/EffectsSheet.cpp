/*
 * Shows a song's effects in groups, each with a picker for the whole group and a row with a picker
 * for every effect in it. All choices live in the model: a picker or triangle only tells the
 * model, and the model's changed signal makes redraw build the content anew. redraw calls
 * groupView for each group, that calls effectRow for each effect, and an open row adds
 * valuesTable. No widget of the content is updated in place, so anything that must outlast a
 * redraw belongs in the model.
 */
#include "app/ui/EffectsSheet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPainter>

#include "app/ui/GradeViews.h"

namespace trellan {

using namespace tavrin;

namespace {

std::string explanation(DAWFormat target) {
    return "Choose what each built-in effect becomes in " + trell::displayName(target) +
           ". Values carry over in real units (ms, dB, Hz); the table shows any the chosen device changes or cannot "
           "hold.";
}

// The set counts each track once: three effects on Bass, Bass and Keys give "3 on 2 tracks", while
// a lone effect names its track.
std::string onTracks(const EntryGroup<FXEntry>& group) {
    if (group.entries.size() == 1) return "On " + group.entries.front()->track;
    std::set<std::string> tracks;
    for (const FXEntry* entry : group.entries) tracks.insert(entry->track);
    return std::to_string(group.entries.size()) + " on " + std::to_string(tracks.size()) +
           (tracks.size() == 1 ? " track" : " tracks");
}

// A picker of option keys, at least `width` wide and as wide as its longest entry where the sheet has the room.
// `picked` is called for the user's choices only.
QComboBox* picker(int width, const std::vector<std::pair<std::string, std::string>>& items, const std::string& current,
                  std::function<void(const std::string&)> picked) {
    auto* control = new ShortPicker;
    // The key travels as the entry's data, so two options with the same text are still told apart.
    for (const auto& [key, text] : items) control->addItem(qt(text), qt(key));
    control->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Measured after the entries are in and the policy is set, as the hint depends on both. With a
    // width of 290 and a longest entry that needs 340, the picker asks for 340.
    setChooserWidth(control, std::max(width, control->QComboBox::sizeHint().width()));
    // A key that is not among the entries gives index -1, and the picker then shows none as
    // chosen.
    control->setCurrentIndex(control->findData(qt(current)));
    QObject::connect(control, &QComboBox::activated, control,
                     [control, picked](int index) { picked(control->itemData(index).toString().toStdString()); });
    return control;
}

// The disclosure triangle of an effect's settings.
class Disclosure : public QAbstractButton {
public:
    explicit Disclosure(bool open) {
        setCheckable(true);
        setChecked(open);
        setFixedSize(12, 16);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A square of 12 centred in the height of 16, with 2 above and 2 below.
        const QRect area(0, 2, 12, 12);
        paintSymbol(painter, isChecked() ? Symbol::chevronDown : Symbol::chevronRight, area, color(Tone::secondary));
    }
};

}  // namespace

EffectsSheet::EffectsSheet(QWidget* parent, EffectsModel* model)
    : ChoiceSheet(parent, "Effects in " + model->job->title(), explanation(model->target), "Effects"), model_(model) {
    // The sheet becomes the model's owner and deletes it with itself. The signal is connected
    // before load, so that no change is missed, and the redraw in between puts up the reading
    // indicator while there are no entries yet.
    model_->setParent(this);
    connect(model_, &EffectsModel::changed, this, &EffectsSheet::redraw);
    redraw();
    model_->load();
}

void EffectsSheet::redraw() {
    const auto& entries = model_->entries;
    // Done needs only a plan that has been read, even an empty one; Use Defaults also needs an
    // effect to act on.
    enableButtons(entries && !entries->empty(), entries.has_value());
    if (!entries || entries->empty()) {
        // Without entries both texts may be absent, which showContent takes as still reading; an
        // empty list brings the text instead.
        showContent(model_->error,
                    entries
                        ? std::optional<std::string>("This song has no built-in effects the converter can choose for.")
                        : std::nullopt,
                    nullptr);
        return;
    }
    QBoxLayout* groups = column(18);
    for (const EntryGroup<FXEntry>& group : model_->groups()) groups->addWidget(groupView(group));
    groups->addStretch(1);
    showContent(std::nullopt, std::nullopt, holder(inset(20, groups)));
}

QWidget* EffectsSheet::groupView(const EntryGroup<FXEntry>& group) {
    // The first effect stands for the group: its label and options serve the heading and the
    // group's picker. The group must therefore not be empty.
    const FXEntry& first = *group.entries.front();
    const std::string choice = model_->groupChoice(group);
    std::vector<std::pair<std::string, std::string>> items;
    for (const FXOption& option : first.options) {
        const std::string fitText = fit(option);
        items.emplace_back(option.key, fitText.empty() ? option.label : option.label + " — " + fitText);
    }
    // The key is copied into the lambda, so a later choice does not depend on the group object
    // that was drawn from.
    QComboBox* groupPicker = picker(290, items, choice, [this, key = group.key](const std::string& picked) {
        model_->chooseForGroup(key, picked);
    });
    axName(groupPicker, first.sourceLabel + " becomes", "Becomes " + group.key);

    QBoxLayout* heading =
        row(8, {column(2, {label(first.sourceLabel, Styles::headline), label(onTracks(group), Styles::aside)}), stretch,
                groupPicker});
    heading->setAlignment(groupPicker, Qt::AlignTop);
    QBoxLayout* view = column(8, {heading});
    // The choice may be missing from the first effect's options; then there is no line of roles.
    if (const FXOption* chosen = option(first, choice); chosen && !chosen->roles.empty()) {
        view->addWidget(paragraph(rolesText(*chosen), Styles::aside));
    }
    QBoxLayout* rows = column(0);
    for (const FXEntry* entry : group.entries) rows->addWidget(effectRow(*entry, model_->inherited(*entry)));
    view->addWidget(groupBox(rows));
    return holder(view);
}

QWidget* EffectsSheet::effectRow(const FXEntry& entry, const std::string& groupChoice) {
    const std::string chosen = model_->chosen(entry);
    const bool open = model_->open.contains(entry.id);
    const FXOption* chosenOption = option(entry, chosen);
    const std::string shownName = entry.name.empty() ? entry.sourceLabel : entry.name;

    auto* disclosure = new Disclosure(open);
    axName(disclosure, open ? "Hide values" : "Show values", "Values " + entry.id);
    // This lambda and the picker's hold the entry by reference, so the model's entry has to live
    // as long as this row.
    connect(disclosure, &QAbstractButton::clicked, this, [this, &entry] { model_->toggleOpen(entry); });

    std::vector<std::pair<std::string, std::string>> items;
    for (const FXOption& option : entry.options) {
        // Marks the entry that follows the group, so that the user sees which choice is no
        // override.
        items.emplace_back(option.key, option.label + (option.key == groupChoice ? " (as above)" : ""));
    }
    QComboBox* effectPicker = picker(
        190, items, chosen, [this, &entry](const std::string& picked) { model_->chooseForEffect(entry, picked); });
    axName(effectPicker, shownName + " on track " + entry.track + " becomes", "Becomes " + entry.id);

    auto* track = new ShortLabel("on track " + entry.track, Styles::aside);
    track->shortenAtAWord();
    // The track's name takes the room up to the picker, and is shortened only when that is not enough.
    QBoxLayout* line = row(8, {disclosure, gradeDot(Grades::effect(entry, chosen)), label(shownName), track});
    // Index 3 is the track's label, after triangle, dot and name.
    line->setStretch(3, 1);
    if (chosenOption && chosenOption->changed() >= 1) {
        const int64_t changes = chosenOption->changed();
        line->addWidget(
            label(changes == 1 ? "1 change" : std::to_string(changes) + " changes", {TextSize::caption, Tone::orange}));
    }
    line->addWidget(effectPicker);
    QBoxLayout* view = inset({10, 7, 10, 7}, column(6, {line}));
    if (const auto lapsed = model_->lapsed.find(entry.id); lapsed != model_->lapsed.end()) {
        view->addWidget(lapsedNote(trell::FXMap::label(lapsed->second)));
    }
    // The indent of 20 is the triangle's width of 12 and the gap of 8, which puts the values under
    // the dot.
    if (open && chosenOption) view->addLayout(inset({20, 0, 0, 4}, column(3, {valuesTable(*chosenOption)})));
    return holder(view);
}

QWidget* EffectsSheet::valuesTable(const FXOption& option) {
    // Tested before the values, so a dropped effect gets this sentence whatever values its option
    // carries.
    if (option.key == trell::FXMap::drop) {
        return paragraph("Left out of the converted song; it goes on the To Do list.", Styles::aside);
    }
    if (option.values.empty()) return paragraph("All its settings are at their defaults.", Styles::aside);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    const TextStyle heading{TextSize::caption, Tone::secondary, QFont::DemiBold};
    grid->addWidget(label("Setting", heading), 0, 0);
    grid->addWidget(label("In " + trell::displayName(model_->job->sourceFormat), heading), 0, 1);
    grid->addWidget(label("In " + option.label, heading), 0, 2);
    // Row 0 holds the headings.
    int line = 1;
    for (const trell::FXMap::ValueRow& value : option.values) {
        const bool changed = value.status == trell::FXMap::ValueStatus::changed;
        QLabel* to =
            label(value.to, changed ? TextStyle{TextSize::caption, Tone::orange, QFont::DemiBold} : Styles::caption);
        QLabel* from = label(value.from, Styles::caption);
        grid->addWidget(label(value.name, Styles::caption), line, 0);
        grid->addWidget(from, line, 1);
        grid->addWidget(to, line, 2);
        ++line;
    }
    // Column 3 is empty and takes the spare width, which keeps the three real columns together at
    // the left.
    grid->setColumnStretch(3, 1);
    QBoxLayout* table = column(3, {grid});
    for (const std::string& note : option.notes) {
        QLabel* text = paragraph("• " + note, Styles::aside);
        text->setFont(tavrin::font(TextSize::caption));
        table->addWidget(text);
    }
    QWidget* view = holder(table);
    // Done last, when table and notes are all below the view, because findChildren reaches only
    // what is already there.
    for (QLabel* text : view->findChildren<QLabel*>()) makeSelectable(text);
    return view;
}

}  // namespace trellan
