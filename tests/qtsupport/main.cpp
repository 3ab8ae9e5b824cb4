// The tests of the views run without a display, and see nothing of the user's settings or of a real service.

#include <fmt/core.h>

#include <QApplication>

#include "appkit/views/Theme.h"
#include "platform/Environment.h"
#include "support/Testing.h"

int main(int argc, char** argv) {
    using trell::ScopedVariable;
    testing::InitGoogleTest(&argc, argv);
    const trell::Scratch home;
    // A screen of another size, such as "1024x600", for the views that must fit a small one.
    std::string platform = "offscreen";
    if (const auto screen = trell::environmentValue("TRELL_TEST_SCREEN")) {
        const auto by = screen->find('x');
        const trell::Path config =
            home.write("screens.json",
                       fmt::format(R"({{"screens": [{{"name": "small", "x": 0, "y": 0, "width": {}, "height": {}, )"
                                   R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}}]}})",
                                   screen->substr(0, by), screen->substr(by + 1)));
        platform += ":configfile=" + config.string();
    }
    const ScopedVariable isolation[] = {
        {"QT_QPA_PLATFORM", platform},        {"HOME", home.path()},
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
