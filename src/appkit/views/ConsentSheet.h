// The one-time question whether statistics and failure reports may be sent. Any way out of it is an answer.
#pragma once

#include "appkit/TavrinService.h"
#include "appkit/views/Widgets.h"

namespace tavrin {

class ConsentSheet : public Sheet {
public:
    ConsentSheet(QWidget* parent, TavrinService& service);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    UsageCenter& usage_;
    Consent choices_;
};

}  // namespace tavrin
