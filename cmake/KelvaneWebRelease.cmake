# The web release beside the site (cmake -P, from the web_release target): the source archive of
# cmake/KelvaneRelease.cmake with the emscripten the program was built with, and its SHA-256 sum.
#   -DQT=<Qt prefix> -DBUILD=<release folder> -DNAME=<release's name> -DSOURCE=<project source>
#   -DEMSCRIPTEN_VERSION=<file naming emscripten's version>
set(KELVANE_QT_SCRIPTS qt-for-web.sh debian-apt.sh qt-cache.sh)
set(KELVANE_EXTRAS "${EMSCRIPTEN_VERSION}")
set(KELVANE_PUBLISHED)
include("${CMAKE_CURRENT_LIST_DIR}/KelvaneRelease.cmake")
