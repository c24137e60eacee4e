# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Desktop integration and packages.
include(GNUInstallDirs)

# What the release is called and when it was made: the version comes from
# project(), and the man page, the Debian changelog, the AppStream release
# and the installer all take both from here.
set(TESSARO_RELEASE_DATE 2026-12-16)
string(SUBSTRING ${TESSARO_RELEASE_DATE} 0 4 TESSARO_COPYRIGHT_YEAR)
set(TESSARO_APPSTREAM_ID invalid.kestrin.tessaro)
# A URL that names the release, so the picture a software centre shows is
# the one that went with it.
set(TESSARO_SCREENSHOT_URL
    "${PROJECT_HOMEPAGE_URL}/raw/v${PROJECT_VERSION}/docs/screenshot.png")
set(CPACK_PACKAGE_CONTACT "Kestrin <tessaro@kestrin.invalid>")

# The Debian release the package is made on, and so for: its libraries'
# versions differ between releases, so its version says which it is
# (1.0.0-1~deb12), as backports do, and packages for two releases can sit
# side by side. Taken from the build system's os-release (testing has no
# VERSION_ID, only its code name).
set(TESSARO_DEBIAN_RELEASE "" CACHE STRING
    "Debian release number the .deb is for (12 for bookworm); empty: this system's")
