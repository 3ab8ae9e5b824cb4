// Shows a failure report exactly as it would be sent, and sends it only when the user says so.
#pragma once

#include "appkit/TavrinService.h"
#include "appkit/views/Widgets.h"

namespace tavrin {

class ReportSheet : public Sheet {
public:
    using Make = std::function<FailureReport(bool names)>;

    ReportSheet(QWidget* parent, TavrinService& service, std::string_view namesLabel, Make make);

    // What the sheet shows of a request's body: all of it.
    static std::string shownText(const Json::Object& body);

private:
    void showReport(bool names);
    void send();
    void showResult(bool accepted);

    UsageCenter& usage_;
    Make make_;
    FailureReport shown_;
    QLabel* text_;
    QLabel* result_;
    QPushButton* cancel_;
    QPushButton* send_;
    QPushButton* close_;
};

}  // namespace tavrin
