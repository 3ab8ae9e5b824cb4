/*
 * Lists a song's instrument tracks in groups, with a menu for each group that has a source and one
 * for each track. A pick in a menu goes straight to the model, and the model's changed signal
 * makes redraw() build the whole content again from the model's entries. The widgets therefore
 * hold no choices of their own, and a row shows what the model answers at the time it is built.
 */
#include "app/ui/InstrumentsSheet.h"

#include <QMenu>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/ui/GradeViews.h"

namespace trellan {

using namespace tavrin;

namespace {

using trell::InstMap::keep;

// VST3 is named only for Ableton Live; for other targets the text offers Audio Units alone.
std::string explanation(DAWFormat target) {
    return "Choose what each instrument track plays in " + trell::displayName(target) +
           ": what the converter makes of it, " + trell::InstMap::stockLabel(target) + ", an installed Audio Unit" +
           (target == DAWFormat::ableton ? " or VST3" : "") +
           ", or nothing. A swapped-in instrument opens at its default sound; the original goes on the To Do list.";
}

// Sets the order and titles of the plug-in submenus. chooser() walks this table, so a format that
// is not in it is not offered.
const std::pair<trell::PluginFormat, const char*> pluginSections[] = {
    {trell::PluginFormat::au, "Audio Unit instruments"},
    {trell::PluginFormat::vst3, "VST3 instruments"},
};

// A menu button that looks like the pickers: its text shortened in the middle, and the picker's arrow. Like a picker
// it leaves Return to the sheet's Done, and it opens its menu where the user sees it, scrolled into view first.
class MenuFace : public QPushButton {
public:
    // whole_ keeps the full text because painting shortens it to the current width. As the
    // accessible description it stays complete however narrow the button is.
    MenuFace(const std::string& text, int width) : whole_(qt(text)) {
        setChooserWidth(this, width);
        setText(title(text));
        setAccessibleDescription(whole_);
        // In a dialog a push button is auto-default unless told otherwise, and would take Return
        // while it has the focus.
        setAutoDefault(false);
        connect(this, &QAbstractButton::clicked, this, &MenuFace::popUp);
    }

    // The menu is kept here and not given to QPushButton::setMenu(), which would open it by
    // itself, without the scrolling in popUp(). The button does not take ownership through this
    // call.
    void setChoices(QMenu* menu) { menu_ = menu; }
    QSize sizeHint() const override { return wantedSize(this, QPushButton::sizeHint()); }

protected:
    // Draws a combo box from the style in place of a button. The frame and arrow come first, as
    // the label has to lie on top of them.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = false;
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_None;
        // The style tells how much room the text has beside the arrow; the text is shortened to
        // that width on each paint, so it follows a resize.
        const QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(whole_, Qt::ElideMiddle, room.width());
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    void popUp() {
        if (!menu_) return;
        // Finds the nearest scroll area around the button and scrolls before the menu's position
        // is worked out, since scrolling moves the button on the screen.
        for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above)) {
                area->ensureWidgetVisible(this, 0, 0);
                break;
            }
        }
        menu_->setMinimumWidth(width());
        menu_->popup(mapToGlobal(QPoint(0, height())));
    }

    QString whole_;
    QMenu* menu_ = nullptr;
};

}  // namespace

// The base class is built before model_ is set, so its arguments come from the parameter. The
// sheet then becomes the model's parent, which ties the model's life to its own. The signal is
// connected before load(), so that a change reported during loading is not missed, and the first
// redraw() shows the state before the plan is there.
InstrumentsSheet::InstrumentsSheet(QWidget* parent, InstrumentsModel* model)
    : ChoiceSheet(parent, "Instruments in " + model->job->title(), explanation(model->target), "Instruments"),
      model_(model) {
    model_->setParent(this);
    connect(model_, &InstrumentsModel::changed, this, &InstrumentsSheet::redraw);
    redraw();
    model_->load();
}

void InstrumentsSheet::redraw() {
    // Three cases: no value means the plan is not available, an empty list means a song without
    // instrument tracks, and otherwise there are groups to show. For the empty list the two button
    // flags are false and true.
    const auto& entries = model_->entries;
    enableButtons(entries && !entries->empty(), entries.has_value());
    if (!entries || entries->empty()) {
        showContent(model_->error,
                    entries ? std::optional<std::string>("This song has no instrument tracks.") : std::nullopt,
                    nullptr);
        return;
    }
    QBoxLayout* groups = column(18);
    for (const EntryGroup<InstEntry>& group : model_->groups()) groups->addWidget(groupView(group));
    groups->addStretch(1);
    showContent(std::nullopt, std::nullopt, holder(inset(20, groups)));
}

