# Libraries from the system. scripts/packages.txt names their Debian packages.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(PkgConfig REQUIRED)

# What the platform layer wraps. No other layer sees these.
pkg_check_modules(PlatformLibraries REQUIRED IMPORTED_TARGET
    icu-i18n icu-uc libcrypto libdeflate libplist-2.0 nlohmann_json pugixml rubberband sndfile soxr sqlite3)

find_package(Qt6 6.4 REQUIRED COMPONENTS DBus Network Widgets)
