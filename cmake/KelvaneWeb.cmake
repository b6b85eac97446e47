# Kelvane as a web page, built with emscripten against tools/qt-for-web.sh's Qt: what the program
# carries that a browser does not give it (its platform plugin, its fonts, Qt's Chinese texts),
# and the site folder: the page, Qt's loader, the program, the icon and the pre-compressed copies
# a static server can send, with the licences of all it ships; and the source archive of the
# release beside it.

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

include(${CMAKE_CURRENT_LIST_DIR}/KelvaneQtLicences.cmake)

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

# The program's own file-type cache for Qt (resources/web/file-types.xml says why it knows no
# type): a shared-mime-info cache of version 1.2 whose lists are all empty. Its header holds the
# version and the offsets of the nine lists that follow it; each list is a count of 0 (the
# suffix tree and the magic list carry one and two more words besides). All big-endian.
find_program(KELVANE_PRINTF printf REQUIRED)
set(words)
set(offset 40)
foreach(size 4 4 4 8 4 12 4 4 4)
    list(APPEND words ${offset})
    math(EXPR offset "${offset} + ${size}")
endforeach()
math(EXPR zeros "(${offset} - 40) / 4")
foreach(i RANGE 1 ${zeros})
    list(APPEND words 0)
endforeach()
set(bytes 0 1 0 2)
foreach(word IN LISTS words)
    foreach(shift 24 16 8 0)
        math(EXPR byte "(${word} >> ${shift}) & 255")
        list(APPEND bytes ${byte})
    endforeach()
endforeach()
set(escapes "")
foreach(byte IN LISTS bytes)
    math(EXPR high "${byte} / 64")
    math(EXPR middle "(${byte} / 8) % 8")
    math(EXPR low "${byte} % 8")
    string(APPEND escapes "\\${high}${middle}${low}")
endforeach()
file(MAKE_DIRECTORY ${KELVANE_WEB_DIR})
execute_process(COMMAND ${KELVANE_PRINTF} "${escapes}" OUTPUT_FILE ${KELVANE_WEB_DIR}/mime.cache
                COMMAND_ERROR_IS_FATAL ANY)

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
    # The file types the program knows, where Qt looks for a program's own before its built-in
    # ones (resources/web/file-types.xml says why): the cache Qt reads in place of the list, kept
    # uncompressed so that Qt can map it, and the list itself, which Qt reads only should it find
    # no usable cache.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/web/file-types.xml
        PROPERTIES QT_RESOURCE_ALIAS qt-project.org/qmime/packages/freedesktop.org.xml)
    set_source_files_properties(${KELVANE_WEB_DIR}/mime.cache PROPERTIES QT_RESOURCE_ALIAS qt-project.org/qmime/mime.cache)
    qt_add_resources(${target} web_file_types PREFIX / OPTIONS --no-compress
                     FILES ${PROJECT_SOURCE_DIR}/resources/web/file-types.xml ${KELVANE_WEB_DIR}/mime.cache)
endfunction()

# The Debian packages of what the site ships besides the game and Qt, as this host has them, and
# the emscripten the program is built with, whose C and C++ libraries and loader it carries.
set(KELVANE_WEB_PACKAGES fonts-liberation fonts-dejavu-core fonts-wqy-microhei qt6-translations-l10n emscripten)
set(components "")
find_program(KELVANE_DPKG_QUERY dpkg-query)
if(KELVANE_DPKG_QUERY)
    execute_process(COMMAND ${KELVANE_DPKG_QUERY} -W
        "-f=\${Package} \${Version}, from the Debian source package \${source:Package} \${source:Version}\n"
        ${KELVANE_WEB_PACKAGES} OUTPUT_VARIABLE components ERROR_QUIET)
endif()
foreach(package IN LISTS KELVANE_WEB_PACKAGES)
    set(version "(unknown)")
    if(components MATCHES "(^|\n)${package} ([^\n]*)")
        set(version "${CMAKE_MATCH_2}")
    endif()
    string(REPLACE "-" "_" key "${package}")
    set(version_${key} "${version}")
    # Qt's texts come under Qt's licences; the others' are their packages' copyright files.
    if(NOT package STREQUAL qt6-translations-l10n AND NOT EXISTS /usr/share/doc/${package}/copyright)
        message(FATAL_ERROR "No /usr/share/doc/${package}/copyright: the web site ships ${package}'s licence")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE compiler ERROR_QUIET)
string(REGEX REPLACE "\n.*" "" compiler "${compiler}")
set(KELVANE_EMSCRIPTEN_VERSION "${KELVANE_WEB_DIR}/emscripten-version.txt")
file(WRITE "${KELVANE_EMSCRIPTEN_VERSION}" "The compiler: ${compiler}\nDebian's package:\nemscripten ${version_emscripten}\n")
kelvane_qt_licences(KELVANE_WEB_QT_LICENCES "${KELVANE_QT_PREFIX}")

