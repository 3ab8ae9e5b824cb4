/*
 * Shows a failure report and sends it on request. showReport makes the report, keeps it in shown_
 * and displays the body built from it; send passes on that same shown_, so what is read and what
 * is sent have one source. The answer arrives in showResult, which leaves only Close, so a sheet
 * gets one attempt.
 */
#include "appkit/views/ReportSheet.h"

#include <QPointer>
#include <QScrollArea>

namespace tavrin {

ReportSheet::ReportSheet(QWidget* parent, TavrinService& service, std::string_view namesLabel, Make make)
    : Sheet(parent, service.app.name, 560),
      usage_(service.usage),
      make_(std::move(make)),
      text_(paragraph("")),
      result_(paragraph("", {TextSize::callout})),
      cancel_(button("Don't Send", [this] { reject(); })),
      send_(asDefault(button("Send", [this] { send(); }))),
      close_(button("Close", [this] { accept(); })) {
    text_->setFont(monospacedFont(TextSize::caption));
    text_->setAlignment(Qt::AlignTop);
    text_->setMargin(8);
    makeSelectable(text_);
    auto* report =
        new Box({4, color(Tone::textBackground), color(Tone::secondary, 0.25)}, inset(1, row(0, {scrolling(text_)})));
    report->setFixedHeight(170);
    result_->hide();
    close_->hide();

    // Starts without names; from then on the checkbox decides.
    showReport(false);
    setContent(inset(20, column(12, {label("Send this report?", Styles::sheetTitle),
                                     paragraph("This is exactly what will be sent, with your install ID. Nothing else.",
                                               Styles::explanation),
                                     report, checkBox(namesLabel, [this](bool names) { showReport(names); }), result_,
                                     row(8, {stretch, cancel_, send_, close_})})));
}

// The report's text, and under it every other field of the request as it goes.
std::string ReportSheet::shownText(const Json::Object& body) {
    // A body whose "text" is missing or not a string starts with an empty line of text.
    std::string text = body.contains("text") ? body.at("text").text().value_or("") : "";
    text += "\nSent with it:\n";
    for (const auto& [key, value] : body) {
        // Strings appear bare and other values as JSON. A body with "text" as "Crash" and "n" as 3
        // gives "Crash", "Sent with it:" and "n: 3", each on its own line.
        if (key != "text") text += key + ": " + (value.text() ? *value.text() : value.serialise()) + "\n";
    }
    return text;
}

void ReportSheet::showReport(bool names) {
    shown_ = make_(names);
    text_->setText(qt(shownText(usage_.reportBody(shown_))));
}

void ReportSheet::send() {
    retitle(send_, "Sending…");
    // Keeps a second click from sending the report twice.
    send_->setEnabled(false);
    usage_.send(shown_, [sheet = QPointer(this)](bool accepted) {
        // The sheet may have been destroyed before the answer comes, and the answer is then
        // dropped.
        if (sheet) sheet->showResult(accepted);
    });
}

void ReportSheet::showResult(bool accepted) {
    result_->setText(accepted ? "Sent. Thank you." : "Couldn't send the report. Nothing was sent; try again later.");
    result_->show();
    cancel_->hide();
    send_->hide();
    // Send was the default button and is now hidden, so Close takes over the Return key.
    asDefault(close_)->show();
    // Comes last, when it is settled which widgets are visible.
    fitHeight();
}

}  // namespace tavrin
