// What the desktop does for the app: the notification at the end of a run, and showing files in the file manager.
// Both speak to the desktop's services over D-Bus. Where no file manager answers there, the folder is opened the way
// links are, by the desktop's default application for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Path.h"

class QUrl;
class QWidget;

namespace trellan::Desktop {

// The file's address, made from its bytes: a name that is not UTF-8 is escaped byte by byte rather than lost.
QUrl fileUrl(const trell::Path& file);

// Asks for the user's attention when the window is not active, and shows "Conversion finished" with the text.
void notifyFinished(QWidget* window, const std::string& body);

// Selects the files in a file manager window, or else opens the folder of the first. `failed` runs, on the main
// thread, when nothing could open it.
void reveal(
    const std::vector<trell::Path>& files, std::function<void()> failed = [] {});

}  // namespace trellan::Desktop
