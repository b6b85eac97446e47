#!/usr/bin/env bash
# Builds the part of Qt that Windows Kelvane and its tests need (Core, Gui, Widgets, Test, the
# Windows and offscreen platform plugins, the Windows styles) for 64-bit Windows, from Debian's
# own source package of the Qt this system has, with Debian's MinGW-w64 compilers. The result
# is kept in a cache outside the clone and reused by every later run.
#
#   tools/qt-for-windows.sh          build it unless it is there; print its folder
#   tools/qt-for-windows.sh --cached print its folder if it is built; otherwise print where it
#                                    would be and fail, building nothing
#
# Only the folder goes to standard output; the build's own output goes to standard error.
# The build runs as many jobs as Ninja runs by default (the machine's cores);
# CMAKE_BUILD_PARALLEL_LEVEL=N in the environment runs N.
#
# The cache is $KELVANE_QT_WINDOWS_CACHE, by default /var/cache/kelvane when run as root and
# ~/.cache/kelvane otherwise; Qt goes in qt-<Debian version>-mingw-w64-<key> there, where the
# key is a short hash of all that makes it: this script and the apt code it sources, the
# configure options, the toolchain file, and the versions of the compilers and of CMake. A
# change to any of them builds a new Qt beside the old. The folder counts as built once its
# last step has written the file "built" into it; a build that stopped half-way is started
# again.
#
# The source is Debian's, fetched and checked through apt (tools/debian-apt.sh), and kept in the
# result's source/ folder as it was built: the .dsc and its tarballs, this script and what it
# sources, the toolchain file, and BUILD.txt with the configure line and the tools' versions.
# Needs the host's Qt development packages and the cross tools (./kelvane.sh windows installs
# them).
set -euo pipefail
exec 3>&1 1>&2

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tools/debian-apt.sh"
source "$tools/qt-cache.sh"
toolchain=$(cd "$tools/../cmake" && pwd)/mingw-w64-x86_64.cmake
cache=$(qt_cache_root "${KELVANE_QT_WINDOWS_CACHE:-}")

if ! version=$(host_qt_version); then
    echo "$cache (first the host's qt6-base-dev, which ./kelvane.sh windows installs)" >&3
    exit 1
fi

# Beside what every Qt here leaves out (tools/qt-cache.sh): zstd, and tablet events, whose header
# Debian's source does not carry. Shared libraries, as a Windows program's folder holds them.
# OpenGL stays at Qt's default, dynamic, and Direct2D on: the Windows plugin of this Qt does not
# build without the one, and its DirectWrite font engine comes with the other.
configure_options=("${qt_cache_common_options[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF)

# The tools that make this Qt, one a line: the compilers the toolchain file names and CMake,
# each with its own account of its version and the Debian package it comes from.
tool_versions() {
    local probe tool path package
    probe=$(mktemp "${TMPDIR:-/tmp}/qt-for-windows.XXXXXX.cmake")
    printf 'include("%s")\nforeach(language C CXX RC)\n  message("${CMAKE_${language}_COMPILER}")\nendforeach()\n' \
        "$toolchain" >"$probe"
    for tool in $(cmake -P "$probe" 2>&1) cmake; do
        path=$(command -v "$tool") || {
            echo "$0: no $tool, which the toolchain file names" >&2
            exit 1
        }
        path=$(readlink -f "$path")
        if package=$(dpkg-query -S "$path" 2>/dev/null); then
            package=${package%%:*}
            package="$package $(dpkg-query -W -f='${Version}' "$package")"
        else
            package="$path, from no Debian package"
        fi
        echo "$tool: $("$tool" --version | head -n 1); $package"
    done
    rm -f "$probe"
}
versions=$(tool_versions)
key=$({
    cat "$tools/qt-for-windows.sh" "$tools/debian-apt.sh" "$tools/qt-cache.sh" "$toolchain"
    printf '%s\n' "${configure_options[@]}" "$versions"
} | sha256sum | cut -c1-12)
prefix=$cache/qt-${version//[^A-Za-z0-9.+-]/_}-mingw-w64-$key
qt_cache_take "$@"

# ---- Debian's source of this Qt, kept with the result ----

fetch_debian_source qt6-base "$version" "$prefix/source"
cp "$tools/qt-for-windows.sh" "$tools/debian-apt.sh" "$tools/qt-cache.sh" "$toolchain" "$prefix/source/"

# ---- Qt for Windows ----

# Qt's own toolchain file, which the game's build uses, chain-loads the one Qt was built with
# from the path it was given: here the copy kept in source/, which lasts as long as this Qt
# (a checkout may not). The game's presets chain-load the checkout's instead
# (QT_CHAINLOAD_TOOLCHAIN_FILE), whose content the key says is the same.
qt_cache_build "Qt $version for 64-bit Windows, built $(date -u +%F) on Debian $(cat /etc/debian_version)
from Debian's source package qt6-base $version (the .dsc and tarballs here)
by qt-for-windows.sh (here, with debian-apt.sh and qt-cache.sh, which it sources, and the toolchain
file mingw-w64-x86_64.cmake), cache key $key; host C++ compiler: $(c++ --version | head -n 1)." \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/source/mingw-w64-x86_64.cmake" "${configure_options[@]}"
qt_cache_done "Qt $version for Windows"
