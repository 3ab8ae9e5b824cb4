// Trellan, the desktop app. The songs to open are its arguments.
#include <cstdio>
#include <string_view>

#include "app/ui/TrellanApp.h"

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts("Tavrin Trellan " TRELLAN_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    return trellan::runTrellan(application);
}
