// The About and Help sheets of the main window.
#pragma once

#include <QKeySequence>

#include "appkit/views/Widgets.h"

namespace trellan {

// The key that opens Settings, and how this platform writes it in a text: "Ctrl+,".
QKeySequence settingsShortcut();
std::string settingsShortcutText();

class AboutSheet : public tavrin::Sheet {
public:
    explicit AboutSheet(QWidget* parent);

    // "Version 1.0 (57)"
    static std::string version(const std::string& shortVersion, const std::string& build);
};

class HelpSheet : public tavrin::Sheet {
public:
    explicit HelpSheet(QWidget* parent);
};

}  // namespace trellan
