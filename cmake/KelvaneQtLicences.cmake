# Of the licences in a Qt prefix's licenses/, those of what the game ships of it: Core, Gui,
# Widgets and the platform plugins under the LGPL (with the GPL it adds to) and their bundled
# libraries' own, with Debian's copyright file of the source; not the GPL 2 that Qt also offers,
# nor those of its documentation, D-Bus tools, commercial terms or the tools' exception.
function(kelvane_qt_licences out qt)
    file(GLOB licences "${qt}/licenses/*")
    if(NOT licences)
        message(FATAL_ERROR "The Qt in ${qt} keeps no licenses/ to ship beside it")
    endif()
    foreach(left_out AFL-2.1.txt GFDL-1.3-no-invariants-only.txt GPL-2.0-only.txt GPL-2.0-or-later.txt
                     LicenseRef-Qt-Commercial.txt Qt-GPL-exception-1.0.txt)
        list(REMOVE_ITEM licences "${qt}/licenses/${left_out}")
    endforeach()
    set(${out} ${licences} PARENT_SCOPE)
endfunction()
