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

# Windows: `cpack` makes a zip of the game's folder and an installer (NSIS) that puts it in
# Program Files, with a Start-menu entry and a desktop shortcut, and an uninstaller in the
# system's list of programs that removes all of it.
if(WIN32)
    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_PACKAGE_FILE_NAME "kelvane-${PROJECT_VERSION}-windows-x86_64")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Kelvane)
    set(CPACK_PACKAGE_EXECUTABLES kelvane Kelvane)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt)
    set(CPACK_NSIS_DISPLAY_NAME Kelvane)
    set(CPACK_NSIS_PACKAGE_NAME Kelvane)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/kelvane.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/kelvane.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME kelvane.exe)
    set(CPACK_NSIS_URL_INFO_ABOUT "${KELVANE_HOMEPAGE_URL}")
    set(CPACK_NSIS_CONTACT "${KELVANE_MAIL_ADDRESS}")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    # A 64-bit installer for a 64-bit game, which a 64-bit Windows (and Wine) runs without its
    # 32-bit layer.
    set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
    set(CPACK_STRIP_FILES ON)
endif()
include(CPack)

