# Packaging: `cpack -G DEB` in the build directory makes an installable Debian package of the
# game with its desktop entry, its icons, its AppStream metadata, its manual page, and the
# copyright file and changelog every Debian package carries.
# This version's release: AppStream's <release>, the changelog and the manual page's date.
set(KELVANE_RELEASE_DATE "2026-12-15")
set(KELVANE_RELEASE_EPOCH 1797292800) # 2026-12-15 00:00 UTC
set(KELVANE_RELEASE_CHANGELOG_DATE "Tue, 15 Dec 2026 00:00:00 +0000")

# Text for an XML file: escapes the characters that would end or break an element.
function(kelvane_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(TARGET kelvane)
    kelvane_xml_escape(KELVANE_METAINFO_HOMEPAGE "${KELVANE_HOMEPAGE_URL}")
    kelvane_xml_escape(KELVANE_METAINFO_MAIL "${KELVANE_MAIL_ADDRESS}")
    # The README's screenshot, published beside the home page.
    set(screenshot_url "${KELVANE_HOMEPAGE_URL}")
    if(NOT screenshot_url MATCHES "/$")
        string(APPEND screenshot_url "/")
    endif()
    kelvane_xml_escape(KELVANE_METAINFO_SCREENSHOT "${screenshot_url}screenshot.png")
    # AppStream 1.0 names the developer in <developer>, and deprecates the <developer_name> that
    # older readers know alone (Debian 12's AppStream 0.16). The metadata takes the form the
    # system's own AppStream reads; without one, the current form.
    set(KELVANE_METAINFO_DEVELOPER "  <developer id=\"org.example\">\n    <name>Kelvane</name>\n  </developer>")
    find_program(KELVANE_APPSTREAMCLI appstreamcli)
    if(KELVANE_APPSTREAMCLI)
        execute_process(COMMAND ${KELVANE_APPSTREAMCLI} --version OUTPUT_VARIABLE appstream_version ERROR_QUIET)
        if(appstream_version MATCHES "version: ([0-9.]+)" AND CMAKE_MATCH_1 VERSION_LESS 1.0)
            set(KELVANE_METAINFO_DEVELOPER "  <developer_name>Kelvane</developer_name>")
        endif()
    endif()
    configure_file(resources/${KELVANE_APP_ID}.metainfo.xml.in ${KELVANE_APP_ID}.metainfo.xml @ONLY)
    # Software centres of Linux and the BSDs read it; a macOS bundle or a Windows folder has no use for it.
    if(UNIX AND NOT APPLE)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${KELVANE_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    endif()
    # With the system's Qt the runpath $ORIGIN:$ORIGIN/../lib of qt_standard_project_setup()
    # finds nothing the loader does not find anyway, and Debian packages carry no runpath.
    # An install next to a private Qt keeps it.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND Qt6_DIR MATCHES "^/usr/lib/")
        set_target_properties(kelvane PROPERTIES INSTALL_RPATH "")
    endif()
    if(UNIX AND NOT APPLE)
        include(cmake/KelvaneDebianDocs.cmake)
    endif()
    # kelvane.exe's version resource takes the project's version; the manifest and the icon it
    # embeds are its dependencies.
    if(WIN32)
        set(patch 0)
        if(PROJECT_VERSION_PATCH)
            set(patch ${PROJECT_VERSION_PATCH})
        endif()
        set_property(SOURCE ${PROJECT_SOURCE_DIR}/resources/kelvane.rc TARGET_DIRECTORY kelvane APPEND PROPERTY
            COMPILE_DEFINITIONS KELVANE_VERSION=${PROJECT_VERSION} KELVANE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
                                KELVANE_VERSION_MINOR=${PROJECT_VERSION_MINOR} KELVANE_VERSION_PATCH=${patch})
        set_property(SOURCE ${PROJECT_SOURCE_DIR}/resources/kelvane.rc TARGET_DIRECTORY kelvane APPEND PROPERTY
            OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/kelvane.manifest ${PROJECT_SOURCE_DIR}/resources/kelvane.ico)
    endif()
endif()

set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian's synopsis: a phrase without an article, the package name being its subject.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small falling-block puzzle game")
set(CPACK_PACKAGE_CONTACT "Kelvane <${KELVANE_MAIL_ADDRESS}>")
if(NOT WIN32)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
# Debug information and the static symbol table go; the dynamic symbols the loader needs stay.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELVANE_HOMEPAGE_URL}")
# The lines under the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pieces of three or four cells fall into a walled well 14 cells wide and
18 deep. Move them left and right, turn them clockwise and push them down;
every full row is removed and scores 15 points.")
# The Qt libraries come from dpkg-shlibdeps. The platform plugin and the fonts for the
# Chinese texts and for Arial and Verdana are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei, fonts-liberation")
# A native window on Wayland desktops, without which Qt runs the game through XWayland; and
# Qt's own texts (the buttons of its message boxes) in Chinese, without which they are English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")

# Windows: `cpack` makes a zip of the game's folder and an installer (NSIS, from
# cmake/nsis/NSIS.template.in) in Chinese that puts it in the user's programs folder, or in
# Program Files for all users, with a Start-menu entry for the game and an entry in the system's
# list of programs, whose uninstaller removes all of it.
if(WIN32)
    set(CPACK_GENERATOR ZIP NSIS)
    list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
    set(CPACK_PACKAGE_FILE_NAME "kelvane-${PROJECT_VERSION}-windows-x86_64")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Kelvane)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kelvane)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt)
    set(CPACK_NSIS_DISPLAY_NAME Kelvane)
    set(CPACK_NSIS_PACKAGE_NAME Kelvane)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/kelvane.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/kelvane.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME kelvane.exe)
    set(CPACK_NSIS_URL_INFO_ABOUT "${KELVANE_HOMEPAGE_URL}")
    set(CPACK_NSIS_HELP_LINK "${KELVANE_HOMEPAGE_URL}")
    set(CPACK_NSIS_CONTACT "${KELVANE_MAIL_ADDRESS}")
    # The pages' pictures, drawn from the game's tiles by tools/installer-art.py.
    set(CPACK_KELVANE_NSIS_WELCOME ${PROJECT_SOURCE_DIR}/resources/installer-welcome.bmp)
    set(CPACK_KELVANE_NSIS_HEADER ${PROJECT_SOURCE_DIR}/resources/installer-header.bmp)
    set(CPACK_KELVANE_COPYRIGHT "© 2026 The Kelvane developers")
    # The installer's own version resource takes four numbers.
    set(version4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
    if(PROJECT_VERSION_PATCH)
        set(version4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    endif()
    set(CPACK_KELVANE_NSIS_VERSION4 ${version4})
    set(CPACK_STRIP_FILES ON)

    # The Debian packages of what the folder ships besides the game, as this host has them.
    set(KELVANE_MINGW_VERSIONS "${PROJECT_BINARY_DIR}/mingw-w64-versions.txt")
    set(components "")
    find_program(KELVANE_DPKG_QUERY dpkg-query)
    if(KELVANE_DPKG_QUERY)
        execute_process(COMMAND ${KELVANE_DPKG_QUERY} -W
            "-f=\${Package} \${Version}, from the Debian source package \${source:Package} \${source:Version}\n"
            gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev g++-mingw-w64-x86-64-posix
            binutils-mingw-w64-x86-64 qt6-translations-l10n
            OUTPUT_VARIABLE components ERROR_QUIET)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE compiler ERROR_QUIET)
    string(REGEX REPLACE "\n.*" "" compiler "${compiler}")
    file(WRITE "${KELVANE_MINGW_VERSIONS}" "The compiler: ${compiler}\nDebian's packages:\n${components}")
    function(kelvane_component_version out package)
        set(${out} "(unknown)" PARENT_SCOPE)
        if(components MATCHES "(^|\n)${package} ([^\n]*)")
            set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
        endif()
    endfunction()
    kelvane_component_version(runtime gcc-mingw-w64-x86-64-posix-runtime)
    kelvane_component_version(winpthreads mingw-w64-x86-64-dev)
    kelvane_component_version(translations qt6-translations-l10n)
    get_filename_component(qt_build "${KELVANE_QT_PREFIX}" NAME)
    set(release_source "${CPACK_PACKAGE_FILE_NAME}-source.tar.xz")
    # README.txt in the game's folder: every component shipped, its version, its licence and
    # where its source is.
    file(WRITE "${PROJECT_BINARY_DIR}/README.txt" "Kelvane ${PROJECT_VERSION} for Windows
====

What this folder holds, with the version, the licence (in licenses/) and the source of each.
The source archive named below is published beside this release's zip and installer, with
SHA-256 sums of all three in SHA256SUMS.

kelvane.exe
  Kelvane ${PROJECT_VERSION}, GNU GPL 3.0 or later (licenses/Kelvane/GPL-3.0-or-later.txt); its
  pictures CC0 1.0 (licenses/Kelvane/CC0-1.0.txt).
  Source: kelvane.tar.gz in ${release_source}; ${KELVANE_HOMEPAGE_URL}

Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms/qwindows.dll, styles/*.dll
  Qt ${Qt6Core_VERSION} (Core, Gui, Widgets, the Windows platform plugin and the Windows style),
  built as ${qt_build} from Debian's qt6-base source package; GNU LGPL 3.0
  (licenses/Qt/LGPL-3.0-only.txt, with the GNU GPL 3.0 it builds on), its third-party parts as
  Debian's copyright file states (licenses/Qt/debian-copyright).
  Source: qt/ in ${release_source}: the .dsc and tarballs as built, BUILD.txt with the configure
  line, and qt-for-windows.sh, the script that built it.

translations/qtbase_zh_CN.qm
  Qt's own texts in Chinese: ${translations}; GNU LGPL 3.0 (licenses/Qt).
  Source: Debian's qt6-translations source package of that version.

libstdc++-6.dll, libgcc_s_seh-1.dll
  GCC's runtime libraries for MinGW-w64: ${runtime}; GNU GPL 3.0 or later with the GCC Runtime
  Library Exception (licenses/MinGW/gcc-mingw-w64-base.txt).
  Source: Debian's gcc-mingw-w64 source package of that version.

libwinpthread-1.dll
  MinGW-w64's winpthreads: ${winpthreads}; MIT and BSD-style licences
  (licenses/MinGW/mingw-w64-common.txt).
  Source: Debian's mingw-w64 source package of that version.

The MinGW-w64 compiler and packages the program was built with are listed in
mingw-w64-versions.txt in ${release_source}.
")
    install(FILES "${PROJECT_BINARY_DIR}/README.txt" DESTINATION .)
    # The release: the zip, the installer, the source archive and SHA256SUMS.
    add_custom_target(windows_release
        COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP
        COMMAND ${CMAKE_CPACK_COMMAND} -G NSIS
        COMMAND ${CMAKE_COMMAND} -DQT=${KELVANE_QT_PREFIX} -DBUILD=${PROJECT_BINARY_DIR}
                -DNAME=${CPACK_PACKAGE_FILE_NAME} -DSOURCE=${PROJECT_SOURCE_DIR} -DMINGW=${KELVANE_MINGW_VERSIONS}
                -P ${PROJECT_SOURCE_DIR}/cmake/KelvaneWindowsRelease.cmake
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
        COMMENT "The Windows release: zip, installer, source archive and their SHA-256 sums"
        VERBATIM)
endif()
include(CPack)

