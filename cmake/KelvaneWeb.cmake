# Kelvane as a web page, built with emscripten against tools/qt-for-web.sh's Qt: what the program
# carries that a browser does not give it (its platform plugin, its fonts, Qt's Chinese texts),
# and the site folder: the page, Qt's loader, the program, the icon and the pre-compressed copies
# a static server can send.

# Qt's folders, from where its Core package was found: <prefix>/lib/cmake/Qt6Core.
get_filename_component(KELVANE_QT_PREFIX "${Qt6Core_DIR}/../../.." ABSOLUTE)

# Debian's Qt loads no plugin packages by itself (QT_SKIP_AUTO_PLUGIN_INCLUSION): the page's
# platform is asked for by name.
find_package(Qt6QWasmIntegrationPlugin REQUIRED CONFIG PATHS "${Qt6Gui_DIR}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# Resources Qt links into every program that the game does without: the web platform's whole
# DejaVu fonts (the game carries a cut-down DejaVu Sans under the same name), the shaders of
# Qt's GPU drawing and the colour profile of its PDF writer. Each comes in through an object
# file that Qt's targets hand to the program; without it the data stays in Qt's archives.
foreach(entry QWasmIntegrationPlugin:QWasmIntegrationPlugin_resources_1 Gui:Gui_resources_1 Gui:Gui_resources_2)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 owner)
    list(GET entry 1 resources)
    foreach(property INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS INTERFACE_SOURCES)
        get_target_property(value Qt6::${owner} ${property})
        if(value)
            string(REPLACE "$<TARGET_OBJECTS:Qt6::${resources}>" "" value "${value}")
            list(REMOVE_ITEM value Qt6::${resources})
            set_target_properties(Qt6::${owner} PROPERTIES ${property} "${value}")
        endif()
    endforeach()
endforeach()

find_program(KELVANE_PYFTSUBSET pyftsubset REQUIRED)
find_program(KELVANE_GZIP gzip REQUIRED)

# Every character the game can show: the texts of its sources and forms, and the few of Qt's own
# Chinese texts that its boxes show (resources/web/qt-texts.txt). Read again when any changes.
file(GLOB KELVANE_WEB_TEXT_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/ui/*.h ${PROJECT_SOURCE_DIR}/ui/*.in
     ${PROJECT_SOURCE_DIR}/platform/*.cpp ${PROJECT_SOURCE_DIR}/engine/*.cpp
     ${PROJECT_SOURCE_DIR}/resources/*.ui ${PROJECT_SOURCE_DIR}/resources/web/qt-texts.txt)
set(KELVANE_WEB_TEXT "")
foreach(source IN LISTS KELVANE_WEB_TEXT_SOURCES)
    file(READ ${source} content)
    string(APPEND KELVANE_WEB_TEXT "${content}")
endforeach()
set(KELVANE_WEB_DIR ${CMAKE_BINARY_DIR}/web)
file(CONFIGURE OUTPUT ${KELVANE_WEB_DIR}/characters.txt CONTENT "${KELVANE_WEB_TEXT}" @ONLY)

# The fonts the game is shown in on Debian, cut down to those characters (all of printable ASCII
# besides, for the addresses the build is given), without hinting, which Qt does not use here.
set(KELVANE_WEB_FONTS)
foreach(font liberation/LiberationSans-Regular.ttf liberation/LiberationSans-Bold.ttf dejavu/DejaVuSans.ttf
             wqy/wqy-microhei.ttc)
    get_filename_component(name ${font} NAME_WE)
    set(from /usr/share/fonts/truetype/${font})
    if(NOT EXISTS ${from})
        message(FATAL_ERROR "The web page carries ${from} (fonts-liberation, fonts-dejavu-core, fonts-wqy-microhei)")
    endif()
    set(to ${KELVANE_WEB_DIR}/fonts/${name}.ttf)
    add_custom_command(OUTPUT ${to}
        COMMAND ${KELVANE_PYFTSUBSET} ${from} --font-number=0 --text-file=${KELVANE_WEB_DIR}/characters.txt
                --unicodes=U+0020-007E --no-hinting --desubroutinize --output-file=${to}
        DEPENDS ${from} ${KELVANE_WEB_DIR}/characters.txt
        COMMENT "Cutting ${name} down to the game's characters" VERBATIM)
    list(APPEND KELVANE_WEB_FONTS ${to})
endforeach()
add_custom_target(web_fonts DEPENDS ${KELVANE_WEB_FONTS})

# What the program needs on the web beyond the desktop's: the page's platform (Debian's Qt leaves
# static plugins to the program), the fonts, Qt's Chinese texts and the qt.conf that finds them.
function(kelvane_web_program target)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/WebPage.cpp)
    # emcc optimises the whole program only when linking is asked to: then binaryen shrinks the
    # code and the loader is minified.
    target_link_options(${target} PRIVATE $<$<CONFIG:MinSizeRel>:-Oz>)
    add_dependencies(${target} web_fonts)
    target_link_libraries(${target} PRIVATE Qt6::QWasmIntegrationPlugin)
    qt_add_resources(${target} web_fonts PREFIX /fonts BASE ${KELVANE_WEB_DIR}/fonts FILES ${KELVANE_WEB_FONTS})
    set(qm ${KELVANE_QT_PREFIX}/translations/qtbase_zh_CN.qm)
    set_source_files_properties(${qm} PROPERTIES QT_RESOURCE_ALIAS translations/qtbase_zh_CN.qm)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/web/qt.conf PROPERTIES QT_RESOURCE_ALIAS qt/etc/qt.conf)
    qt_add_resources(${target} web_texts PREFIX / FILES ${qm} ${PROJECT_SOURCE_DIR}/resources/web/qt.conf)
endfunction()

# The site: everything a static server serves, and a gzip copy of each text and program file.
function(kelvane_web_site target)
    set(site ${CMAKE_BINARY_DIR}/site)
    set(built $<TARGET_FILE_DIR:${target}>)
    set(files index.html qtloader.js ${target}.js ${target}.wasm favicon.png)
    set(commands)
    foreach(file index.html qtloader.js ${target}.js ${target}.wasm)
        list(APPEND commands COMMAND ${KELVANE_GZIP} -9 -n -k -f ${site}/${file})
    endforeach()
    add_custom_target(web_site ALL
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${site}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/web/index.html ${site}/index.html
        COMMAND ${CMAKE_COMMAND} -E copy ${built}/qtloader.js ${built}/${target}.js ${built}/${target}.wasm ${site}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/32x32/apps/kelvane.png
                ${site}/favicon.png
        ${commands}
        DEPENDS ${target} ${PROJECT_SOURCE_DIR}/resources/web/index.html
        COMMENT "The web site in ${site}" VERBATIM)
endfunction()
