# Desktop integration and packages.
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
    install(FILES resources/tessaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tessaro.svg)
endif()

if(WIN32)
    # The deploy folder: the program and exactly what it loads. Qt's
    # libraries, the platform, style and SVG icon engine plugins (the last
    # draws the window icon), Qt's own Spanish catalogue where start-up looks
    # for it (qt.conf makes the folder itself Qt's prefix), and the MinGW
    # runtime.
    install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        $<TARGET_FILE:Qt6::Svg> DESTINATION .)
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
    # Qt 6.7 merged the Windows styles into one plugin (windowsvista and
    # windows11); before, windowsvista had its own.
    if(TARGET Qt6::QModernWindowsStylePlugin)
        set(style_plugin Qt6::QModernWindowsStylePlugin)
    elseif(TARGET Qt6::QWindowsVistaStylePlugin)
        set(style_plugin Qt6::QWindowsVistaStylePlugin)
    else()
        message(FATAL_ERROR "Qt ${Qt6_VERSION} has no Windows style plugin")
    endif()
    install(FILES $<TARGET_FILE:${style_plugin}> DESTINATION plugins/styles)
    install(FILES $<TARGET_FILE:Qt6::QSvgIconPlugin> DESTINATION plugins/iconengines)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\n")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)

    # Qt's catalogues come with the Qt installation, or, for a cross-built
    # Qt without them, from the host Qt whose tools the build runs, when it
    # is the same version: a catalogue of another version misses texts.
    set(catalogue_dirs ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS})
    if(CMAKE_CROSSCOMPILING AND QT_HOST_PATH AND Qt6HostInfo_VERSION VERSION_EQUAL Qt6_VERSION)
        list(APPEND catalogue_dirs ${QT_HOST_PATH}/${QT6_HOST_INFO_TRANSLATIONSDIR})
    endif()
    find_file(TESSARO_QTBASE_ES qtbase_es.qm PATHS ${catalogue_dirs}
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(TESSARO_QTBASE_ES)
        install(FILES ${TESSARO_QTBASE_ES} DESTINATION translations)
    else()
        message(WARNING "qtbase_es.qm not found: the package will lack Qt's Spanish texts")
    endif()

    if(MINGW)
        foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
            get_filename_component(dll_path "${dll_path}" REALPATH)
            install(FILES ${dll_path} DESTINATION .)
        endforeach()
    endif()

    set(CPACK_GENERATOR NSIS ZIP)
    set(CPACK_PACKAGE_FILE_NAME tessaro-${PROJECT_VERSION}-win64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_PACKAGE_NAME Tessaro)
    set(CPACK_NSIS_DISPLAY_NAME Tessaro)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icons/tessaro.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icons/tessaro.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME tessaro.exe)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # A 64-bit installer for a 64-bit program: it needs no 32-bit Windows
    # subsystem, and it sees the 64-bit registry and Program Files.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    # The Start-menu shortcut, with the program's own (bottle) icon.
    set(CPACK_PACKAGE_EXECUTABLES tessaro Tessaro)
    set(CPACK_ZIP_COMPONENT_INSTALL OFF)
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
if(NOT WIN32)
    # The SVG window icon is drawn by Qt's SVG icon engine, a plugin that no
    # shared-library dependency brings in by itself, and the package that
    # holds it differs between distributions: ask dpkg which one holds the
    # plugin this build found.
    set(svg_plugin_package "")
    find_program(TESSARO_DPKG dpkg)
    if(TESSARO_DPKG AND TARGET Qt6::QSvgIconPlugin)
        get_target_property(svg_plugin Qt6::QSvgIconPlugin LOCATION)
        # dpkg knows the path its package installed, which with a merged
        # /usr may be the resolved one.
        get_filename_component(svg_plugin_real "${svg_plugin}" REALPATH)
        foreach(file IN ITEMS "${svg_plugin}" "${svg_plugin_real}")
            execute_process(COMMAND ${TESSARO_DPKG} -S "${file}"
                OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
            # "libqt6svg6:amd64: /usr/lib/...": the first package named.
            if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)")
                set(svg_plugin_package ${CMAKE_MATCH_1})
                break()
            endif()
        endforeach()
    endif()
    if(svg_plugin_package)
        message(STATUS "SVG icon engine from the package ${svg_plugin_package}")
    else()
        set(svg_plugin_package libqt6svg6)
        message(STATUS "dpkg cannot tell which package holds the SVG icon engine plugin; "
            "the Debian package depends on ${svg_plugin_package}, which holds it on Debian 12")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS ${svg_plugin_package})
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
