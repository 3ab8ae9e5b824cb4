// Using widgets as a user would, by their accessibility identifiers.
#pragma once

#include <QAbstractButton>
#include <functional>

#include "support/Testing.h"

namespace trell {

// Serves events until the condition holds. Throws if it does not within a minute.
void waitUntil(const std::function<bool()>& condition);
// Serves the events that are due.
void settle();

// Runs an operation that takes a completion, and waits for that.
template <class Start>
void await(Start start) {
    bool done = false;
    start([&] { done = true; });
    waitUntil([&] { return done; });
}

// The visible widget with the identifier, or null.
QWidget* shownWidget(const QWidget& root, const std::string& id);
// Throws when the button is not there to be clicked.
void click(const QWidget& root, const std::string& id);
// What the visible labels and buttons say.
std::vector<std::string> shownTexts(const QWidget& root);
// The visible labels, buttons and pickers that are given less room than they need, or that stick out sideways from
// what holds them: what the user would see cut through.
std::vector<std::string> cutWidgets(const QWidget& root);

// Saves a picture into the folder that TRELL_TEST_SCREENSHOTS names, if it names one.
void screenshot(QWidget& widget, const std::string& name);

}  // namespace trell
