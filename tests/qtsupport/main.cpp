// The tests of the views run without a display, and see nothing of the user's settings or of a real service.

#include <QApplication>

#include "appkit/views/Theme.h"
#include "platform/Environment.h"
#include "support/Testing.h"

int main(int argc, char** argv) {
    using trell::ScopedVariable;
    testing::InitGoogleTest(&argc, argv);
    const trell::Scratch home;
    const ScopedVariable isolation[] = {
        {"QT_QPA_PLATFORM", "offscreen"},     {"HOME", home.path()},
        {"XDG_CONFIG_HOME", home / "config"}, {"XDG_DATA_HOME", home / "data"},
        {"XDG_RUNTIME_DIR", home.path()},     {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        {"TAVRIN_NEWS_URL", std::nullopt},    {"TAVRIN_API_URL", std::nullopt},
        {"TAVRIN_PING_URL", std::nullopt},
    };
    const QApplication application(argc, argv);
    tavrin::applyTheme(trell::environmentValue("TRELL_TEST_DARK") ? tavrin::Appearance::dark
                                                                  : tavrin::Appearance::light);
    return RUN_ALL_TESTS();
}
