// One song of the list: its format, its name, and what became of it, with its sheets.
#pragma once

#include "app/core/Queue.h"
#include "appkit/TavrinService.h"
#include "appkit/views/Widgets.h"

namespace trellan {

class JobRow : public QWidget {
public:
    JobRow(JobPtr job, Queue& queue, tavrin::TavrinService& service);

    const JobPtr& job() const { return job_; }

    static std::pair<std::string, QColor> badge(DAWFormat format);
    static std::string gradeHelp(const std::string& name, const std::optional<GradeSummary>& grade);
    static std::string todoLine(const trell::Todo::Row& row);
    static std::vector<std::pair<std::string, std::vector<const trell::Todo::Row*>>> todoGroups(const Job& job);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();
    QLayout* status();
    QLayout* mapIcons();
    QWidget* details();
    QWidget* doneLabel();
    QWidget* todoButton();
    QWidget* showButton();
    QWidget* failure();
    void openEffects();
    void openInstruments();
    void openReport();

    JobPtr job_;
    Queue& queue_;
    tavrin::TavrinService& service_;
    tavrin::ShortLabel* formats_;
    QWidget* status_;
    QWidget* details_ = nullptr;
    bool nothingShows_ = false;  // nothing on this desktop could show the output
};

}  // namespace trellan
