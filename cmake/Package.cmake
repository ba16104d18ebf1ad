# Install rules and the Debian package.
#
# Installed layout under the prefix (/usr for the package):
#   bin/redline                              the game
#   lib/redline-ridge/redline-window.so      its window module, found from bin/
#   share/redline-ridge/                     the content (scenes, prefabs), found from bin/
#   share/applications/, share/metainfo/     the desktop entry and AppStream metadata
#   share/icons/hicolor/*/apps/              the icon, 16 to 512 px and scalable
#   share/doc/redline-ridge/                 copyright and changelog
# Every path is relative to the executable's own directory at run time (see
# engine/core/ExecutablePath.h), so a moved tree keeps working.
set(REDLINE_APP_ID "org.redlineridge.RedlineRidge")
set(REDLINE_ICON_SIZES 16 24 32 48 64 128 256 512)

install(TARGETS redline RUNTIME DESTINATION bin)
install(TARGETS redline_window LIBRARY DESTINATION lib/redline-ridge)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/" DESTINATION share/redline-ridge)
install(FILES "${CMAKE_SOURCE_DIR}/data/${REDLINE_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/data/${REDLINE_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
foreach(size ${REDLINE_ICON_SIZES})
  install(FILES "${CMAKE_SOURCE_DIR}/data/icons/${size}x${size}/redline-ridge.png"
    DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/data/icons/scalable/redline-ridge.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${CMAKE_SOURCE_DIR}/data/copyright" DESTINATION share/doc/redline-ridge)
install(FILES "${CMAKE_SOURCE_DIR}/CHANGELOG.md" DESTINATION share/doc/redline-ridge)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME redline-ridge)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Redline Ridge developers")
set(CPACK_PACKAGE_CONTACT "The Redline Ridge developers <developers@redline-ridge.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D motorbike racing game")
set(CPACK_PACKAGE_DESCRIPTION "Redline Ridge is a 3D motorbike racing game for the desktop. You ride a
physically simulated motorbike through short levels in three modes: Racing
against computer riders, Impossible obstacle tracks against the clock with
three lives, and Challenge tracks with one objective and one life. Finishing
pays coins and stars and unlocks the next level; coins buy bikes, rider
outfits and upgrades.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries linked by the executable and its window module are worked out by
# dpkg-shlibdeps; what the game opens at run time is named here: the web
# client (libcurl, loaded by the first request), the OpenGL library SDL loads
# for the window, and the UI font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libgl1, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
