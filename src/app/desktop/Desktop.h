// What the desktop does for the app: the notification at the end of a run, and showing files in the file manager.
// Both speak to the desktop's services over D-Bus, and no program is ever started.
#pragma once

#include <string>
#include <vector>

#include "base/Path.h"

class QWidget;

namespace trellan::Desktop {

// Asks for the user's attention when the window is not active, and shows "Conversion finished" with the text.
void notifyFinished(QWidget* window, const std::string& body);

// Selects the files in a file manager window, or else opens the folder of the first.
void reveal(const std::vector<trell::Path>& files);

}  // namespace trellan::Desktop
