/*
 * Builds the two tabs of a settings window and keeps the controls of the first in step with the
 * queue's options. A row writes the user's change to the queue with setOption() and leaves a
 * closure in redraws_ that reads the option back into its control. redraw() runs those closures
 * whenever the observed queue reports a change, so Restore Defaults needs no path of its own to
 * the controls. Rows name their option by a pointer to a member of Options, so a new option needs
 * a new row and no other wiring.
 */
#include "app/ui/SettingsWindow.h"

#include <QComboBox>
#include <QScrollArea>
#include <QShortcut>

#include "app/ui/AppIcon.h"
#include "app/ui/Tavrin.h"
#include "appkit/views/Form.h"
#include "appkit/views/PrivacySettings.h"
#include "devices/stock/LiveCatalogue.h"

namespace trellan {

using namespace tavrin;

// Only an installed Suite with the option off gets the short answer. With the option on, the
// longer text stays even where Suite is installed, so that a switch that is on is still explained.
std::string ConversionSettings::liveSuiteExplanation(bool suiteDetected, bool optionOn) {
    if (suiteDetected && !optionOn) return "Live Suite is installed on this Mac: its devices are used already.";
    return "For a Mac that has Live Suite, when this one does not: the To Do list suggests Suite devices such as Echo "
           "first, and the effect choices no longer mark them \"needs Live Suite\". Without Suite, Live cannot open "
           "those devices.";
}

QWidget* ConversionSettings::toggle(const Toggle& setting, QLabel* explanation, QWidget** control) {
    // The member pointer is copied into the closures: the callers pass `setting` as a temporary,
    // which is gone by the time the switch is used.
    auto* made = new Switch(setting.title, [this, member = setting.member](bool on) { queue_.setOption(member, on); });
    if (control) *control = made;
    // A label passed in takes the place of the toggle's own text, which is then not read. Its
    // caller has to fill it.
    if (!explanation) explanation = paragraph(setting.explanation, Styles::aside);
    redraws_.push_back([this, made, member = setting.member] { made->setChecked(queue_.options().*member); });
    return formRow(setting.title, made, explanation);
}

// Each item carries its bool as data, so the order on screen is free: the first item stands for
// true under "Plug-ins not installed on this Mac" and for false under "Sampler tracks".
QWidget* ConversionSettings::choice(const Choice& setting) {
    auto* control = new Picker;
    axName(control, setting.title);
    control->addItem(qt(setting.first.first), setting.first.second);
    control->addItem(qt(setting.second.first), setting.second.second);
    // Qt emits activated for a choice by the user and not for setCurrentIndex(), so the redraw
    // below does not write the option back to the queue.
    connect(control, &QComboBox::activated, control, [this, control, member = setting.member](int index) {
        queue_.setOption(member, control->itemData(index).toBool());
    });
    redraws_.push_back([this, control, member = setting.member] {
        // Finds the row by its value. The two items must carry different bools: if both were true,
        // an option that is false would give -1 and an empty picker.
        control->setCurrentIndex(control->findData(queue_.options().*member));
    });
    return formRow(setting.title, control, paragraph(setting.explanation, Styles::aside));
}

QWidget* ConversionSettings::filesSection() {
    return formSection(
        "Files",
        {toggle({&Options::writeTodoFile, "Save the to-do list next to the converted song",
                 "A text file \"<song> - To Do.txt\" beside each converted song that has things to redo by hand. The "
                 "list is also shown in the window, as before."}),
         toggle({&Options::notifyWhenDone, "Tell me when a conversion has finished",
                 "The Dock icon bounces and a notification says how it went. No sound. macOS asks once whether Tavrin "
                 "may show notifications."}),
         formNote(paragraph("\"Convert to\", \"Save to\" and the chosen folder are remembered between launches.",
                            Styles::aside))});
}

QWidget* ConversionSettings::samplesSection() {
    QWidget* bySound = nullptr;
    // Made ahead of the section because the closure below copies bySound, which is null until
    // toggle() has filled it in.
    QWidget* chordsBySound =
        toggle({&Options::chordsBySound, "Also chords recognised by sound alone",
                "Also samples whose name does not say chord but whose sound clearly is one. Sound alone takes about "
                "one single note in ten for a chord; the song check still has to agree, and each one is marked in the "
                "to-do."},
               nullptr, &bySound);
    // Greys the switch while sampleChords is off, without touching the chordsBySound option: if it
    // was on, the switch still shows on and is as before once sampleChords returns.
    redraws_.push_back([this, bySound] { bySound->setEnabled(queue_.options().sampleChords); });
    return formSection(
        "Samples",
        {toggle({&Options::sampleChords, "Turn sampled chords into MIDI chords",
                 "A sample whose name marks a chord (maj, moll, chord, ceg …) and whose sound is one also becomes a "
                 "MIDI chord on a track of its own. When the chord's root can be cleanly separated, a sampler plays "
                 "it, so it keeps the sample's sound; otherwise the target's own synth plays it. The sample stays on "
                 "its muted track, and each chord is listed in the to-do."}),
         chordsBySound});
}

QWidget* ConversionSettings::pluginsSection() {
    return formSection("Plug-ins",
                       {choice({&Options::replaceMissing,
                                "Plug-ins not installed on this Mac",
                                "For Logic Pro and Ableton Live. When the same vendor has one newer installed version "
                                "(Captain Chords → Captain Chords Epic), it can be loaded at its default settings "
                                "instead; either way the to-do list names it.",
                                {"Load the vendor's newer version", true},
                                {"Leave out", false}})});
}

QWidget* ConversionSettings::logicSection() {
    return formSection(
        "Logic Pro",
        {choice({&Options::logicExsSampler,
                 "Sampler tracks",
                 "Quick Sampler holds one sample with its settings. Sampler loads an .exs file with every zone, for "
                 "editing in Logic's zone editor.",
                 {"Quick Sampler", false},
                 {"Sampler, with an .exs instrument", true}}),
         toggle({&Options::logicDrumTracks, "Drum machines: one track per pad",
                 "Each pad's notes on a track of its own in a stack, instead of one drum track."})});
}

QWidget* ConversionSettings::liveSection() {
    // Starts empty and gets its words from the closure below, since they depend on the option and
    // on whether Suite is found. Both are asked anew at each redraw.
    QLabel* suite = paragraph("", Styles::aside);
    redraws_.push_back([this, suite] {
        suite->setText(qt(liveSuiteExplanation(trell::StockFX::liveSuite(), queue_.options().liveSuiteDevices)));
    });
    return formSection("Ableton Live",
                       {toggle({&Options::liveDrumTracks, "Drum machines: one track per pad",
                                "Each pad's notes on a track of its own in a group, instead of a Drum Rack."}),
                        toggle({&Options::liveSuiteDevices, "Use Live Suite devices", ""}, suite)});
}

QWidget* ConversionSettings::dawprojectSection() {
    return formSection(
        "DAWproject (Bitwig, Studio One, Cubase)",
        {toggle({&Options::preferVST3, "Prefer VST3",
                 "Write an Audio Unit as the same plug-in's installed VST3, for Bitwig and Cubase (they cannot host "
                 "Audio Units). The AU is kept in the file for converting back."}),
         toggle({&Options::samplerAudio, "Samplers as audio",
                 "Also write sampler tracks as audio clips, one per note, so they play in Bitwig, which cannot host "
                 "the AUSampler. The notes and the sampler stay on a muted MIDI track for converting back."}),
         toggle({&Options::clipLanesOnTrack, "Clip controllers on the track",
                 "Write the controller lanes of MIDI clips (CC, pitch bend, pressure) as track automation at their "
                 "song positions, the form Bitwig plays correctly. The clip lanes are kept in the file for converting "
                 "back."})});
}

ConversionSettings::ConversionSettings(Queue& queue) : queue_(queue), footer_(label("", Styles::aside)) {
    // The braced list is evaluated from left to right, so the sections are made, and their
    // closures added to redraws_, in the order in which they are shown.
    QBoxLayout* sections = column(
        18, {filesSection(), samplesSection(), pluginsSection(), logicSection(), liveSection(), dawprojectSection()});
    QPushButton* restore = button("Restore Defaults", [this] { queue_.restoreDefaultOptions(); });
    // A fixed name by which the label can be found, whichever of its two texts it shows.
    footer_->setObjectName("Options apply");
    sections->addLayout(row(8, {footer_, stretch, restore}));
    // Takes up spare height, so that the rows stay together at the top of a tall window.
    sections->addStretch(1);

    form_ = holder(inset(20, sections));
    QScrollArea* area = scrolling(form_);
    // Room for the first sections, where the screen has it; the tab bar and the frame take the rest.
    area->setMinimumHeight(std::min(520, screenRoom().height() - 60));
    setLayout(column(0, {area}));
    // Stays last: redraw() uses form_, which has no value before it is set above, and the closures
    // that the sections have added.
    observe(queue_, this, [this] { redraw(); });
}

void ConversionSettings::redraw() {
    for (const auto& update : redraws_) update();
    // The form holds the footer row too, so Restore Defaults is greyed along with the options
    // during a run. Qt leaves a child that was disabled by itself disabled when its parent is
    // enabled again, so the switch for chords by sound stays grey after the run if sampleChords is
    // off.
    form_->setEnabled(!queue_.running());
    footer_->setText(queue_.running() ? "Options can be changed when the conversion has finished."
                                      : "Options apply to the next conversion.");
}

SettingsWindow::SettingsWindow(Queue& queue) {
    setWindowTitle("Tavrin Trellan Settings");
    setWindowIcon(appIcon());
    // 560 wide, or the room there is: a screen with 500 to spare gives 500. The width being fixed,
    // the user can change only the height.
    setFixedWidth(std::min(560, screenRoom().width()));
    setDocumentMode(true);
    // The tab widget takes ownership of its pages. This page brings its own scroll area, while the
    // privacy page has to be wrapped in one.
    addTab(new ConversionSettings(queue), symbolIcon(Symbol::circlingArrows, color(Tone::primary)), "Conversion");
    QScrollArea* privacy = scrolling(new PrivacySettings(Tavrin::shared()));
    addTab(privacy, symbolIcon(Symbol::hand, color(Tone::primary)), "Privacy");
    fitToScreen(this, {560, 620});
    // As other windows of settings close.
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        // The shortcuts are children of the window and go with it. close() only hides the window,
        // as it is not set to be deleted on closing, so TrellanApp can show the same one again.
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
}

}  // namespace trellan
