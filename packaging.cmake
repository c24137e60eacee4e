# Desktop integration and packages.
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
    install(FILES resources/tessaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tessaro.svg)
endif()

set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VENDOR "Kestrin")
set(CPACK_PACKAGE_CONTACT "Kestrin <tessaro@kestrin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Joins many files into one, in order, with optional path headers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tessaro)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG window icon is drawn by Qt's SVG icon engine, a plugin that no
# shared-library dependency brings in by itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
