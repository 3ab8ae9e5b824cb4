/*
 * Shows one song of the queue as a row: format badge, name, controls that depend on the job's
 * state, and details that unfold below. Signals from the job and the queue lead to redraw(), which
 * throws away the state and detail widgets and builds them again. Clicks do not edit these
 * widgets: they change the job and announce it, call the queue, or open a sheet. Whether the row
 * is unfolded is kept in the job, so it survives each rebuild.
 */
#include "app/ui/JobRow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/desktop/Desktop.h"
#include "app/ui/EffectsSheet.h"
#include "app/ui/GradeViews.h"
#include "app/ui/InstrumentsSheet.h"
#include "app/ui/Spinner.h"
#include "app/ui/Tavrin.h"
#include "appkit/views/ReportSheet.h"
#include "base/Collections.h"
#include "base/Text.h"

namespace trellan {

using namespace tavrin;

namespace {

// Limits how many track groups details() builds widgets for. With 34 groups, 30 are shown,
// followed by "… 4 more tracks".
constexpr size_t shownGroups = 30;
constexpr const char* nothingShowsText = "Nothing here can open its folder";
// The same kind of limit for notes: of 23, 20 are listed and the last line says "… 3 more".
constexpr size_t shownNotes = 20;

// A missing key reads as an empty text, so callers need only one test for absent and empty. find()
// also leaves the row as it is, where operator[] would add the key.
std::string value(const trell::Todo::Row& row, const char* key) {
    const auto found = row.find(key);
    return found == row.end() ? "" : found->second;
}

// A kind that is not in the table, an empty one included, becomes "Item", so a line always starts
// with a word.
std::string kindWord(const std::string& kind) {
    const std::pair<const char*, const char*> words[] = {{"instrument", "Instrument"},
                                                         {"effect", "Effect"},
                                                         {"midi_fx", "MIDI effect"},
                                                         {"track", "Track"},
                                                         {"audio", "Audio file"}};
    for (const auto& [key, word] : words) {
        if (kind == key) return word;
    }
    return "Item";
}

// The badge: a tile with the format's short name at its foot.
class FormatBadge : public QWidget {
public:
    // The short name is only painted, which a screen reader cannot see; the accessible name gives
    // it the full one.
    explicit FormatBadge(DAWFormat format) : badge_(JobRow::badge(format)) {
        setFixedSize(26, 32);
        setAccessibleName(qt(trell::displayName(format)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBox(painter, rect(), {4, badge_.second});
        QFont text = tavrin::font(TextSize::caption, QFont::Bold);
        // A size in pixels replaces the font's own size, so that the short name keeps to the
        // tile's fixed 26 by 32.
        text.setPixelSize(7);
        painter.setFont(text);
        painter.setPen(Qt::white);
        // Taking 4 off the bottom edge lifts the text by that much from the foot of the tile.
        painter.drawText(rect().adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom, qt(badge_.first));
    }

private:
    std::pair<std::string, QColor> badge_;
};

// A failure's message on at most two lines. The whole of it is its tooltip, and a click or a key unfolds it under the
// row, where it can be copied.
class FailureMessage : public ShortLabel {
public:
    // The label may show a shortened text, so the tooltip and the accessible name carry the full
    // message. The focus policy is what lets the key handler below be reached with Tab.
    FailureMessage(const std::string& message, Action toggle)
        : ShortLabel(message, {TextSize::caption, Tone::red}, 2), toggle_(std::move(toggle)) {
        shortenAtAWord();
        setHelp(this, message);
        setAccessibleName(qt(message));
        setObjectName("Failure");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // A press that is dragged off the label and released outside does nothing, as with a button.
    // Calling toggle_() comes last because it can rebuild the row, which hides this label and
    // schedules it for deletion.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) toggle_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Space toggles, as on a button; other keys go on to the base class, so moving the focus
        // still works.
        if (event->key() == Qt::Key_Space) {
            toggle_();
            return;
        }
        ShortLabel::keyPressEvent(event);
    }

private:
    Action toggle_;
};

}  // namespace

JobRow::JobRow(JobPtr job, Queue& queue, TavrinService& service)
    : job_(std::move(job)),
      queue_(queue),
      service_(service),
      formats_(new ShortLabel("", Styles::aside)),
      status_(new QWidget) {
    setObjectName("Job " + qt(trell::fileName(job_->source)));
    formats_->shortenAtAWord();
    // The minimum set below is the name's own width, but at most 140: a name that wants 90 is not
    // shortened, one that wants 300 can shrink to 140.
    auto* name = new ShortLabel(readableName(trell::fileName(job_->source)).toStdString());
    // The song's name gives way last: the state beside it is shortened first.
    name->setMinimumWidth(std::min(name->sizeHint().width(), 140));
    QBoxLayout* nameBlock = column(2, {name, formats_});
    // The name block takes all the room that the state leaves: a spacer beside it would take half of it, and the
    // names would be shortened with room to spare.
    QBoxLayout* mainLine = row(12, {new FormatBadge(job_->sourceFormat), nameBlock, status_});
    mainLine->setStretch(1, 1);
    setLayout(inset({14, 10, 14, 10}, column(6, {mainLine})));
    // The row is the receiver of both connections, so Qt drops them when the row is destroyed.
    connect(job_.get(), &Job::changed, this, &JobRow::redraw);
    connect(&queue_, &Queue::rowsChanged, this, &JobRow::redraw);
    // A failed row offers a report as soon as the user allows reports.
    observe(service_.usage, this, [this, reporting = false]() mutable {
        // The last answer is kept inside the callback between calls. The row is rebuilt only when
        // the answer changes, in either direction, and only while it shows a failure, since no
        // other state has a report button.
        const bool allowed = service_.usage.settings().reports && service_.usage.config().api;
        if (std::exchange(reporting, allowed) != allowed && job_->state.is(State::failed)) redraw();
    });
    // Fills the row for the first time. It has to follow setLayout(), because redraw() adds the
    // details to the row's layout.
    redraw();
}

std::pair<std::string, QColor> JobRow::badge(DAWFormat format) {
    using enum DAWFormat;
    const auto rgb = [](float red, float green, float blue) { return QColor::fromRgbF(red, green, blue); };
    // The cases are listed without a default, so a compiler can warn about a format that is added
    // later and not handled here. The last one leaves the switch and takes the final return.
    switch (format) {
        case logic: return {"LOGIC", rgb(0.17f, 0.17f, 0.17f)};
        case dawproject: return {"DAW", rgb(0.76f, 0.25f, 0.05f)};
        case ableton: return {"LIVE", rgb(0.12f, 0.42f, 0.36f)};
        case midi: return {"MIDI", rgb(0.32f, 0.28f, 0.62f)};
        case elektron: return {"ELEK", rgb(0.55f, 0.45f, 0.10f)};
        case reason: return {"RSN", rgb(0.62f, 0.12f, 0.16f)};
        case renoise: return {"XRNS", rgb(0.20f, 0.40f, 0.60f)};
        case mod: return {"MOD", rgb(0.36f, 0.36f, 0.40f)};
        case med: return {"MED", rgb(0.45f, 0.35f, 0.20f)};
        case xm: return {"XM", rgb(0.25f, 0.33f, 0.55f)};
        case it: return {"IT", rgb(0.25f, 0.33f, 0.55f)};
        case s3m: return {"S3M", rgb(0.25f, 0.33f, 0.55f)};
        case polyend: break;
    }
    return {"PTRK", rgb(0.30f, 0.30f, 0.34f)};
}

// With the name "Effects" and a count of 3, a partial grade gives "Effects: 3 not 1:1". Without a
// grade only the name remains, so the text claims nothing about the result.
std::string JobRow::gradeHelp(const std::string& name, const std::optional<GradeSummary>& grade) {
    if (!grade) return name;
    const std::string count = std::to_string(grade->count);
    switch (grade->grade) {
        case MapGrade::good: return name + ": all carry over 1:1";
        case MapGrade::partial: return name + ": " + count + " not 1:1";
        case MapGrade::poor: break;
    }
    return name + ": " + count + " not 1:1, most without a good match";
}

// A row with kind "effect", what "Echo", preset "Dub" and problem "left out" becomes: Effect Echo,
// preset "Dub": left out. Without a preset that part is dropped, comma included.
std::string JobRow::todoLine(const trell::Todo::Row& row) {
    std::string line = kindWord(value(row, "kind")) + " " + value(row, "what");
    if (const std::string preset = value(row, "preset"); !preset.empty()) line += ", preset \"" + preset + "\"";
    return line + ": " + value(row, "problem");
}

std::vector<std::pair<std::string, std::vector<const trell::Todo::Row*>>> JobRow::todoGroups(const Job& job) {
    std::vector<std::pair<std::string, std::vector<const trell::Todo::Row*>>> groups;
    for (const trell::Todo::Row& row : job.todo) {
        const std::string track = value(row, "track");
        auto group = std::ranges::find(groups, track, [](const auto& entry) { return entry.first; });
        // insert() returns the place of the new group; the old iterator cannot be used once the
        // vector has grown.
        if (group == groups.end()) group = groups.insert(groups.end(), {track, {}});
        group->second.push_back(&row);
    }
    return groups;
}

// Tints the background behind the child widgets for the two states that want attention; the others
// stay plain.
void JobRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (job_->state.is(State::doneWithNotes)) painter.fillRect(rect(), color(Tone::accent, 0.06));
    if (job_->state.is(State::failed)) painter.fillRect(rect(), color(Tone::red, 0.07));
}

void JobRow::redraw() {
    // The target is read again on each redraw, as it belongs to the queue and can change while the
    // row exists.
    formats_->setText(qt(trell::importLabel(job_->sourceFormat) + " → " + trell::displayName(queue_.target())));
    // The button that was pressed may be among what goes.
    delete status_->layout();
    // Deleting a layout leaves its widgets alive, so they are removed here. They are hidden at
    // once but deleted later, when control is back in the event loop, since the click being
    // handled may come from one of them. Direct children are enough: what lies inside them goes
    // with them.
    for (QWidget* piece : status_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        piece->hide();
        piece->deleteLater();
    }
    // A widget accepts a new layout only when it has none, so the old one had to be deleted first.
    status_->setLayout(status());

    // The pointer is cleared because the block is not always built again: a row that has been
    // folded would otherwise keep a pointer to a widget about to be deleted.
    if (details_) {
        details_->hide();
        details_->deleteLater();
        details_ = nullptr;
    }
    const bool failed = job_->state.is(State::failed);
    // An unfolded job with nothing to tell gets no empty block. A beta format always has
    // something, namely its standing notice.
    const bool hasDetails = failed || !job_->todo.empty() || !job_->notes.empty() || trell::isBeta(job_->sourceFormat);
    if (job_->expanded && hasDetails) {
        details_ = details();
        // The cast relies on the box layout that the constructor sets; a change to another kind of
        // layout there has to be matched here.
        static_cast<QBoxLayout*>(layout())->addWidget(details_);
    }
    // The tint depends on the state but is not a widget, so a repaint is asked for separately.
    update();
}

QLayout* JobRow::status() {
    QBoxLayout* line = row(12);
    // Skips a null piece, which showButton() returns when the job has no output.
    const auto add = [line](QWidget* piece) {
        if (piece) line->addWidget(piece);
    };
    const auto caption = [](std::string_view text) { return label(text, Styles::aside); };
    // The mapping icons appear only when the song has been analysed and is not being converted or
    // failed, so an open choice belongs to a waiting or finished job.
    switch (job_->state.kind) {
        case State::analysing:
            add(new Spinner);
            add(caption("Analysing"));
            break;
        case State::waiting:
            line->addLayout(mapIcons());
            add(caption(queue_.queued(*job_) ? "Queued" : "Ready"));
            break;
        case State::converting: add(new Spinner); break;
        case State::done:
            line->addLayout(mapIcons());
            add(doneLabel());
            add(showButton());
            break;
        case State::doneWithNotes:
            line->addLayout(mapIcons());
            add(todoButton());
            add(showButton());
            break;
        case State::failed: line->addWidget(failure()); break;
    }
    return inset(0, line);
}

QLayout* JobRow::mapIcons() {
    QBoxLayout* icons = row(2);
    const DAWFormat target = queue_.target();
    const std::string app = trell::displayName(target);
    // Builds both icons the same way; the slot comes as a pointer to a member function. Without a
    // summary the icon is neutral and has no badge. The tooltip has the longer explanation, the
    // accessible name only the grade.
    const auto add = [&](Symbol symbol, const char* name, const std::optional<GradeSummary>& grade,
                         const std::string& helpTail, void (JobRow::*open)()) {
        auto* icon = new GradedIcon(symbol);
        icon->show(grade ? std::optional(grade->grade) : std::nullopt, grade ? grade->count : 0);
        setHelp(icon, gradeHelp(name, grade) + helpTail);
        axName(icon, gradeHelp(name, grade), name);
        connect(icon, &QAbstractButton::clicked, this, open);
        icons->addWidget(icon);
    };
    // Source and target are the same format, so there is no mapping to show and the row of icons
    // stays empty.
    if (target == job_->sourceFormat) return icons;
    // A count that is not known yet is taken as 1, so the icon is shown; only a known count of
    // zero hides it.
    if (trell::contains(Queue::effectTargets, target) && job_->fxCount.value_or(1) != 0) {
        add(Symbol::sliders, "Effects", queue_.fxGrade(*job_, target),
            ". Choose what each built-in effect becomes in " + app + ", and see how its settings carry over",
            &JobRow::openEffects);
    }
    if (trell::contains(Queue::instrumentTargets, target) && job_->instCount.value_or(1) != 0) {
        add(Symbol::pianoKeys, "Instruments", queue_.instGrade(*job_, target),
            ". See what each instrument track plays in " + app + ", and swap or add one", &JobRow::openInstruments);
    }
    return icons;
}

QWidget* JobRow::doneLabel() {
    QLabel* text = label("Done", {TextSize::caption, Tone::accent});
    return withSymbol(Symbol::checkmark, Tone::accent, text);
}

QWidget* JobRow::showButton() {
    if (!job_->output) return nullptr;
    // The output path is copied into the handler. The callback for a failed reveal may come after
    // the row is gone, so it holds the row through a QPointer, which turns null when the row is
    // destroyed.
    auto* show = new LinkButton("Show", [this, output = *job_->output] {
        Desktop::reveal({output}, [row = QPointer(this)] {
            if (!row) return;
            row->nothingShows_ = true;
            row->redraw();
        });
    });
    axName(show, "Show in Finder");
    // The flag is kept in the row and not in the button, which redraw() replaces, so the reason
    // stays beside the new button too.
    if (!nothingShows_) return show;
    QLabel* why = label(nothingShowsText, {TextSize::caption, Tone::red});
    return holder(row(6, {why, show}));
}

QWidget* JobRow::todoButton() {
    // With 3 things to do and 2 notes this reads "Done, 3 to do"; the notes are counted only when
    // the to-do list is empty.
    const std::string text = job_->todo.empty() ? "Done, " + trell::counted(std::ssize(job_->notes), "note")
                                                : "Done, " + std::to_string(job_->todo.size()) + " to do";
    // The handler has its own JobPtr and changes the job, not the row, so it does not depend on
    // widgets that the announcement may replace.
    auto* toggle = new LinkButton(text, [job = job_] {
        job->expanded = !job->expanded;
        job->announce();
    });
    toggle->setSymbol(Symbol::checklist);
    axName(toggle, text, "To do");
    setHelp(toggle,
            job_->expanded ? "Hide what to do by hand" : "Show what to do by hand in the new project, per track");
    return toggle;
}

QWidget* JobRow::failure() {
    auto* message = new FailureMessage(job_->state.message, [job = job_] {
        job->expanded = !job->expanded;
        job->announce();
    });
    // Keeps a long message from pushing the song's name aside; the full text is available in the
    // details.
    message->setMaximumWidth(260);
    message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QWidget* shown = withSymbol(Symbol::crossInCircle, Tone::red, message);
    QBoxLayout* line = row(12, {shown});
    const UsageCenter& usage = service_.usage;
    // A report needs the user's consent, a configured service and a recorded failure. The first
    // two can change while the row is shown, which is why the constructor observes them.
    if (usage.settings().reports && usage.config().api && job_->failure) {
        line->addWidget(new LinkButton("Send Report…", [this] { openReport(); }));
    }
    line->addWidget(new LinkButton("Retry", [this] { queue_.retry(job_); }));
    return holder(line);
}

// Stacks the parts in a fixed order: failure, beta notice, to-do list by track, notes. Each part
// appears only if it has something to say.
QWidget* JobRow::details() {
    QBoxLayout* lines = column(3);
    if (job_->state.is(State::failed)) {
        QLabel* whole = paragraph(job_->state.message, {TextSize::caption, Tone::red});
        whole->setObjectName("Whole failure");
        lines->addWidget(whole);
    }
    if (trell::isBeta(job_->sourceFormat)) {
        lines->addWidget(paragraph(trell::Todo::betaLine, {TextSize::caption, Tone::orange}));
    }
    if (!job_->todo.empty()) {
        lines->addWidget(
            label("To do by hand in the new project", {TextSize::caption, Tone::primary, QFont::DemiBold}));
        const auto groups = todoGroups(*job_);
        for (size_t index = 0; index < std::min(groups.size(), shownGroups); ++index) {
            const auto& [track, rows] = groups[index];
            lines->addSpacing(2);
            // Rows that name no track share the empty key and come under "Whole project".
            lines->addWidget(
                label(track.empty() ? "Whole project" : track, {TextSize::caption, Tone::primary, QFont::Medium}));
            for (const trell::Todo::Row* todo : rows) {
                QBoxLayout* entry =
                    column(0, {withSymbol(Symbol::square, Tone::primary, paragraph(todoLine(*todo), Styles::caption))});
                // An entry without an action takes no empty line under it.
                if (const std::string action = value(*todo, "action"); !action.empty()) {
                    entry->addLayout(inset({20, 0, 0, 0}, row(0, {paragraph(action, Styles::aside)})));
                }
                lines->addLayout(entry);
            }
        }
        if (groups.size() > shownGroups) {
            lines->addWidget(label("… " + std::to_string(groups.size() - shownGroups) + " more tracks", Styles::aside));
        }
    }
    if (!job_->notes.empty()) {
        lines->addSpacing(4);
        // The notes are "Other notes" only when a to-do list stands above them.
        lines->addWidget(
            label(job_->todo.empty() ? "Notes" : "Other notes", {TextSize::caption, Tone::primary, QFont::DemiBold}));
        for (size_t index = 0; index < std::min(job_->notes.size(), shownNotes); ++index) {
            lines->addWidget(paragraph("• " + job_->notes[index], Styles::aside));
        }
        if (job_->notes.size() > shownNotes) {
            lines->addWidget(label("… " + std::to_string(job_->notes.size() - shownNotes) + " more", Styles::aside));
        }
    }
    QWidget* view = holder(inset({38, 0, 0, 0}, lines));
    // Runs after holder(), since findChildren() needs the labels to be in the view's tree already.
    for (QLabel* text : view->findChildren<QLabel*>()) makeSelectable(text);
    return view;
}

void JobRow::openEffects() {
    auto* model = new EffectsModel(job_, queue_, queue_.target());
    (new EffectsSheet(window(), model))->open();
}

void JobRow::openInstruments() {
    // The target is read at the click. The sheet makes itself the parent of the model, so nothing
    // has to be deleted here; its own parent is the window, not this row.
    auto* model = new InstrumentsModel(job_, queue_, queue_.target());
    (new InstrumentsSheet(window(), model))->open();
}

void JobRow::openReport() {
    // The target is fixed when the sheet opens, so the report names that one even if the queue's
    // target changes meanwhile. The callback has its own JobPtr, which keeps the job alive, but
    // holds the configuration by reference, which therefore has to outlive the sheet.
    const DAWFormat target = queue_.target();
    const UsageConfig& app = service_.usage.config();
    (new ReportSheet(window(), service_, "Include track and plug-in names (helps find the cause)",
                     [job = job_, target, &app](bool names) { return Tavrin::report(*job, names, target, app); }))
        ->open();
}

}  // namespace trellan
