/*
 * Builds the page of privacy choices from sections that depend on what this copy is set up for:
 * the daily count needs an available ping, and the install ID needs a usage API, else a sentence
 * takes its place. Switches write to a centre and are set again from it by an observer, so the
 * centres hold the choices. The page's own state is erasing_, which marks a deletion under way.
 */
#include "appkit/views/PrivacySettings.h"

#include <fmt/core.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "appkit/views/Form.h"

namespace tavrin {
namespace {

// A switch that shows what a centre holds, and changes it there.
template <class Center, class Read>
QWidget* switchRow(std::string_view text, Center& center, Read read, void (Center::*write)(bool),
                   QLabel* explanation = nullptr) {
    // The control only writes here; what it shows is read back by the observer below. So a change
    // made elsewhere, such as the drawer's checkbox for opening at launch, reaches it too. The
    // centre is held by reference and has to outlive the control.
    auto* control = new Switch(text, [&center, write](bool on) { (center.*write)(on); });
    observe(center, control, [&center, control, read] { control->setChecked(read(center)); });
    return formRow(text, control, explanation);
}

std::string abbreviated(const std::string& id) {
    const QString whole = qt(id);
    // The first and last four characters: "abcd12345678wxyz" becomes "abcd…wxyz". The whole ID
    // stays within reach through the help text and the Copy button.
    return (whole.left(4) + "…" + whole.right(4)).toStdString();
}

}  // namespace

PrivacySettings::PrivacySettings(TavrinService& service) : service_(service) {
    QWidget* last =
        service.usage.config().api
            ? installSection()
            : paragraph("This copy of the app sends no usage statistics or failure reports.", Styles::aside);
    setLayout(
        inset(20, column(16, {choicesSection(), service.ping.available() ? countSection() : nullptr, last, stretch})));
}

QWidget* PrivacySettings::choicesSection() {
    UsageCenter& usage = service_.usage;
    const auto stats = [](const UsageCenter& center) { return center.settings().stats; };
    const auto reports = [](const UsageCenter& center) { return center.settings().reports; };
    const auto opens = [](const NewsCenter& center) { return center.state().openAtLaunch; };
    const bool hasService = usage.config().api.has_value();
    // Without a usage API the two usage switches are not made, and only the one for the news is
    // left.
    return formSection(
        "", {hasService ? switchRow("Send anonymous usage statistics", usage, stats, &UsageCenter::setStats) : nullptr,
             hasService ? switchRow(service_.app.reportsDetail, usage, reports, &UsageCenter::setReports) : nullptr,
             switchRow("Open News at launch for new messages (security updates always open)", service_.news, opens,
                       &NewsCenter::setOpenAtLaunch)});
}

QWidget* PrivacySettings::countSection() {
    QLabel* explanation = paragraph(
        fmt::format("Once when the app is first used, and once on each day it is used, the app tells our server to add "
                    "one to that day's count. It sends only the app version, the system and its version ({}) and chip "
                    "type: no ID, no names, nothing about your songs. The server stores only the totals.",
                    service_.usage.config().system()),
        Styles::aside);
    // isOn is a member function, so mem_fn turns it into something switchRow can call with the
    // centre, like the lambdas in choicesSection.
    return formSection("", {switchRow("Count this copy (anonymous)", service_.ping, std::mem_fn(&PingCenter::isOn),
                                      &PingCenter::setOn, explanation)});
}

QWidget* PrivacySettings::installSection() {
    QLabel* outcome = paragraph("", Styles::caption);
    QLabel* explanation =
        paragraph("\"Delete my data\" asks the service to erase everything stored for this ID, then starts a new one.",
                  Styles::aside);
    QWidget* identity = formRow("Install ID", installControls(), explanation);
    identity->layout()->addWidget(outcome);
    observe(service_.usage, outcome, [this, outcome] {
        outcome->setText(qt(service_.usage.eraseMessage().value_or("")));
        // Hidden while there is no message, so that the empty label takes up no room.
        outcome->setVisible(service_.usage.eraseMessage().has_value());
    });
    QWidget* policy = webLink("Privacy policy", service_.app.privacyPolicy, TextSize::body);
    // webLink's result may be null, and then no note is made around it.
    return formSection("", {identity, policy ? formNote(policy) : nullptr});
}

QLayout* PrivacySettings::installControls() {
    UsageCenter& usage = service_.usage;
    QLabel* id = label("");
    id->setFont(monospacedFont(TextSize::callout));
    // The ID is dereferenced without a test. This relies on redraw, which keeps the button
    // disabled while there is no ID.
    QPushButton* copy =
        button("Copy", [&usage] { QGuiApplication::clipboard()->setText(qt(*usage.settings().install)); });
    setHelp(copy, "Copy the whole ID, to quote it when you write to us");
    QPushButton* renew = button("New ID", [&usage] { usage.newID(); });
    // The handler is empty because the real one needs redraw, which in turn needs this button. It
    // is connected at the end.
    QPushButton* erase = button("Delete my data", [] {});

    // Brings every control here in line with the ID and erasing_. It holds copies of the pointers,
    // so it can be stored in the observer, the click handler and the completion alike.
    const auto redraw = [=, this, &usage] {
        const auto& install = usage.settings().install;
        id->setText(qt(install ? abbreviated(*install) : "none"));
        setHelp(id, install.value_or("No ID: nothing is sent"));
        copy->setEnabled(install.has_value());
        renew->setEnabled(install.has_value());
        // Also disabled while a deletion is under way, so that a second click cannot start
        // another.
        erase->setEnabled(install && !erasing_);
        retitle(erase, erasing_ ? "Deleting…" : "Delete my data");
    };
    observe(usage, this, redraw);
    connect(erase, &QAbstractButton::clicked, this, [this, &usage, redraw] {
        erasing_ = true;
        // Called directly, because erasing_ belongs to the page and setting it does not notify the
        // centre's observers.
        redraw();
        usage.eraseMyData([view = QPointer(this), redraw] {
            // The page may be gone by the time the answer comes. The test has to precede redraw as
            // well, whose plain pointers would then point to deleted widgets.
            if (!view) return;
            view->erasing_ = false;
            redraw();
        });
    });
    return row(8, {id, copy, renew, erase});
}

}  // namespace tavrin
