# The engine's tests in the web build, run under Debian's node (included by tests/CMakeLists.txt
# when built with emscripten). Each test program is a plain emscripten program for node rather
# than one for Qt's page loader: node runs it (the emulator CTest puts before it) and ends with
# its exit status, and it sees the environment CTest gives it (node-environment.js).

find_program(KELVANE_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVANE_NODE})

# Left out under node, with the reason the test prints as it skips them: the test functions that
# wait for a timer. Qt's timers on the web tick from the browser's (here node's) event loop, and a
# Qt Test program runs from start to end without ever returning to it (that would take Asyncify).
set(no_timers "timers tick only from the JavaScript event loop, which a test program never returns to")

add_library(kelvane_node_program INTERFACE)
# Qt calls into JavaScript through embind, which Qt links into the programs for its loader only.
target_link_libraries(kelvane_node_program INTERFACE embind)
target_link_options(kelvane_node_program INTERFACE -sENVIRONMENT=node -sEXIT_RUNTIME=1
                    "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/node-environment.js")
set_property(TARGET kelvane_node_program APPEND PROPERTY INTERFACE_LINK_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/node-environment.js)
target_compile_definitions(kelvane_node_program INTERFACE "KELVANE_NODE_NO_TIMERS=\"${no_timers}\"")

# A platform of the tests' own without windows (HeadlessPlatform.cpp), in place of the page's,
# which needs a page. Every program gets it: with it comes Qt Gui's application object, whose
# file also registers Qt Gui's types (QColor...) as meta-types, which a static Qt otherwise
# leaves out of a program without a QGuiApplication.
add_library(kelvane_node_platform OBJECT ${CMAKE_CURRENT_LIST_DIR}/HeadlessPlatform.cpp)
target_compile_definitions(kelvane_node_platform PRIVATE QT_STATICPLUGIN)
target_link_libraries(kelvane_node_platform PUBLIC Qt6::CorePrivate Qt6::GuiPrivate PRIVATE kelvane_warnings)

# The programs with a QGuiApplication are built as the game is for the page: its fonts, their
# substitutions, Qt's texts (kelvane_web_program).
set(KELVANE_NODE_GUI_TESTS test_platform test_painting test_rules)

# Called by kelvane_add_test for each test program of the web build.
function(kelvane_node_test name)
    target_link_libraries(${name} PRIVATE kelvane_node_program kelvane_node_platform)
    if(name IN_LIST KELVANE_NODE_GUI_TESTS)
        kelvane_web_program(${name})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=headless;LC_ALL=C.UTF-8")
endfunction()
