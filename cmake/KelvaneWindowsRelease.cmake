# The Windows release beside the zip and the installer (cmake -P, from the windows_release
# target): the source archive of cmake/KelvaneRelease.cmake with the MinGW-w64 packages the
# program was built and linked with, and SHA-256 sums of the zip, the installer and the archive.
#   -DQT=<Qt prefix> -DBUILD=<build folder> -DNAME=<packages' name> -DSOURCE=<project source>
#   -DMINGW=<file naming the MinGW-w64 versions>
set(KELVANE_QT_SCRIPTS qt-for-windows.sh)
set(KELVANE_EXTRAS "${MINGW}")
set(KELVANE_PUBLISHED "${NAME}.zip" "${NAME}.exe")
include("${CMAKE_CURRENT_LIST_DIR}/KelvaneRelease.cmake")
