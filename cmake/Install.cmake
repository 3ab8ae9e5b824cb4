# What `cmake --install` adds to the programs (each installed where its target is made) and to the kit's resources
# (see tools/): the desktop app's entry and icon, once the app is part of the build.

if(TARGET Trellan)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/trellan.desktop DESTINATION share/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/trellan.svg DESTINATION share/icons/hicolor/scalable/apps)
endif()

# The licence goes with the programs: they link Rubber Band, which is under the GPL.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/trellan)
