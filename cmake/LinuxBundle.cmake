# The installed program on the Linux desktop: the executable, its application-menu entry (which also
# makes it the system's handler of mlg:// links), its icons in the hicolor theme, its AppStream
# description and the Debian documentation files; and the Debian package CPack makes of them.
# `cmake --install <build> --prefix /usr` (DESTDIR honoured) installs; scripts/package builds the package.
include(GNUInstallDirs)

set(MLG_APP_ID "com.marrowlight.desktop")
set(MLG_RELEASE_DATE "2026-12-16" CACHE STRING "Date of this version's release (year-month-day)")
set(MLG_PACKAGE_MAINTAINER "Marrowlight developers <support@${MLG_SITE_HOST}>" CACHE STRING
    "Maintainer named in the Debian package")
# The store listing's screenshot: the picture kept in docs/screenshots/ (scripts/screenshot-companions
# takes it), published on the product site under /screenshots/ with the same name and size.
set(MLG_SCREENSHOT ${CMAKE_SOURCE_DIR}/docs/screenshots/overlay-playing.png)
get_filename_component(MLG_SCREENSHOT_FILE ${MLG_SCREENSHOT} NAME)
set(MLG_SCREENSHOT_WIDTH 1440)
set(MLG_SCREENSHOT_HEIGHT 900)

set(mlg_linux ${CMAKE_SOURCE_DIR}/packaging/linux)
set(mlg_bundle_out ${CMAKE_BINARY_DIR}/bundle)
configure_file(${mlg_linux}/${MLG_APP_ID}.metainfo.xml.in ${mlg_bundle_out}/${MLG_APP_ID}.metainfo.xml @ONLY)

install(TARGETS marrowlight RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${mlg_linux}/${MLG_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${mlg_bundle_out}/${MLG_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${MLG_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${MLG_APP_ID}.svg)

# Debian wants the copyright file, a compressed changelog and manual page (no time stamp inside).
foreach(doc changelog marrowlight.1)
  add_custom_command(
    OUTPUT ${mlg_bundle_out}/${doc}.gz
    COMMAND gzip -9 -n -c ${mlg_linux}/${doc} > ${mlg_bundle_out}/${doc}.gz
    DEPENDS ${mlg_linux}/${doc}
    VERBATIM)
  list(APPEND mlg_bundle_docs ${mlg_bundle_out}/${doc}.gz)
endforeach()
add_custom_target(mlg_bundle_docs ALL DEPENDS ${mlg_bundle_docs})
install(FILES ${mlg_linux}/copyright ${mlg_bundle_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${mlg_bundle_out}/marrowlight.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marrowlight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Marrowlight")
# Debian's synopsis may not begin with the package's name, so it is the description without it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MTG Arena meta companion")
set(CPACK_PACKAGE_DESCRIPTION
    "Marrowlight runs beside MTG Arena. It shows the current metagame of
Standard and Pioneer, follows the game's log file to rebuild every match
you play, keeps a local match history with per-deck statistics and
exports, and floats an in-match deck tracker, a match-end alert and a
small badge over the game.")
set(CPACK_PACKAGE_CONTACT "${MLG_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MLG_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${MLG_SITE_HOST}/")
# Dependencies are what the executable links, as dpkg-shlibdeps reads them; nothing is listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The pages draw Japanese and Korean with the desktop's fonts; without a CJK font every character of
# those languages is a box. Recommended, not required: the other six languages need none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
