# Libraries from the system. scripts/packages.txt names their Debian packages.

find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(PkgConfig REQUIRED)

# What the platform layer wraps. No other layer sees these.
pkg_check_modules(PlatformLibraries REQUIRED IMPORTED_TARGET
    icu-i18n icu-uc libcrypto libdeflate libplist-2.0 nlohmann_json pugixml rubberband sndfile soxr sqlite3)

# The same libraries, with the archives of some where they are installed. A program with the property
# TRELL_LINKS_ARCHIVES links these: at every start the loader looks up each symbol that a shared library takes from
# another, and ICU's, OpenSSL's and SQLite's cost more than reading a small song. Rubber Band's archive spares the
# loader the C++ runtime as a shared library. libdeflate's archive packs more slowly than its shared library, so it
# stays shared.
set(archived icui18n icuuc icudata crypto sqlite3 pugixml rubberband)
add_library(PlatformArchives INTERFACE)
foreach(name library IN ZIP_LISTS PlatformLibraries_LIBRARIES PlatformLibraries_LINK_LIBRARIES)
    if(name IN_LIST archived)
        find_library(PLATFORM_ARCHIVE_${name} lib${name}.a)
        if(PLATFORM_ARCHIVE_${name})
            set(library ${PLATFORM_ARCHIVE_${name}})
        endif()
    endif()
    target_link_libraries(PlatformArchives INTERFACE ${library})
endforeach()
target_link_libraries(PlatformArchives INTERFACE ${CMAKE_DL_LIBS} Threads::Threads)

find_package(Qt6 6.4 REQUIRED COMPONENTS DBus Network Widgets)
