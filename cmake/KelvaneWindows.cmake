# Windows Kelvane: what the program needs beside kelvane.exe when it is installed (the Qt and
# MinGW runtime libraries, the platform plugin, the style, Qt's Chinese texts), the zip and the
# installer CPack makes of that, and, when it is cross-built here, how its tests run: through
# Wine, from ctest.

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

# Qt's folders, from where its Core package was found: <prefix>/lib/cmake/Qt6Core.
get_filename_component(KELVANE_QT_PREFIX "${Qt6Core_DIR}/../../.." ABSOLUTE)

if(CMAKE_CROSSCOMPILING)
    # Test programs run through a wrapper that starts Wine with a prefix of the build's own and
    # with the folders of Qt's and MinGW's libraries on its path.
    find_program(KELVANE_WINE NAMES wine wine64 REQUIRED)
    set(KELVANE_WINE_PATH "${KELVANE_QT_PREFIX}/bin")
    foreach(library IN LISTS KELVANE_MINGW_RUNTIME)
        get_filename_component(folder "${library}" DIRECTORY)
        list(APPEND KELVANE_WINE_PATH "${folder}")
    endforeach()
    list(REMOVE_DUPLICATES KELVANE_WINE_PATH)
    list(JOIN KELVANE_WINE_PATH ";" KELVANE_WINE_PATH)
    # Qt's offscreen platform on Windows reads its fonts from one folder of font files: there it
    # finds the fonts the game is shown in on Debian (Liberation Sans for Arial, DejaVu Sans for
    # Verdana, WenQuanYi Micro Hei for the Chinese texts).
    # Qt 6.8 there reads only files named .ttf or .otf, so the Chinese font's collection is
    # given a name it reads; FreeType opens it by what it holds.
    set(KELVANE_WINE_FONTS "${CMAKE_BINARY_DIR}/wine-fonts")
    foreach(font liberation/LiberationSans-Regular.ttf liberation/LiberationSans-Bold.ttf
                 dejavu/DejaVuSans.ttf wqy/wqy-microhei.ttc)
        if(NOT EXISTS /usr/share/fonts/truetype/${font})
            message(FATAL_ERROR "No /usr/share/fonts/truetype/${font} for the tests under Wine")
        endif()
        get_filename_component(name ${font} NAME_WE)
        configure_file(/usr/share/fonts/truetype/${font} "${KELVANE_WINE_FONTS}/${name}.ttf" COPYONLY)
    endforeach()
    set(environment "HKCU\\Environment")
    # kelvane_wine_script(<file> <prefix> <shown> <purpose> <program> <settings...>): a wrapper that
    # runs <program> with its arguments (or, without one, the program its arguments name) in
    # <prefix>; <shown> ON for programs that show windows on the display they are given.
    function(kelvane_wine_script file prefix shown purpose program)
        set(KELVANE_WINE_PREFIX "${CMAKE_BINARY_DIR}/${prefix}")
        set(KELVANE_WINE_SHOWN ${shown})
        set(KELVANE_WINE_PURPOSE "${purpose}")
        set(KELVANE_WINE_PROGRAM "${program}")
        list(JOIN ARGN "\n" KELVANE_WINE_SETTINGS)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/${file} @ONLY
                       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                        WORLD_READ WORLD_EXECUTE)
    endfunction()
    # The test programs: on Qt's offscreen platform, as the tests run on Linux, with the build's
    # folder of fonts, writing their output on standard output rather than on the Windows debug
    # channel, which nobody reads here.
    set(test_settings "${environment}|QT_QPA_PLATFORM|offscreen" "${environment}|QT_QPA_FONTDIR|Z:${KELVANE_WINE_FONTS}"
                      "${environment}|QT_FORCE_STDERR_LOGGING|1")
    kelvane_wine_script(wine-run wine OFF "Runs a Windows test program of this build, named with its arguments, through Wine."
        "" ${test_settings})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
    # The same for a test that shows windows (message boxes) on an X server of its own.
    kelvane_wine_script(wine-run-shown wine-shown ON
        "Runs a Windows test program of this build that shows windows, named with its arguments, through Wine."
        "" ${test_settings})
    # The game itself as Windows shows it, on its own platform, for the end-to-end tests. Since
    # Qt 6.8 its fonts are found through DirectWrite by default, which does not see Wine's
    # replacements for Arial and Verdana; Windows has both, Wine has neither. Its GDI font
    # engine, the default before, sees them.
    set(game_settings)
    if(Qt6Core_VERSION VERSION_GREATER_EQUAL 6.8)
        set(game_settings "${environment}|QT_QPA_PLATFORM|windows:fontengine=gdi")
    endif()
    kelvane_wine_script(kelvane-wine wine-game ON "Runs this build's kelvane.exe, with its arguments, through Wine."
        "\"${CMAKE_BINARY_DIR}/kelvane.exe\"" ${game_settings})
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
    install(DIRECTORY "${qt}/licenses/" DESTINATION licenses/Qt)
    foreach(package gcc-mingw-w64-base mingw-w64-common)
        if(NOT EXISTS /usr/share/doc/${package}/copyright)
            message(FATAL_ERROR "No /usr/share/doc/${package}/copyright: the MinGW runtime's licence is needed")
        endif()
        install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses/MinGW RENAME ${package}.txt)
    endforeach()
endfunction()
