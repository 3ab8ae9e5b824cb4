// Every choice about data that leaves the machine. A change takes effect at once.
#pragma once

#include "appkit/TavrinService.h"
#include "appkit/views/Widgets.h"

namespace tavrin {

class PrivacySettings : public QWidget {
public:
    explicit PrivacySettings(TavrinService& service);

private:
    QWidget* choicesSection();
    QWidget* countSection();
    QWidget* installSection();
    QLayout* installControls();

    TavrinService& service_;
    bool erasing_ = false;
};

}  // namespace tavrin