set(debian_release "${TESSARO_DEBIAN_RELEASE}")
if(NOT debian_release AND EXISTS /etc/os-release)
    file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID|VERSION_CODENAME)=")
    set(os_id "")
    set(os_version "")
    set(os_codename "")
    foreach(line IN LISTS os_release)
        if(line MATCHES "^ID=\"?([^\"]*)\"?$")
            set(os_id ${CMAKE_MATCH_1})
        elseif(line MATCHES "^VERSION_ID=\"?([0-9]+)")
            set(os_version ${CMAKE_MATCH_1})
        elseif(line MATCHES "^VERSION_CODENAME=\"?([a-z]+)")
            set(os_codename ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(debian_codenames buster bullseye bookworm trixie forky duke)
    list(FIND debian_codenames "${os_codename}" codename_index)
    if(os_id STREQUAL "debian" AND os_version)
        set(debian_release ${os_version})
    elseif(os_id STREQUAL "debian" AND codename_index GREATER_EQUAL 0)
        math(EXPR debian_release "${codename_index} + 10")
    endif()
endif()
if(debian_release)
    set(TESSARO_DEBIAN_REVISION "1~deb${debian_release}")
else()
    set(TESSARO_DEBIAN_REVISION "1")
endif()
set(TESSARO_DEBIAN_VERSION "${PROJECT_VERSION}-${TESSARO_DEBIAN_REVISION}")

# The packages' file times: the commit's time, so that one commit makes the
# same bytes on every packing. Read again when packing (a commit made since
# configuring counts); where there is no git checkout, as in a copy of the
# sources, this configure-time value, by default the release date.
execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT commit_time MATCHES "^[0-9]+$")
    execute_process(COMMAND date -u -d "${TESSARO_RELEASE_DATE} 12:00" +%s
        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(TESSARO_SOURCE_DATE_EPOCH "${commit_time}" CACHE STRING
    "File times in the packages when neither SOURCE_DATE_EPOCH nor git tells")
set(CPACK_TESSARO_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
if(TESSARO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(CPACK_TESSARO_SOURCE_DATE_EPOCH "${TESSARO_SOURCE_DATE_EPOCH}")
else()
    set(CPACK_TESSARO_SOURCE_DATE_EPOCH "${commit_time}")
endif()
configure_file(packaging/cpack-project.cmake.in cpack-project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/cpack-project.cmake")

if(UNIX AND NOT APPLE)
    install(FILES resources/tessaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tessaro.svg)

    configure_file(packaging/tessaro.metainfo.xml.in
        ${TESSARO_APPSTREAM_ID}.metainfo.xml @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TESSARO_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # The man page, and the Debian changelog and copyright file, compressed
    # as Debian wants them: gzip -9 without a name or time stamp inside, so
    # the same source makes the same package.
    # dpkg-parsechangelog and date(1) would do the RFC 2822 date; CMake's
    # own string(TIMESTAMP) only formats the current time.
    execute_process(COMMAND date -u -R -d "${TESSARO_RELEASE_DATE} 12:00"
        OUTPUT_VARIABLE TESSARO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
    # Where the documents go, which the man page points to: under the
    # install prefix, so a /usr/local install names its own copies.
    set(TESSARO_DOC_DIR_RELATIVE ${CMAKE_INSTALL_DATADIR}/doc/tessaro)
    # The man page's own copy keeps the folder's place-holder, filled in
    # when it is installed, where the prefix is known (cmake --install
    # --prefix, or the package's /usr).
    set(TESSARO_DOC_DIR @TESSARO_DOC_DIR@)
    configure_file(packaging/tessaro.1.in tessaro.1 @ONLY)
    configure_file(packaging/debian/changelog.in debian/changelog @ONLY)
    configure_file(packaging/debian/copyright.in debian/copyright @ONLY)
    find_program(TESSARO_GZIP gzip REQUIRED)
    # The package's version has a Debian revision, so its changelog is
    # the Debian one by name.
    add_custom_command(OUTPUT debian/changelog.Debian.gz
        COMMAND ${TESSARO_GZIP} -9 -n -c debian/changelog > debian/changelog.Debian.gz
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        VERBATIM)
    add_custom_target(tessaro_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
    install(CODE "
        set(TESSARO_MAN_SOURCE [[${CMAKE_CURRENT_BINARY_DIR}/tessaro.1]])
        set(TESSARO_MAN_WORK [[${CMAKE_CURRENT_BINARY_DIR}/man]])
        set(TESSARO_GZIP [[${TESSARO_GZIP}]])
        set(TESSARO_DOC_DIR_RELATIVE [[${TESSARO_DOC_DIR_RELATIVE}]])
        set(TESSARO_MAN_DIR_RELATIVE [[${CMAKE_INSTALL_MANDIR}/man1]])
        include([[${PROJECT_SOURCE_DIR}/cmake/install-manpage.cmake]])")
    # A Debian source package's own tools install its changelog and
    # copyright file instead.
    option(TESSARO_INSTALL_PACKAGE_DOCS "Install the Debian changelog and copyright file" ON)
    if(TESSARO_INSTALL_PACKAGE_DOCS)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
            ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
            DESTINATION ${TESSARO_DOC_DIR_RELATIVE})
    endif()
    install(FILES docs/output-format.md DESTINATION ${TESSARO_DOC_DIR_RELATIVE})
endif()

if(WIN32)
    # The deploy folder: the program and exactly what it loads. Qt's
    # libraries, the platform, style and SVG icon engine plugins (the last
    # draws the window icon), Qt's own Spanish catalogue where start-up looks
    # for it (qt.conf makes the folder itself Qt's prefix), and the MinGW
    # runtime. Each file is counted to the component it comes from, whose
    # notice THIRD-PARTY-NOTICES.txt gives: a file installed without a
    # component has no notice, which the Windows test catches.
    set(notice_tessaro tessaro.exe qt.conf)
    set(notice_qtbase "")
    set(notice_qtsvg "")
    set(notice_qttranslations "")
    set(notice_gcc "")
    set(notice_winpthreads "")
    # Installs an imported target's file into DESTINATION and counts it to
    # COMPONENT.
    function(tessaro_deploy_target target destination component)
        get_target_property(file ${target} LOCATION)
        get_filename_component(name "${file}" NAME)
        install(FILES $<TARGET_FILE:${target}> DESTINATION ${destination})
        if(destination STREQUAL ".")
            set(path ${name})
        else()
            set(path ${destination}/${name})
        endif()
        set(notice_${component} ${notice_${component}} ${path} PARENT_SCOPE)
    endfunction()

    foreach(module Core Gui Widgets)
        tessaro_deploy_target(Qt6::${module} . qtbase)
    endforeach()
    tessaro_deploy_target(Qt6::Svg . qtsvg)
    tessaro_deploy_target(Qt6::QWindowsIntegrationPlugin plugins/platforms qtbase)
    # Qt 6.7 merged the Windows styles into one plugin (windowsvista and
    # windows11); before, windowsvista had its own.
    if(TARGET Qt6::QModernWindowsStylePlugin)
        set(style_plugin Qt6::QModernWindowsStylePlugin)
    elseif(TARGET Qt6::QWindowsVistaStylePlugin)
        set(style_plugin Qt6::QWindowsVistaStylePlugin)
    else()
        message(FATAL_ERROR "Qt ${Qt6_VERSION} has no Windows style plugin")
    endif()
    tessaro_deploy_target(${style_plugin} plugins/styles qtbase)
    tessaro_deploy_target(Qt6::QSvgIconPlugin plugins/iconengines qtsvg)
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
        list(APPEND notice_qttranslations translations/qtbase_es.qm)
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
        list(APPEND notice_gcc libstdc++-6.dll libgcc_s_seh-1.dll)
        list(APPEND notice_winpthreads libwinpthread-1.dll)
    endif()

    # The licences. Tessaro's own, with its holder filled in, is also what
    # the installer's licence page shows. The texts of the others come from
    # where the build takes the components themselves, gathered into
    # TESSARO_WINDOWS_NOTICES by the script that builds (tools/windows.sh
    # says which file holds what); their descriptions of where Qt's sources
    # came from are passed with them, since only that script knows which Qt
    # it unpacked.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt mit)
    string(REPLACE "<year> <copyright holders>" "${TESSARO_COPYRIGHT_YEAR} Kestrin" mit "${mit}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Tessaro-MIT.txt "${mit}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Tessaro-MIT.txt DESTINATION LICENSES)
    set(TESSARO_WINDOWS_NOTICES "" CACHE PATH
        "Folder with the licence texts of what the Windows bundle ships besides Tessaro")
    foreach(part QTBASE QTSVG QTTRANSLATIONS GCC MINGW NSIS)
        set(TESSARO_${part}_SOURCE "(not recorded by this build)" CACHE STRING
            "Which sources the shipped ${part} was built from, and where they are")
    endforeach()
    set(TESSARO_CONTACT_ADDRESS tessaro@kestrin.invalid)
    if(TESSARO_WINDOWS_NOTICES)
        install(DIRECTORY ${TESSARO_WINDOWS_NOTICES}/ DESTINATION LICENSES)
    else()
        message(WARNING "TESSARO_WINDOWS_NOTICES is not set: the bundle will lack "
            "the licences of Qt and the compiler's runtime")
    endif()
    foreach(component tessaro qtbase qtsvg qttranslations gcc winpthreads)
        list(JOIN notice_${component} " " NOTICE_FILES_${component})
    endforeach()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpfullversion
        OUTPUT_VARIABLE TESSARO_GCC_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
    configure_file(packaging/windows/THIRD-PARTY-NOTICES.txt.in THIRD-PARTY-NOTICES.txt @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION .)

    set(CPACK_GENERATOR NSIS ZIP)
    set(CPACK_PACKAGE_FILE_NAME tessaro-${PROJECT_VERSION}-win64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_PACKAGE_NAME Tessaro)
    set(CPACK_NSIS_DISPLAY_NAME Tessaro)
    set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/Tessaro-MIT.txt)
    # The bottle throughout: the installer's and uninstaller's icons, the
    # banner on the inner pages and the picture on the welcome and finish
    # pages (tools/make-installer-art.sh draws them from the icon).
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icons/tessaro.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icons/tessaro.ico)
    set(CPACK_NSIS_MUI_HEADERIMAGE ${PROJECT_SOURCE_DIR}/resources/icons/installer-header.bmp)
    set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/resources/icons/installer-welcome.bmp)
    set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/resources/icons/installer-welcome.bmp)
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN tessaro.exe)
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Joins many files into one, in order, with optional path headers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tessaro)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${TESSARO_DEBIAN_REVISION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description; CPack puts the summary on the line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaro is a desktop program that joins many files into one output file.
Files are browsed on the left of its window and collected into an ordered
list on the right: by double-click, by dragging them in from a file
manager, or by pasting a JSON array of paths. The output keeps the list
order or groups the files by folder and then by name, and can write each
file's path above its contents.
.
A file that cannot be read is marked by a one-line placeholder instead of
stopping the build, and an earlier output file is replaced only once the
new one has been written completely. The window works by keyboard alone and
with screen readers, which are told the name of every control; what each
command did is announced from Qt 6.8 on, so with Debian 12's Qt 6.4 screen
readers get no announcements after commands. In English and Spanish.")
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
# Qt's own Spanish texts, and its Wayland platform plugin: without it a
# Wayland session warns at every start and falls back to X11.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
# The folders in the packages are 0755 whatever the umask of whoever packs
# (Debian gives a user with a group of their own 002).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
