# Windows Kelvane: what the program needs beside kelvane.exe when it is installed (the Qt and
# MinGW runtime libraries, the platform plugin, the style, Qt's Chinese texts), the zip and the
# installer CPack makes of that. How its tests run under Wine is tests/windows/wine.cmake's.

# Windows Kelvane is cross-built on Debian with Debian's MinGW-w64 GCC (./kelvane.sh windows),
# whose runtime libraries it ships; a build on Windows itself or with another compiler is not
# supported yet, and is told so here rather than failing later on what it lacks.
if(CMAKE_HOST_WIN32 OR NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    message(FATAL_ERROR "Kelvane for Windows is built on Debian, cross-compiled with MinGW-w64 "
            "(./kelvane.sh windows); building it on ${CMAKE_HOST_SYSTEM_NAME} (on Windows in Visual "
            "Studio or MSYS2, for one) is not supported yet.")
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT MINGW)
    message(FATAL_ERROR "Kelvane for Windows is built with Debian's MinGW-w64 GCC "
            "(g++-mingw-w64-x86-64-posix, through the windows preset); the compiler "
            "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} is not supported yet.")
endif()

# The MinGW runtime libraries every program of the build loads, from the compiler's own tree.
set(KELVANE_MINGW_RUNTIME)
foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The compiler knows no ${library} to install beside the game")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND KELVANE_MINGW_RUNTIME "${path}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/KelvaneQtLicences.cmake)

# Qt's folders, from where its Core package was found: <prefix>/lib/cmake/Qt6Core.
get_filename_component(KELVANE_QT_PREFIX "${Qt6Core_DIR}/../../.." ABSOLUTE)
# A build first configured with another Qt keeps finding that one, whatever toolchain file it
# is given later: <prefix>/lib/cmake/Qt6/qt.toolchain.cmake.
if(CMAKE_TOOLCHAIN_FILE MATCHES "/lib/cmake/Qt6/qt.toolchain.cmake$")
    get_filename_component(toolchain_qt "${CMAKE_TOOLCHAIN_FILE}/../../../.." ABSOLUTE)
    if(NOT toolchain_qt STREQUAL KELVANE_QT_PREFIX)
        message(FATAL_ERROR "This build found the Qt in ${KELVANE_QT_PREFIX}, but is given the one in "
                "${toolchain_qt}: configure it afresh (cmake --fresh).")
    endif()
endif()

# What an installed game needs beside it, and nothing from the build tree: Qt's libraries, its
# Windows platform plugin and style, Qt's own texts in Chinese, and qt.conf, which tells Qt to
# look for all of them in the game's folder.
function(kelvane_install_windows_runtime)
    set(qt "${KELVANE_QT_PREFIX}")
    set(libraries ${KELVANE_MINGW_RUNTIME} "${qt}/bin/Qt6Core.dll" "${qt}/bin/Qt6Gui.dll" "${qt}/bin/Qt6Widgets.dll")
    install(FILES ${libraries} DESTINATION .)
    install(FILES "${qt}/plugins/platforms/qwindows.dll" DESTINATION platforms)
    # The style plugin of this Qt: windowsvista before Qt 6.7, modernwindows after.
    file(GLOB styles "${qt}/plugins/styles/*.dll")
    if(NOT styles)
        message(FATAL_ERROR "No Windows style plugin in ${qt}/plugins/styles")
    endif()
    install(FILES ${styles} DESTINATION styles)
    # A stripped install (CPack's) strips these libraries too, as it strips the program:
    # MinGW's runtime keeps its symbols and debug information otherwise, ten times its code.
    set(installed platforms/qwindows.dll)
    foreach(library IN LISTS libraries)
        get_filename_component(name "${library}" NAME)
        list(APPEND installed ${name})
    endforeach()
    foreach(style IN LISTS styles)
        get_filename_component(name "${style}" NAME)
        list(APPEND installed styles/${name})
    endforeach()
    if(CMAKE_STRIP)
        foreach(library IN LISTS installed)
            install(CODE "
                if(CMAKE_INSTALL_DO_STRIP)
                    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${library}\" COMMAND_ERROR_IS_FATAL ANY)
                endif()")
        endforeach()
    endif()
    install(FILES "${qt}/translations/qtbase_zh_CN.qm" DESTINATION translations)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/qt.conf DESTINATION .)
    # The licences of what the folder holds: the game's, Qt's (with Debian's account of its
    # source, which tools/qt-for-windows.sh keeps beside it) and those of MinGW's runtime
    # (GCC's runtime library exception, winpthreads), as Debian's packages of them state them.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt ${PROJECT_SOURCE_DIR}/LICENSES/CC0-1.0.txt
            DESTINATION licenses/Kelvane)
    kelvane_qt_licences(qt_licences "${qt}")
    install(FILES ${qt_licences} DESTINATION licenses/Qt)
    foreach(package gcc-mingw-w64-base mingw-w64-common)
        if(NOT EXISTS /usr/share/doc/${package}/copyright)
            message(FATAL_ERROR "No /usr/share/doc/${package}/copyright: the MinGW runtime's licence is needed")
        endif()
        install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses/MinGW RENAME ${package}.txt)
    endforeach()
endfunction()