// Needs a group with at least one entry: the first one supplies the label, the source and the
// menu's options for the whole group.
QWidget* InstrumentsSheet::groupView(const EntryGroup<InstEntry>& group) {
    const InstEntry& first = *group.entries.front();
    const bool empty = first.sourceKind == trell::InstMap::SourceKind::empty;
    const std::string onTracks = group.entries.size() == 1 ? "On track " + first.track
                                                           : "On " + std::to_string(group.entries.size()) + " tracks";
    QBoxLayout* heading = row(8, {column(2, {label(empty ? "No instrument" : first.sourceLabel, Styles::headline),
                                             label(onTracks, Styles::aside)}),
                                  stretch});
    if (!first.source.empty()) {
        // The key is copied into the handler, because the handler runs long after this call and
        // its reference to the group are over. A group has nothing above it to inherit from, so no
        // item is marked.
        QPushButton* groupChooser = chooser(
            first, model_->inherited(first), 290, std::nullopt, first.sourceLabel + " becomes", "Becomes " + group.key,
            [this, key = group.key](const std::string& picked) { model_->chooseForGroup(key, picked); });
        heading->addWidget(groupChooser, 0, Qt::AlignTop);
    }
    QBoxLayout* rows = column(0);
    for (const InstEntry* entry : group.entries) rows->addWidget(trackRow(*entry));
    return holder(column(8, {heading, groupBox(rows)}));
}

QWidget* InstrumentsSheet::trackRow(const InstEntry& entry) {
    const std::string chosen = model_->chosen(entry);
    const std::string inherited = model_->inherited(entry);
    auto* track = new ShortLabel("on track " + entry.track, Styles::aside);
    track->shortenAtAWord();
    // The track's name takes the room up to the badge and the chooser.
    QBoxLayout* line = row(8, {gradeDot(Grades::instrument(entry, chosen)), label(rowName(entry)), track});
    // Index 2 is the track label, after the dot and the name. A piece put in front of it would
    // need this index changed.
    line->setStretch(2, 1);
    // With the default kept, a badge appears only if the converter itself leaves the instrument
    // out. A choice by the user gets an orange one, "left out" or "swapped".
    if (chosen == keep) {
        if (entry.status == trell::InstMap::Status::leftOut) line->addWidget(label("left out", Styles::aside));
    } else {
        line->addWidget(
            label(chosen == trell::InstMap::drop ? "left out" : "swapped", {TextSize::caption, Tone::orange}));
    }
    const std::string name = rowName(entry) + " on track " + entry.track + " becomes";
    // A track without a source has no group menu above it, so nothing is marked "as above". The
    // handler holds the entry by reference: the model's entry has to stay in place as long as this
    // row can be clicked.
    line->addWidget(chooser(entry, chosen, 220, entry.source.empty() ? std::nullopt : std::optional(inherited), name,
                            "Becomes " + entry.id,
                            [this, &entry](const std::string& picked) { model_->chooseForTrack(entry, picked); }));
    QBoxLayout* view = inset({10, 7, 10, 7}, column(3, {line}));
    if (!entry.detail.empty()) view->addWidget(new ShortLabel(entry.detail, Styles::aside, 2));
    QLabel* note =
        paragraph(model_->note(entry, chosen), {TextSize::caption, chosen == keep ? Tone::secondary : Tone::orange});
    note->setFont(tavrin::font(TextSize::caption));
    view->addWidget(note);
    if (const auto lapsed = model_->lapsed.find(entry.id); lapsed != model_->lapsed.end()) {
        view->addWidget(lapsedNote(trell::InstMap::keyLabel(lapsed->second)));
    }
    QWidget* shown = holder(view);
    for (QLabel* text : shown->findChildren<QLabel*>()) makeSelectable(text);
    return shown;
}

// Builds the button and its menu: the entry's own options first, then plug-ins by format and
// vendor. The menu is a child of the button and is deleted with it.
QPushButton* InstrumentsSheet::chooser(const InstEntry& entry, const std::string& current, int width,
                                       const std::optional<std::string>& marked, std::string_view name,
                                       std::string_view id, std::function<void(const std::string&)> set) {
    const std::string face = model_->label(current, entry);
    auto* control = new MenuFace(face, width);
    axName(control, name, id);
    auto* menu = new QMenu(control);
    // Each action copies the callback and its key, since the parameters are gone by the time an
    // item is picked.
    const auto item = [set](QMenu* into, const std::string& text, const std::string& key) {
        QAction* action = into->addAction(title(text));
        action->setObjectName(qt("Choose " + key));
        QObject::connect(action, &QAction::triggered, into, [set, key] { set(key); });
    };
    for (const InstOption& option : entry.options) {
        // Marks the option that the group's choice gives this track. The default is left unmarked
        // even if it is the inherited one.
        const bool mark = marked && *marked == option.key && option.key != keep;
        item(menu, model_->label(option.key, entry) + (mark ? " (as above)" : ""), option.key);
    }
    if (!model_->plugins.empty()) {
        menu->addSeparator();
        for (const auto& [format, sectionTitle] : pluginSections) {
            const auto vendors = model_->vendors(format);
            // A format without vendors gets no submenu, so no empty one can open.
            if (vendors.empty()) continue;
            QMenu* section = menu->addMenu(title(sectionTitle));
            for (const VendorPlugins& vendor : vendors) {
                QMenu* byVendor = section->addMenu(title(vendor.vendor));
                for (const InstPlugin* plugin : vendor.plugins) {
                    // Comparing an unset optional with a key is false, so the group's menu marks
                    // no plug-in.
                    item(byVendor, plugin->label + (marked == plugin->key ? " (as above)" : ""), plugin->key);
                }
            }
        }
    }
    control->setChoices(menu);
    return control;
}

}  // namespace trellan