# The site: everything a static server serves, and a gzip copy of each text and program file.
function(kelvane_web_site target)
    get_filename_component(qt_build "${KELVANE_QT_PREFIX}" NAME)
    set(KELVANE_WEB_RELEASE_NAME "kelvane-${PROJECT_VERSION}-web")
    set(release_source "${KELVANE_WEB_RELEASE_NAME}-source.tar.xz")
    # README.txt on the site: every component shipped, its version, its licence and where its source is.
    file(WRITE "${KELVANE_WEB_DIR}/README.txt" "Kelvane ${PROJECT_VERSION} for the web
====

What this site holds, with the version, the licence (in licenses/) and the source of each. Each
.gz file is a compressed copy of the file of its name. The source archive named below is
published beside this site, with its SHA-256 sum in SHA256SUMS.

index.html, kelvane.js, kelvane.wasm
  Kelvane ${PROJECT_VERSION}, GNU GPL 3.0 or later (licenses/Kelvane/GPL-3.0-or-later.txt);
  its pictures and favicon.png CC0 1.0 (licenses/Kelvane/CC0-1.0.txt).
  Source: kelvane.tar.gz in ${release_source}
  and ${KELVANE_HOMEPAGE_URL}

kelvane.wasm, qtloader.js and the Qt parts of kelvane.js
  Qt ${Qt6Core_VERSION}: Core, Gui, Widgets and the web platform plugin, linked into the program,
  and qtloader.js, which starts it; built from Debian's qt6-base source package as
  ${qt_build}.
  GNU LGPL 3.0 (licenses/Qt/LGPL-3.0-only.txt, with the GNU GPL 3.0 it builds on), its
  third-party parts as Debian's copyright file states (licenses/Qt/debian-copyright).
  Source: qt/ in ${release_source}:
  the .dsc and tarballs as built, BUILD.txt with the configure line, and qt-for-web.sh with
  debian-apt.sh and qt-cache.sh, the scripts that built it.

Qt's own texts in Chinese (qtbase_zh_CN.qm, in kelvane.wasm)
  qt6-translations-l10n ${version_qt6_translations_l10n}
  GNU LGPL 3.0 (licenses/Qt).
  Source: that Debian source package.

Liberation Sans, regular and bold (in kelvane.wasm, cut down to the game's characters)
  fonts-liberation ${version_fonts_liberation}
  SIL Open Font License 1.1 (licenses/Fonts/fonts-liberation.txt).
  Source: that Debian source package.

DejaVu Sans (in kelvane.wasm, cut down to the game's characters)
  fonts-dejavu-core ${version_fonts_dejavu_core}
  The Bitstream Vera licence, DejaVu's changes in the public domain
  (licenses/Fonts/fonts-dejavu-core.txt).
  Source: that Debian source package.

WenQuanYi Micro Hei (in kelvane.wasm, cut down to the game's characters)
  fonts-wqy-microhei ${version_fonts_wqy_microhei}
  The Apache License 2.0, or the GNU GPL 3.0 with its font exception
  (licenses/Fonts/fonts-wqy-microhei.txt).
  Source: that Debian source package.

The C and C++ libraries and the loader code in kelvane.wasm and kelvane.js
  emscripten ${version_emscripten}
  As Debian's copyright file of it states (licenses/emscripten.txt).
  Source: that Debian source package; emscripten-version.txt in
  ${release_source} names the compiler the program was built with.
")

    # The release beside the site (build/web/release): the source archive and its SHA-256 sum.
    add_custom_target(web_release
        COMMAND ${CMAKE_COMMAND} -DQT=${KELVANE_QT_PREFIX} -DBUILD=${CMAKE_BINARY_DIR}/release
                -DNAME=${KELVANE_WEB_RELEASE_NAME} -DSOURCE=${PROJECT_SOURCE_DIR}
                -DEMSCRIPTEN_VERSION=${KELVANE_EMSCRIPTEN_VERSION}
                -P ${PROJECT_SOURCE_DIR}/cmake/KelvaneWebRelease.cmake
        COMMENT "The web release: the source archive and its SHA-256 sum in ${CMAKE_BINARY_DIR}/release"
        VERBATIM)

    set(site ${CMAKE_BINARY_DIR}/site)
    set(built $<TARGET_FILE_DIR:${target}>)
    set(files index.html qtloader.js ${target}.js ${target}.wasm favicon.png)
    # The licences of all it ships (README.txt names which applies to what).
    set(licences
        COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/licenses/Kelvane ${site}/licenses/Qt ${site}/licenses/Fonts
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt
                ${PROJECT_SOURCE_DIR}/LICENSES/CC0-1.0.txt ${site}/licenses/Kelvane
        COMMAND ${CMAKE_COMMAND} -E copy ${KELVANE_WEB_QT_LICENCES} ${site}/licenses/Qt
        COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/emscripten/copyright ${site}/licenses/emscripten.txt)
    foreach(package fonts-liberation fonts-dejavu-core fonts-wqy-microhei)
        list(APPEND licences COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${package}/copyright
                                     ${site}/licenses/Fonts/${package}.txt)
    endforeach()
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
        COMMAND ${CMAKE_COMMAND} -E copy ${KELVANE_WEB_DIR}/README.txt ${site}
        ${licences}
        ${commands}
        DEPENDS ${target} ${PROJECT_SOURCE_DIR}/resources/web/index.html ${KELVANE_WEB_DIR}/README.txt
        COMMENT "The web site in ${site}" VERBATIM)
    # The site's licences: each README.txt names is there, and nothing else is.
    if(BUILD_TESTING)
        add_test(NAME web_licences COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/test_web_licences.sh ${site})
        set_tests_properties(web_licences PROPERTIES LABELS "unit;web")
    endif()
endfunction()
