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
#
# The cache is $KELVANE_QT_WINDOWS_CACHE, by default /var/cache/kelvane when run as root and
# ~/.cache/kelvane otherwise; Qt goes in qt-<Debian version>-mingw-w64 there. The folder counts
# as built once its last step has written the file "built" into it; a build that stopped
# half-way is started again.
#
# The source comes from the Debian mirror apt already uses, through a private apt state of its
# own (the system's sources stay as they are), and apt checks it against the release's signed
# index before it is unpacked. Needs the host's Qt development packages and the cross tools
# (./kelvane.sh windows installs them).
set -euo pipefail
exec 3>&1 1>&2

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ $(id -u) -eq 0 ]]; then
    cache=${KELVANE_QT_WINDOWS_CACHE:-/var/cache/kelvane}
else
    cache=${KELVANE_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvane}
fi

# The Windows Qt must be the very version of the host's, whose moc, rcc and uic build for it.
# The version of the source package it was built from, which apt-get source asks for.
if ! version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null); then
    echo "$cache (first the host's qt6-base-dev, which ./kelvane.sh windows installs)" >&3
    exit 1
fi
prefix=$cache/qt-${version//[^A-Za-z0-9.+-]/_}-mingw-w64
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

work=$cache/qt-windows-build
mkdir -p "$cache"
exec 9>"$cache/.qt-windows.lock"
flock 9
print_if_built # another run may have built it while this one waited
rm -rf "$work" "$prefix"
mkdir -p "$work"

# ---- Debian's source of this Qt, through a private apt state ----

# The suites of the archive apt uses here, as deb-src entries.
debian_sources() {
    local codename mirror security
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mirror_of() { # label
        apt-cache policy | awk -v label="$1" '
            $1 ~ /^[0-9]+$/ && $2 ~ /^https?:/ { uri = $2 }
            /^ *release / && index($0, "l=" label ",") { print uri; exit }'
    }
    mirror=$(mirror_of Debian)
    security=$(mirror_of Debian-Security)
    cat <<EOF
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
}

echo "Fetching Debian's source of Qt $version"
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
debian_sources >"$work/apt/sources.list.d/debian-src.sources"
apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" -o APT::Sandbox::User=root
    -o Debug::NoLocking=1 -qq)
apt-get "${apt_private[@]}" update
(cd "$work" && apt-get "${apt_private[@]}" source --download-only "qt6-base=$version")
dpkg-source --no-check -x "$work"/qt6-base_*.dsc "$work/qtbase" >/dev/null

# ---- Qt for Windows ----

# The toolchain is kept beside the result: Qt's own toolchain file, which the game's build
# uses, loads it from there.
mkdir -p "$prefix/lib/cmake"
cp "$tools/../cmake/mingw-w64-x86_64.cmake" "$prefix/lib/cmake/mingw-w64-x86_64.cmake"

# Left out: what the game never uses (network, SQL, D-Bus, printing, concurrency, XML, JPEG
# and GIF images, zstd), and tablet events, whose header Debian's source does not carry.
# OpenGL stays at Qt's default, dynamic, and Direct2D on: the Windows plugin of this Qt does not
# build without the one, and its DirectWrite font engine comes with the other. Every
# third-party library is Qt's bundled copy.
cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_gif=OFF -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
cmake --build "$work/build" --parallel "${KELVANE_JOBS:-2}"
cmake --install "$work/build"
# Qt's own texts in Chinese: Debian's translations of this Qt (qt6-translations-l10n), the
# same files on every system.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$prefix/translations/"
# What whoever passes this Qt on must pass on with it: its licences, and Debian's account of the
# licence of every file of the source.
mkdir -p "$prefix/licenses"
cp "$work"/qtbase/LICENSES/*.txt "$prefix/licenses/"
cp "$work/qtbase/debian/copyright" "$prefix/licenses/debian-copyright"
echo "Qt $version for Windows, built $(date -u +%F)" >"$prefix/built"
rm -rf "$work"
echo "$prefix" >&3
