/*
 * Builds two text sheets, About and Help. Each constructor stacks its paragraphs in one column and
 * hands that to frame(), which makes it scroll and puts a Close button under it. The Help texts
 * come from a constant table whose shortcut placeholder is filled in when the sheet is built, from
 * the same key sequence that settingsShortcut() gives to callers, so the text and the key cannot
 * drift apart.
 */
#include "app/ui/InfoSheets.h"

#include <QCoreApplication>
#include <QScrollArea>

#include "app/ui/AppIcon.h"
#include "base/Text.h"

namespace trellan {

using namespace tavrin;

namespace {

// A scrolling body, and Close under it.
void frame(Sheet* sheet, QBoxLayout* content, std::string_view closeID, int height) {
    // The handler holds the bare sheet pointer; that works because the button becomes part of this
    // same sheet's content and goes with it. Closing is an accept(), as there is nothing to save
    // or cancel.
    QPushButton* close = asDefault(button(
        "Close", [sheet] { sheet->accept(); }, closeID));
    // Only the content goes into the scroll area. The divider and the Close row are its siblings,
    // so they stay in view however long the text is.
    QScrollArea* body = scrolling(holder(inset(24, content)));
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QBoxLayout* whole = column(0, {body, divider(), inset(14, row(0, {stretch, close}))});
    // Item 0 is the scrolling body: it takes all spare height, while the divider and the Close row
    // keep their own.
    whole->setStretch(0, 1);
    sheet->setContent(whole, height);
}

// A heading with one paragraph per line under it. The block is wrapped in a widget, so that a
// caller can list it among the pieces of a column.
QWidget* section(std::string_view heading, std::initializer_list<std::string_view> lines) {
    QBoxLayout* block = column(6, {label(heading, Styles::headline)});
    for (const std::string_view line : lines) block->addWidget(paragraph(line, Styles::explanation));
    return holder(block);
}

// As the README and the LICENSE file have it: Rubber Band, which the programs link, is under the GPL.
constexpr std::string_view licence =
    "© 2026 Tavrin. Free software under the GNU General Public License, version 3 or later, with no warranty.";

// Adjacent literals are joined with nothing between them, so each piece except the last has to end
// in its own space. The same holds for the longer texts below.
constexpr std::string_view description =
    "Moves songs between Logic Pro, Ableton Live, Reason, DAWproject (Bitwig Studio, Studio One, Cubase) and MIDI "
    "files, and reads Elektron Digitone II / Digitakt II projects and, in Beta, tracker songs (Renoise, ProTracker, "
    "OctaMED, FastTracker 2, Impulse Tracker, Scream Tracker 3, Polyend Tracker projects). Your original files are "
    "only read; every conversion is a new file.";

// Both views point into string literals, which live as long as the program, so the table can be
// constant and owns no memory.
struct HelpSection {
    std::string_view title;
    std::string_view text;
};

// The order here is the order on the sheet. A bulleted answer is still one text, with line breaks
// inside it. {shortcut} is the one placeholder that the HelpSheet constructor replaces; another in
// braces would be shown as it stands.
constexpr HelpSection helpSections[] = {
    {"Which files can I convert?",
     "Logic Pro (.logicx), Ableton Live (.als), DAWproject (.dawproject, for Bitwig Studio, Studio One and Cubase), "
     "Reason (.reason, Reason 12 and later) and MIDI files (.mid), in any direction. Elektron Digitone II / Digitakt "
     "II projects can be read, not written. Tracker songs can be read too, in Beta: Renoise (.xrns), ProTracker "
     "(.mod), OctaMED (MMD0 to MMD3, with or without a file extension), FastTracker 2 (.xm), Impulse Tracker (.it) "
     "and Scream Tracker 3 (.s3m), and Polyend Tracker / Tracker+ / Tracker Mini projects (the project folder, or its "
     "project.mt); modules are recognised by their content."},
    {"Does it change my original song?",
     "No. Originals are only read. The converted song is always a new file, next to the original or in the folder "
     "you choose."},
    {"What carries over?",
     "Tracks, MIDI notes, audio clips and their trims, tempo and meter, markers, volume, pan, mute and solo, groups, "
     "returns and sends, and their automation. Audio Unit plug-ins keep their settings. Built-in effects become the "
     "target app's closest built-in effect, with their settings in real units (ms, dB, Hz)."},
    {"What does not carry over, and why?",
     "• The sound of an app's own instruments (Alchemy, Wavetable, Reason's synths…): each app's instruments exist "
     "only in that app. You get the target's own synth or an Audio Unit you choose, and the original goes on the "
     "to-do list.\n"
     "• VST and CLAP plug-ins into Logic Pro: Logic only hosts Audio Units, so they go on the to-do list.\n"
     "• Audio Units into Bitwig Studio: Bitwig hosts no AUs. The same plug-in's VST3 is used when installed, but "
     "without the AU's settings.\n"
     "• Clip launcher clips and scenes: Ableton Live and DAWproject keep them. Reason and MIDI files have no clip "
     "launcher, and Logic Pro's Live Loops are not read or written, so for those the arrangement is used.\n"
     "• Reason's own instruments, and the Reason effects and Rack Extensions it cannot map: only their names carry "
     "over.\n"
     "• A few settings a target device cannot hold (a second delay time, a filter mode): they are listed as notes."},
    {"Where are the options?",
     "Click Options… at the bottom of the window, or choose Tavrin Trellan > Settings… ({shortcut}). Under "
     "Conversion you can save the to-do list as a file next to the converted song, be told when a conversion has "
     "finished, turn sampled chords into MIDI chords (also those recognised by sound alone), load a vendor's newer "
     "plug-in or leave a missing one out, choose Logic's Quick Sampler or Sampler, put each drum pad on a track of "
     "its own in Logic Pro or Ableton Live, use Live Suite devices, and set how DAWproject files are written for "
     "Bitwig, Studio One and Cubase. The options, and \"Convert to\" and \"Save to\", are remembered; the bottom of "
     "the window names the options you changed."},
    {"What do the green, orange and red icons mean?",
     "The effects (sliders) and instruments (keys) icons show how well a song carries over to the app you convert "
     "to. Green: everything 1:1. Orange: some are converted, but not 1:1; the number says how many. Red: most have "
     "no good match. Click an icon to see each one, in the same colours, and to choose something else."},
    {"Why are some values slightly different?",
     "Effects differ between apps: ranges, steps and curves. A value the target cannot hold is set to the nearest it "
     "can, and the effects window shows each changed value in orange."},
    {"What is \"Done, 3 to do\"?",
     "What to redo by hand in the new song, per track: an instrument that was swapped, an effect left out, a setting "
     "that did not carry over. Click it to open the list."},
    {"Why is an effect missing in Ableton Live?",
     "Some Live devices, such as Echo and Hybrid Reverb, are only in Live Suite. Without Live Suite on this Mac the "
     "converter writes a device Live Standard has (an Echo becomes Delay) and puts it on the To Do list. You can "
     "still choose a Suite device yourself: the effect choices mark it \"needs Live Suite\"."},
};

}  // namespace

// On macOS, Qt maps Qt::CTRL to the Command key, so this one sequence follows the custom of each
// platform.
QKeySequence settingsShortcut() { return QKeySequence(Qt::CTRL | Qt::Key_Comma); }

// NativeText gives the platform's own notation, with the Command symbol on macOS; PortableText
// would read "Ctrl+," everywhere.
std::string settingsShortcutText() { return settingsShortcut().toString(QKeySequence::NativeText).toStdString(); }

// Each empty part has its own fallback: "1.0" with no build gives "Version 1.0", no version and no
// build give "Version dev", and no version with build "57" gives "Version dev (57)".
std::string AboutSheet::version(const std::string& shortVersion, const std::string& build) {
    return "Version " + (shortVersion.empty() ? std::string("dev") : shortVersion) +
           (build.empty() ? "" : " (" + build + ")");
}

AboutSheet::AboutSheet(QWidget* parent) : Sheet(parent, "About Tavrin Trellan", 520) {
    auto* icon = new QLabel;
    // The picture has twice the side of the label, 128 for 64, so it stays sharp on a high-density
    // screen. Without scaled contents the label would show it at its own size and cut it off.
    icon->setPixmap(appIconPixmap(128));
    icon->setScaledContents(true);
    icon->setFixedSize(64, 64);
    // The build is passed as empty, so the header has no parentheses after the version. An
    // application version that is empty shows as "dev".
    const std::string shown = version(QCoreApplication::applicationVersion().toStdString(), "");
    // The stretch at the end takes the spare width, which keeps the icon and the text together at
    // the left.
    QBoxLayout* header =
        row(14, {icon,
                 column(3, {label("Tavrin Trellan", Styles::largeTitle), label(shown, Styles::explanation),
                            paragraph(licence, {TextSize::callout})}),
                 stretch});
    // Blocks stand 16 apart, against 6 between the lines inside a section, so each heading reads
    // as belonging to its own lines. The stretch at the end collects any spare height below the
    // last section instead of spreading it between them.
    QBoxLayout* content = column(
        16, {header, paragraph(description),
             section("Made with",
                     {"Qt 6 for the windows, network and desktop services (LGPL 3).",
                      "The open DAWproject format, © 2020 Bitwig, under the MIT licence.",
                      "The Polyend Tracker project layout, from public descriptions of its files, under their "
                      "authors' terms.",
                      "The effect-mapping data: which built-in device of one app stands for which in another, and "
                      "how closely.",
                      "The effects' value laws (ranges, steps and curves), measured in the apps themselves.",
                      "pugixml (MIT), nlohmann-json (MIT) and libplist (LGPL 2.1) for XML, JSON and property lists.",
                      "libdeflate (MIT) for compression, and OpenSSL (Apache 2.0) for hashes and signatures.",
                      "libsndfile (LGPL 2.1), the SoX Resampler (LGPL 2.1) and Rubber Band (GPL 2 or later) for "
                      "audio.",
                      "ICU (Unicode licence) for text, fmt (MIT) for numbers, and SQLite (public domain) for plug-in "
                      "databases.",
                      "Built with GCC, CMake and Ninja, and tested with GoogleTest (BSD 3-clause)."}),
             section("Trademarks",
                     {"Logic Pro and Audio Units are trademarks of Apple Inc. Ableton and Live are trademarks of "
                      "Ableton AG. Reason and Rack Extension are trademarks of Reason Studios AB. Bitwig Studio is a "
                      "trademark of Bitwig GmbH. Studio One is a trademark of PreSonus Audio Electronics. Cubase and "
                      "VST are trademarks of Steinberg Media Technologies GmbH. Elektron, Digitone and Digitakt are "
                      "trademarks of Elektron Music Machines MAV AB. Polyend is a trademark of Polyend Sp. z o.o.",
                      "Tavrin Trellan is not affiliated with or endorsed by any of these companies."}),
             stretch});
    frame(this, content, "Close About", 540);
}

HelpSheet::HelpSheet(QWidget* parent) : Sheet(parent, "Tavrin Trellan Help", 560) {
    // The steps get a column of their own, so that they stand 6 apart while the blocks around them
    // stand 16 apart.
    QBoxLayout* steps = column(6);
    for (const std::string_view step : {"1. Drop songs, or a folder of songs, on the window.",
                                        "2. Choose the app in Convert to. The effects and instruments icons show how "
                                        "well each song carries over; click them to choose.",
                                        "3. Click Convert. Each song shows Done, or what is left to do by hand."}) {
        steps->addWidget(paragraph(step, {TextSize::callout}));
    }
    QBoxLayout* content = column(16, {label("Help", Styles::largeTitle), steps, divider()});
    for (const HelpSection& help : helpSections) {
        // The table is constant, so the replacement works on a copy of the text. Sections without
        // the placeholder come through unchanged.
        const std::string text = trell::replaceAll(std::string(help.text), "{shortcut}", settingsShortcutText());
        // A title stands 4 above its answer and 16 below the previous section, which ties it to
        // the right text.
        content->addLayout(column(4, {paragraph(help.title, Styles::headline), paragraph(text, Styles::explanation)}));
    }
    content->addStretch(1);
    frame(this, content, "Close Help", 600);
    // findChildren() sees only labels that are already in the sheet's widget tree, so this has to
    // follow frame(), which puts the content there. Labels added to the sheet after this line
    // would not become selectable.
    for (QLabel* text : findChildren<QLabel*>()) makeSelectable(text);
}

}  // namespace trellan
