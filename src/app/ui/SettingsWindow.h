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
