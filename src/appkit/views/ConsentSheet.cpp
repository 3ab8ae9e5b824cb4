/*
 * Shows the two choices and passes the answer to the usage centre. Ticking a box changes only
 * `choices_`; the save button hands them over. Closing the sheet in another way ends in
 * `hideEvent`, which records a refusal of both while no answer exists.
 */
#include "appkit/views/ConsentSheet.h"

#include <QHideEvent>

namespace tavrin {
namespace {

// The check box keeps a reference to `ticked`, which must live as long as the box does. Here both
// flags are members of the sheet.
QLayout* choice(std::string_view text, std::string_view detail, bool& ticked) {
    constexpr int boxWidth = 20;
    return column(2, {checkBox(text, [&ticked](bool on) { ticked = on; }),
                      inset({boxWidth, 0, 0, 0}, row(0, {paragraph(detail, Styles::aside)}))});
}

}  // namespace

ConsentSheet::ConsentSheet(QWidget* parent, TavrinService& service)
    : Sheet(parent, service.app.name, 460), usage_(service.usage) {
    const TavrinApp& app = service.app;
    QPushButton* notNow = button("Not now", [this] { reject(); });
    QPushButton* save = button("Save choices", [this] {
        // Must come before `accept`, which hides the sheet: `hideEvent` would otherwise find the
        // question open and record a refusal first.
        usage_.answer(choices_);
        accept();
    });
    setContent(inset(
        22, column(14, {label("Help improve " + app.name + "?", Styles::sheetTitle),
                        paragraph(app.name +
                                  " is free. With your permission it tells its maker how it is used and what "
                                  "goes wrong, so problems get fixed. Your files and their contents are never sent."),
                        choice("Send anonymous usage statistics", app.statsDetail, choices_.stats),
                        choice(app.reportsDetail, "You see each report and choose to send it.", choices_.reports),
                        row(4, {label("You can change this any time in Settings › Privacy.", Styles::aside),
                                webLink("Privacy policy", app.privacyPolicy), stretch}),
                        row(8, {stretch, notNow, asDefault(save)})})));
}

void ConsentSheet::hideEvent(QHideEvent* event) {
    // The window system also hides the sheet while its window is minimised.
    if (!event->spontaneous() && usage_.needsConsent()) usage_.answer({});
    Sheet::hideEvent(event);
}

}  // namespace tavrin
