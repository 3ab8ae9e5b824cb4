/*
 * Keeps a band of controls in step with the queue and fits it to the window's width. The user's
 * actions go to the queue's setters, and the observer set up in the constructor runs redraw, which
 * copies the queue's state back into the widgets. redraw ends in arrange, which resizeEvent also
 * calls; it moves the same few widgets between one, two and three rows and never makes new ones.
 * The four builder methods must run before the grid is filled, since they create the widgets that
 * everything else uses.
 */
#include "app/ui/Footer.h"

#include <QPointer>

#include "app/desktop/Desktop.h"
#include "app/ui/InfoSheets.h"
#include "app/ui/OpenPanel.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "passes/choices/InstMap.h"
#include "pipeline/FormatTable.h"

namespace trellan {

using namespace tavrin;

namespace {

constexpr int spacing = 12;
constexpr int targetWidth = 230;
constexpr int locationWidth = 270;

// As wide as it says, and narrower only where the window leaves no other room.
class PreferredWidth : public QWidget {
public:
    // The hint is the given width whatever the content, and the maximum stops it growing beyond
    // that. The minimum is left to the layout, so the group can still shrink.
    PreferredWidth(QLayout* content, int width) : width_(width) {
        setLayout(content);
        setMaximumWidth(width);
    }
    QSize sizeHint() const override { return {width_, QWidget::sizeHint().height()}; }

private:
    int width_;
};

// A picker is never narrower than its longest entry, up to the room of its group, so that no entry is cut short.
void keepEntriesWhole(QComboBox* picker, int most) {
    const QComboBox::SizeAdjustPolicy policy = picker->sizeAdjustPolicy();
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setMinimumWidth(std::min(picker->sizeHint().width(), most));
    picker->setSizeAdjustPolicy(policy);
}

std::string choicesHelp(const Choices& choices, std::string (*name)(std::string_view)) {
    std::vector<std::string> lines;
    for (const auto& [source, choice] : choices) lines.push_back(name(source) + " → " + name(choice));
    return trell::join(lines, "\n");
}

std::string rememberedText(size_t count, const char* what) {
    return count == 1 ? std::string("1 ") + what + " choice remembered"
                      : std::to_string(count) + " " + what + " choices remembered";
}

}  // namespace

Footer::Footer(Queue& queue, std::function<void()> openSettings) : queue_(queue), grid_(new QGridLayout(this)) {
    pickers_ = pickers();
    toggles_ = toggles(std::move(openSettings));
    remembered_ = remembered();
    actions_ = actions();
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(8);
    // Both rows start with nothing but a stretch; arrange inserts widgets before it, which keeps
    // them at the left.
    secondRow_ = holder(row(spacing, {stretch}));
    thirdRow_ = holder(row(spacing, {stretch}));
    thirdRow_->hide();
    // Columns 1 and 2 are left for the options and the remembered choices in the one-row
    // arrangement. Column 3 stays empty and takes the spare width, so the buttons in column 4
    // stand at the right edge.
    grid_->addWidget(pickers_, 0, 0);
    grid_->addWidget(actions_, 0, 4);
    grid_->addWidget(secondRow_, 1, 0, 1, 5);
    grid_->addWidget(thirdRow_, 2, 0, 1, 5);
    grid_->setColumnStretch(3, 1);
    for (QWidget* piece : findChildren<QWidget*>()) piece->setFont(tavrin::font(TextSize::callout));
    observe(queue_, this, [this] { redraw(); });
    arrange();
}

std::string Footer::convertTitle(int64_t count) {
    return count == 1 ? "Convert 1 File" : "Convert " + std::to_string(count) + " Files";
}

QWidget* Footer::pickers() {
    target_ = new QComboBox;
    axName(target_, "Convert to");
    for (const DAWFormat format : trell::DAWFormats::targets()) {
        // The format is kept as the entry's data, so the order of the list need not match the
        // enum's values.
        target_->addItem(qt(trell::displayName(format)), static_cast<int>(format));
    }
    connect(target_, &QComboBox::activated, this,
            [this](int index) { queue_.setTarget(static_cast<DAWFormat>(target_->itemData(index).toInt())); });
    location_ = new QComboBox;
    axName(location_, "Save to");
    location_->addItem("Next to the original");
    // A blank place for the folder; redraw writes its name or "Choose folder…" into it.
    location_->addItem("");
    connect(location_, &QComboBox::activated, this, [this](int index) {
        const SaveLocation picked = index == 0 ? SaveLocation::nextToOriginal : SaveLocation::folder;
        // Picking the entry already in force changes nothing and opens no panel.
        if (picked == queue_.location()) return;
        queue_.setLocation(picked);
        if (picked == SaveLocation::folder) chooseFolder();
    });
    const auto group = [](const char* text, QComboBox* picker, int width) {
        QLabel* title = label(text);
        title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        QBoxLayout* line = row(6, {title, picker});
        line->setStretch(1, 1);
        // With this policy the hint comes from six characters and not from the entries, so that a
        // long folder name cannot widen the band; keepEntriesWhole then sets the real minimum.
        picker->setMinimumContentsLength(6);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return new PreferredWidth(line, width);
    };
    QWidget* targetGroup = group("Convert to", target_, targetWidth);
    QWidget* locationGroup = group("Save to", location_, locationWidth);
    // Only the target's entries are final here. The location's text depends on the folder, so
    // redraw measures that picker.
    keepEntriesWhole(target_, targetWidth);
    pickerRow_ = row(spacing, {targetGroup, locationGroup});
    return holder(pickerRow_);
}

QWidget* Footer::toggles(std::function<void()> openSettings) {
    auto* options = new LinkButton("Options…", std::move(openSettings), TextSize::callout);
    setHelp(options, "How songs are converted: sampled chords, Logic's sampler and drum tracks, Live's drum tracks, "
                     "DAWproject's plug-ins and lanes. Also Tavrin Trellan > Settings… (" +
                         settingsShortcutText() + ").");
    // Whole: where the row is too narrow for the list, it goes on under itself.
    auto* changed = new ShortLabel("", Styles::aside, optionKeys.size());
    changed->breakBetween(" · ");
    changed_ = changed;
    changed_->setObjectName("Changed options");
    QBoxLayout* line = row(8, {options, changed_});
    line->setAlignment(options, Qt::AlignTop);
    return holder(line);
}

QWidget* Footer::remembered() {
    const auto line = [this](QLabel*& text, const char* id, auto forget) {
        // Whole: where the row is too narrow, the line takes one of its own.
        text = label("", Styles::aside);
        auto* button = new LinkButton("Forget", forget, TextSize::callout);
        axName(button, id);
        // Collected so that redraw can disable both Forget buttons during a conversion.
        forgets_.push_back(button);
        return holder(row(6, {text, button}));
    };
    // The target is read at the click, so what is forgotten belongs to the target chosen then, not
    // to the one at construction.
    effectLine_ = line(effectChoices_, "Forget effect choices", [this] { queue_.setFxDevices(queue_.target(), {}); });
    instrumentLine_ =
        line(instrumentChoices_, "Forget instrument choices", [this] { queue_.setInstDevices(queue_.target(), {}); });
    return holder(row(spacing, {effectLine_, instrumentLine_}));
}

QWidget* Footer::actions() {
    stop_ = button("Stop", [this] { queue_.stop(); });
    showAll_ = asDefault(button(
        "Show in Finder",
        [this] {
            std::vector<Path> outputs;
            // Songs without an output, such as failed ones, are passed over.
            for (const JobPtr& job : queue_.jobs()) {
                if (job->output) outputs.push_back(*job->output);
            }
            // The label is made further down, but the lambda reads the member only at a click,
            // when it exists. Should the label be gone when the callback runs, the QPointer is
            // null and nothing happens.
            Desktop::reveal(outputs, [shown = QPointer(nothingShows_)] {
                if (shown) shown->show();
            });
        },
        "Show all in Finder"));
    convert_ = asDefault(button(
        "Convert", [this] { queue_.start(); }, "Convert"));
    nothingShows_ = label("Nothing here can open their folder", {TextSize::caption, Tone::red});
    nothingShows_->hide();
    return holder(row(8, {nothingShows_, stop_, showAll_, convert_}));
}

void Footer::pressDefault() {
    // redraw never shows both of these at once, so the order does not matter. During a conversion
    // both are hidden and Return does nothing; in particular it does not press Stop.
    for (QPushButton* action : {convert_, showAll_}) {
        if (action->isVisible() && action->isEnabled()) {
            action->click();
            return;
        }
    }
}

void Footer::chooseFolder() {
    // Our own panel rather than the toolkit's, whose paths are texts: a folder whose name is not UTF-8 is kept whole.
    auto* panel = new OpenPanel(window(), "Choose the folder that the converted songs are saved in.",
                                OpenPanel::Choosing::folder);
    // open returns at once, so the result arrives through the two signals below, and the panel
    // deletes itself when it closes.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    if (queue_.folder()) panel->showPath(*queue_.folder());
    connect(panel, &QDialog::accepted, this, [this, panel] { queue_.setFolder(panel->chosenFolder()); });
    connect(panel, &QDialog::rejected, this, [this] {
        // The location was already switched to folder before the panel opened. A cancel takes that
        // back only if there is no folder to fall back on; an earlier folder stays in use.
        if (!queue_.folder()) queue_.setLocation(SaveLocation::nextToOriginal);
    });
    panel->open();
}

void Footer::redraw() {
    const DAWFormat target = queue_.target();
    const bool running = queue_.running();
    // Setting the index in code does not emit activated, so redraw does not write back to the
    // queue.
    target_->setCurrentIndex(target_->findData(static_cast<int>(target)));
    location_->setItemText(
        1, queue_.folder() ? "Folder: " + readableName(trell::fileName(*queue_.folder())) : "Choose folder…");
    // Runs after the new text is in. Of the group's 270, 60 are left for its title and the gap, so
    // the picker's minimum is at most 210.
    keepEntriesWhole(location_, locationWidth - 60);
    updateGeometry();
    location_->setCurrentIndex(queue_.location() == SaveLocation::folder ? 1 : 0);
    pickers_->setEnabled(!running);

    const auto changed = queue_.changedOptions();
    changed_->setText(qt(trell::join(changed, " · ")));
    setHelp(changed_, trell::join(changed, "\n"));
    changed_->setVisible(!changed.empty());

    // A target that takes no such choices counts as having none, which hides the line below.
    const Choices effects = trell::contains(Queue::effectTargets, target) ? queue_.fxDevices(target) : Choices();
    effectChoices_->setText(qt(rememberedText(effects.size(), "effect")));
    setHelp(effectChoices_, choicesHelp(effects, trell::FXMap::label));
    effectLine_->setVisible(!effects.empty());
    const Choices instruments =
        trell::contains(Queue::instrumentTargets, target) ? queue_.instDevices(target) : Choices();
    instrumentChoices_->setText(qt(rememberedText(instruments.size(), "instrument")));
    setHelp(instrumentChoices_, choicesHelp(instruments, trell::InstMap::keyLabel));
    instrumentLine_->setVisible(!instruments.empty());
    for (QWidget* forget : forgets_) forget->setEnabled(!running);

    const int64_t waiting = queue_.waitingCount();
    // The one button that acts stays where the keyboard was when it changes.
    const bool focused = stop_->hasFocus() || showAll_->hasFocus() || convert_->hasFocus();
    stop_->setVisible(running);
    showAll_->setVisible(!running && queue_.finished());
    // Where every song failed there is nothing to show, and the button says so rather than doing nothing.
    const bool anyOutput =
        std::ranges::any_of(queue_.jobs(), [](const JobPtr& job) { return job->output.has_value(); });
    showAll_->setEnabled(anyOutput);
    setHelp(showAll_, anyOutput ? "Show the converted songs" : "No song was converted, so there is none to show");
    // The message belongs to the last press of Show in Finder and goes when that button does.
    if (!showAll_->isVisible()) nothingShows_->hide();
    // At most one of the three buttons shows: Stop while running, Show in Finder once finished,
    // Convert otherwise. An idle, empty list has none.
    convert_->setVisible(!running && !queue_.finished() && !queue_.jobs().empty());
    for (QPushButton* action : {stop_, showAll_, convert_}) {
        if (focused && action->isVisible()) action->setFocus();
    }
    retitle(convert_, convertTitle(waiting));
    // Convert can be visible and still disabled, when the target cannot be written or no song is
    // waiting.
    convert_->setEnabled(trell::isWritable(target) && waiting > 0);
    // New texts and hidden lines change the widths that the arrangement was chosen by.
    arrange();
}

QSize Footer::minimumSizeHint() const {
    // Stacked pickers need only the wider of the two. With minimums of 200 and 210 and buttons of
    // 120, the first row needs 210 + 48 + 120 = 378, and the result is larger only if the options
    // or the remembered choices need more.
    const int pickers =
        std::max(pickerRow_->itemAt(0)->minimumSize().width(), pickerRow_->itemAt(1)->minimumSize().width());
    const int below = std::max(toggles_->minimumSizeHint().width(), remembered_->minimumSizeHint().width());
    // The grid keeps a gap between each of its five columns, used or not.
    const int columnGaps = 4 * spacing;
    return {std::max(pickers + columnGaps + actions_->minimumSizeHint().width(), below),
            QWidget::minimumSizeHint().height()};
}

void Footer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void Footer::arrange() {
    int wanted = 0;
    for (QWidget* piece : {pickers_, toggles_, remembered_, actions_}) {
        // A piece without width costs no gap either. Hints of 512, 150, 0 and 120 add up to 524 +
        // 162 + 132 = 818, so one row needs a window band of at least 818.
        if (piece->sizeHint().width() > 0) wanted += piece->sizeHint().width() + spacing;
    }
    // Narrower still, the pickers stand one above the other, so that neither is cut short.
    const int pickersInARow = pickerRow_->itemAt(0)->minimumSize().width() + spacing +
                              pickerRow_->itemAt(1)->minimumSize().width() + 4 * spacing + actions_->sizeHint().width();
    const auto direction = pickersInARow <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Acts only on a real change, since arrange runs at every resize and updateGeometry asks for a
    // new layout.
    if (pickerRow_->direction() != direction) {
        pickerRow_->setDirection(direction);
        pickerRow_->setSpacing(direction == QBoxLayout::LeftToRight ? spacing : 8);
        updateGeometry();
    }
    // Narrower still, the remembered choices take a row of their own, so that the changed options have the room of
    // the whole row to be read whole in.
    const int remembered = remembered_->sizeHint().width();
    // With nothing remembered a third row would be empty, so two rows are enough however narrow
    // the band is.
    const bool besideOptions = remembered == 0 || toggles_->sizeHint().width() + spacing + remembered <= width();
    const Arrangement arrangement = wanted <= width() ? Arrangement::oneRow
                                    : besideOptions   ? Arrangement::twoRows
                                                      : Arrangement::threeRows;
    // The optional is empty before the first call, so that call always places the widgets.
    if (arrangement_ == arrangement) return;
    arrangement_ = arrangement;
    auto* second = static_cast<QBoxLayout*>(secondRow_->layout());
    auto* third = static_cast<QBoxLayout*>(thirdRow_->layout());
    if (arrangement == Arrangement::oneRow) {
        // Adding a widget to another layout takes it out of the one it was in, so no step removes
        // it first.
        grid_->addWidget(toggles_, 0, 1, Qt::AlignVCenter);  // a line, however high the row
        grid_->addWidget(remembered_, 0, 2);
    } else {
        // The comparison serves as the index too: with two rows it is 1, right after the options;
        // with three it is 0, the start of the third row.
        second->insertWidget(0, toggles_);
        (arrangement == Arrangement::twoRows ? second : third)
            ->insertWidget(arrangement == Arrangement::twoRows, remembered_);
    }
    secondRow_->setVisible(arrangement != Arrangement::oneRow);
    thirdRow_->setVisible(arrangement == Arrangement::threeRows);
}

}  // namespace trellan
