# The Windows build's tests under Wine (included by tests/CMakeLists.txt when cross-built): test
# programs and the game run through wrappers that start Wine with a prefix of the build's own
# and with the folders of Qt's and MinGW's libraries on its path (tests/windows/wine-run.sh.in).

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

# kelvane_wine_script(<file> <prefix> <shown> <purpose> <program> <QT_NAME=value...>): a wrapper
# that runs <program> with its arguments (or, without one, the program its arguments name) in
# <prefix>, with Qt's settings QT_NAME=value; <shown> ON for programs that show windows on the
# display they are given. Wine passes no QT_ variable of this system on to Windows programs, but
# passes WINEQT_NAME as QT_NAME, which is how the wrapper gives them.
function(kelvane_wine_script file prefix shown purpose program)
    set(KELVANE_WINE_PREFIX "${CMAKE_BINARY_DIR}/${prefix}")
    set(KELVANE_WINE_SHOWN ${shown})
    set(KELVANE_WINE_PURPOSE "${purpose}")
    set(KELVANE_WINE_PROGRAM "${program}")
    set(KELVANE_WINE_ENVIRONMENT)
    foreach(setting IN LISTS ARGN)
        string(REGEX MATCH "^(QT_[A-Z_]+)=(.*)$" matched "${setting}")
        if(NOT matched)
            message(FATAL_ERROR "Not a setting of Qt: ${setting}")
        endif()
        string(REPLACE "'" "'\\''" value "${CMAKE_MATCH_2}")
        list(APPEND KELVANE_WINE_ENVIRONMENT "export WINE${CMAKE_MATCH_1}='${value}'")
    endforeach()
    list(JOIN KELVANE_WINE_ENVIRONMENT "\n" KELVANE_WINE_ENVIRONMENT)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/${file} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
endfunction()

# The test programs: on Qt's offscreen platform, as the tests run on Linux, with the build's
# folder of fonts, writing their output on standard output rather than on the Windows debug
# channel, which nobody reads here.
set(test_settings QT_QPA_PLATFORM=offscreen "QT_QPA_FONTDIR=Z:${KELVANE_WINE_FONTS}" QT_FORCE_STDERR_LOGGING=1)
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
    set(game_settings QT_QPA_PLATFORM=windows:fontengine=gdi)
endif()
kelvane_wine_script(kelvane-wine wine-game ON "Runs this build's kelvane.exe, with its arguments, through Wine."
    "\"${CMAKE_BINARY_DIR}/kelvane.exe\"" ${game_settings})
