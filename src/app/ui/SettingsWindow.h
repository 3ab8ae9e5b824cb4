// The Settings window: the conversion options, which take effect at once, and the app kit's privacy settings.
#pragma once

#include <QLabel>
#include <QTabWidget>

#include "app/core/Queue.h"

namespace trellan {

class ConversionSettings : public QWidget {
public:
    explicit ConversionSettings(Queue& queue);

    static std::string liveSuiteExplanation(bool suiteDetected, bool optionOn);

private:
    struct Toggle {
        bool Options::*member;
        const char* title;
        const char* explanation;
    };
    struct Choice {
        bool Options::*member;
        const char* title;
        const char* explanation;
        std::pair<const char*, bool> first;
        std::pair<const char*, bool> second;
    };
    // A row whose control follows the option; `explanation` stands in for the toggle's own when it changes.
    QWidget* toggle(const Toggle& setting, QLabel* explanation = nullptr, QWidget** control = nullptr);
    QWidget* choice(const Choice& setting);

    QWidget* filesSection();
    QWidget* samplesSection();
    QWidget* pluginsSection();
    QWidget* logicSection();
    QWidget* liveSection();
    QWidget* dawprojectSection();
    void redraw();

    Queue& queue_;
    std::vector<std::function<void()>> redraws_;
    QWidget* form_;
    QLabel* footer_;
};

class SettingsWindow : public QTabWidget {
public:
    explicit SettingsWindow(Queue& queue);
};

}  // namespace trellan
