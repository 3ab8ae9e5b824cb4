// Trellan, the desktop app. The songs to open are its arguments.
#include "app/ui/TrellanApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return trellan::runTrellan(application);
}
