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
#
# The cache is $KELVANE_QT_WEB_CACHE, by default /var/cache/kelvane when run as root and
# ~/.cache/kelvane otherwise; Qt goes in qt-<Debian version>-wasm there. The folder counts as
# built once its last step has written the file "built" into it; a build that stopped half-way is
# started again.
#
# The source comes from the Debian mirror apt already uses, through a private apt state of its
# own (the system's sources stay as they are), and apt checks it against the release's signed
# index before it is unpacked. Needs the host's Qt development packages (whose moc, rcc and uic
# build for this Qt), emscripten and dpkg-dev (./kelvane.sh web installs them).
set -euo pipefail
exec 3>&1 1>&2

if [[ $(id -u) -eq 0 ]]; then
    cache=${KELVANE_QT_WEB_CACHE:-/var/cache/kelvane}
else
    cache=${KELVANE_QT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvane}
fi

if ! version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null); then
    echo "$cache (first the host's qt6-base-dev, which ./kelvane.sh web installs)" >&3
    exit 1
fi
prefix=$cache/qt-${version//[^A-Za-z0-9.+-]/_}-wasm
# Ends the script with the folder when that Qt is built.
print_if_built() {
    if [[ -f $prefix/built ]]; then
        echo "$prefix" >&3
        exit 0
    fi
}
print_if_built
if [[ ${1:-} == --cached ]]; then
    echo "$prefix" >&3
    exit 1
fi

# Debian's emscripten lives in /usr/share/emscripten; Qt finds its compilers and toolchain
# through EMSDK, and that folder is enough for it.
emscripten=/usr/share/emscripten
if [[ ! -x $emscripten/emcc ]]; then
    echo "$0: no emscripten in $emscripten (the package emscripten, which ./kelvane.sh web installs)" >&2
    exit 1
fi
export EMSDK=$emscripten

work=$cache/qt-web-build
mkdir -p "$cache"
exec 9>"$cache/.qt-web.lock"
flock 9
print_if_built # another run may have built it while this one waited
rm -rf "$work" "$prefix"
mkdir -p "$work"

# ---- Debian's source of this Qt, through a private apt state ----

# fetch_debian_source PACKAGE VERSION DIR: the source package PACKAGE at VERSION, fetched from
# the deb-src suites of the archive apt uses here and checked against its signed index, unpacked
# into DIR.
fetch_debian_source() {
    local package=$1 source_version=$2 into=$3 codename mirror security state
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mirror_of() { # label
        apt-cache policy | awk -v label="$1" '
            $1 ~ /^[0-9]+$/ && $2 ~ /^https?:/ { uri = $2 }
            /^ *release / && index($0, "l=" label ",") { print uri; exit }'
    }
    mirror=$(mirror_of Debian)
    security=$(mirror_of Debian-Security)
    state=$(mktemp -d "$work/apt.XXXXXX")
    mkdir -p "$state/sources.list.d" "$state/lists/partial" "$state/cache/archives/partial" "$state/download"
    cat >"$state/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: ${security:-http://deb.debian.org/debian-security}
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    local apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources.list.d"
        -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" -o APT::Sandbox::User=root
        -o Debug::NoLocking=1 -qq)
    apt-get "${apt_private[@]}" update
    (cd "$state/download" && apt-get "${apt_private[@]}" source --download-only "$package=$source_version")
    dpkg-source --no-check -x "$state/download/${package}_"*.dsc "$into" >/dev/null
    rm -rf "$state"
}

echo "Fetching Debian's source of Qt $version"
fetch_debian_source qt6-base "$version" "$work/qtbase"

# ---- Qt for WebAssembly ----

# Static, as Qt for the web is, and cut for size. Left out: what the game never uses (network,
# SQL, D-Bus, printing, concurrency, XML, the test library, JPEG and GIF images). OpenGL stays:
# this Qt's wasm plugin compiles its raster backing store only with it, though the game never
# makes a GL context. Every third-party library is Qt's bundled copy.
cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$emscripten/cmake/Modules/Platform/Emscripten.cmake" \
    -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DBUILD_SHARED_LIBS=OFF \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
# All of it: installing stops at any target that was not built.
cmake --build "$work/build"
cmake --install "$work/build"
# Qt's own texts in Chinese (qt6-translations-l10n), which the page carries as a resource.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$prefix/translations/"
# What whoever passes this Qt on must pass on with it: its licences, and Debian's account of the
# licence of every file of the source.
mkdir -p "$prefix/licenses"
cp "$work"/qtbase/LICENSES/*.txt "$prefix/licenses/"
cp "$work/qtbase/debian/copyright" "$prefix/licenses/debian-copyright"
echo "Qt $version for WebAssembly, emscripten $(dpkg-query -W -f='${Version}' emscripten), built $(date -u +%F)" >"$prefix/built"
rm -rf "$work"
echo "$prefix" >&3
