// The About and Help sheets of the main window.
#pragma once

#include "appkit/views/Widgets.h"

namespace trellan {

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
