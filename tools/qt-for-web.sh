#!/usr/bin/env bash
# Builds the part of Qt that the web page of Kelvane needs (Core, Gui, Widgets and the wasm
# platform plugin) for WebAssembly, static and cut for size, from Debian's own source package of
# the Qt this system has, with Debian's emscripten. The result is kept in a cache outside the
# clone and reused by every later run.
#
#   tools/qt-for-web.sh          build it unless it is there; print its folder
#   tools/qt-for-web.sh --cached print its folder if it is built; otherwise print where it would
#                                be and fail, building nothing
#
# Only the folder goes to standard output; the build's own output goes to standard error.
# The build runs as many jobs as Ninja runs by default (the machine's cores);
# CMAKE_BUILD_PARALLEL_LEVEL=N in the environment runs N.
#
# The cache is $KELVANE_QT_WEB_CACHE, by default /var/cache/kelvane when run as root and
# ~/.cache/kelvane otherwise; Qt goes in qt-<Debian version>-wasm-<key> there, where the key is a
# short hash of all that makes it: this script and what it sources, the configure options, and
# the versions of emscripten and of CMake. The folder counts as built once its last step has
# written the file "built" into it; a build that stopped half-way is started again.
#
# The source is Debian's, fetched and checked through apt (tools/debian-apt.sh), and kept in the
# result's source/ folder as it was built: the .dsc and its tarballs, this script and what it
# sources, and BUILD.txt with the configure line and the tools' versions. Needs the host's Qt
# development packages (whose moc, rcc and uic build for this Qt), emscripten and dpkg-dev
# (./kelvane.sh web installs them).
set -euo pipefail
exec 3>&1 1>&2

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tools/debian-apt.sh"
source "$tools/qt-cache.sh"
cache=$(qt_cache_root "${KELVANE_QT_WEB_CACHE:-}")

if ! version=$(host_qt_version); then
    echo "$cache (first the host's qt6-base-dev, which ./kelvane.sh web installs)" >&3
    exit 1
fi

# Debian's emscripten lives in /usr/share/emscripten; Qt finds its compilers and toolchain
# through EMSDK, and that folder is enough for it.
emscripten=/usr/share/emscripten
if [[ ! -x $emscripten/emcc ]]; then
    echo "$cache (first emscripten in $emscripten: the package emscripten, which ./kelvane.sh web installs)" >&3
    exit 1
fi
export EMSDK=$emscripten

# Static, as Qt for the web is, and cut for size by what every Qt here leaves out
# (tools/qt-cache.sh). The test library stays for the engine's unit tests under node: a static
# library of its own, it adds nothing to the game. OpenGL stays: this Qt's wasm plugin compiles
# its raster backing store only with it, though the game never makes a GL context.
configure_options=("${qt_cache_common_options[@]}"
    -DCMAKE_TOOLCHAIN_FILE="$emscripten/cmake/Modules/Platform/Emscripten.cmake"
    -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_SHARED_LIBS=OFF)

versions="emscripten: $(dpkg-query -W -f='${Version}' emscripten)
cmake: $(cmake --version | head -n 1)"
key=$({
    cat "$tools/qt-for-web.sh" "$tools/debian-apt.sh" "$tools/qt-cache.sh"
    printf '%s\n' "${configure_options[@]}" "$versions"
} | sha256sum | cut -c1-12)
prefix=$cache/qt-${version//[^A-Za-z0-9.+-]/_}-wasm-$key
qt_cache_take "$@"

# ---- Debian's source of this Qt, kept with the result ----

fetch_debian_source qt6-base "$version" "$prefix/source"
cp "$tools/qt-for-web.sh" "$tools/debian-apt.sh" "$tools/qt-cache.sh" "$prefix/source/"

# ---- Qt for WebAssembly ----

qt_cache_build "Qt $version for WebAssembly, built $(date -u +%F) on Debian $(cat /etc/debian_version)
from Debian's source package qt6-base $version (the .dsc and tarballs here)
by qt-for-web.sh (here, with debian-apt.sh and qt-cache.sh, which it sources), cache key $key." \
    "${configure_options[@]}"
qt_cache_done "Qt $version for WebAssembly"
