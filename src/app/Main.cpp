// Trellan, the desktop app. The songs to open are its arguments.
#include <cstdio>
#include <string_view>

#include "app/ui/TrellanApp.h"
#include "base/Product.h"

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("%s %s\n", trell::productName, TRELLAN_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    // Qt's own list of the arguments reads a name that is not UTF-8 as another name; the bytes are the path. Qt has
    // taken its own options out of argv.
    const std::vector<trell::Path> songs(argv + 1, argv + argc);
    return trellan::runTrellan(songs);
}
