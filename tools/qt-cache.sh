# shellcheck shell=bash
# What the scripts that build Qt for another platform share (sourced, bash, by
# tools/qt-for-windows.sh and tools/qt-for-web.sh): where the cache is, which Qt the host has,
# the "built" mark and the lock that let one run build a Qt and every later run reuse it, and
# the source and licences kept with the result.
#
# A script sets `prefix` (the Qt's folder in the cache) and `versions` (the tools that make it),
# calls qt_cache_take "$@" before it builds anything, fetches the source into $prefix/source,
# builds it with qt_cache_build and ends with qt_cache_done.

# What every Qt made here is configured with: Ninja, the host's Qt for its moc, rcc and uic,
# nothing but the libraries, none of what the game never uses (network, SQL, D-Bus, printing,
# concurrency, XML, JPEG and GIF images), and Qt's bundled copy of every third-party library.
qt_cache_common_options=(-G Ninja
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF)

# qt_cache_root OVERRIDE: the cache folder, OVERRIDE when it is set; otherwise /var/cache/kelvane
# when run as root and ~/.cache/kelvane for anyone else.
qt_cache_root() {
    if [[ -n ${1:-} ]]; then
        echo "$1"
    elif [[ $(id -u) -eq 0 ]]; then
        echo /var/cache/kelvane
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/kelvane"
    fi
}

# host_qt_version: the version of the source package of the host's Qt, whose moc, rcc and uic
# build for the Qt made here, which must therefore be the very same version.
host_qt_version() {
    dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null
}

# Ends the script with the folder on the script's standard output (descriptor 3) when that Qt
# is built.
qt_cache_print_if_built() {
    if [[ -f $prefix/built ]]; then
        echo "$prefix" >&3
        exit 0
    fi
}

# qt_cache_take [--cached]: ends the script at once with the folder when the Qt is built, or
# with the folder and status 1 when only asked whether it is (--cached). Otherwise takes the
# Qt's lock, so that one run builds it while the others wait, and leaves an empty folder and
# an empty work folder ($prefix.build, in `work`) to build in.
qt_cache_take() {
    qt_cache_print_if_built
    if [[ ${1:-} == --cached ]]; then
        echo "$prefix" >&3
        exit 1
    fi
    work=$prefix.build
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    qt_cache_print_if_built # another run may have built it while this one waited
    rm -rf "$work" "$prefix"
    mkdir -p "$work" "$prefix"
}

# qt_cache_keep_licences: what whoever passes this Qt on must pass on with it, from the source
# unpacked in $prefix/source/qt6-base: its licences, and Debian's account of the licence of
# every file of the source.
qt_cache_keep_licences() {
    mkdir -p "$prefix/licenses"
    cp "$prefix"/source/qt6-base/LICENSES/*.txt "$prefix/licenses/"
    cp "$prefix/source/qt6-base/debian/copyright" "$prefix/licenses/debian-copyright"
}

# qt_cache_build ABOUT OPTION...: configures the source unpacked in $prefix/source/qt6-base with
# the OPTIONs, builds all of it (installing stops at any target that was not built) and installs
# it into $prefix with Qt's own texts in Chinese (qt6-translations-l10n, the same files on every
# system) and its licences. Then writes how it was built beside the source it was built from:
# $prefix/source/BUILD.txt, with ABOUT (lines saying what this Qt is), the configure line and
# the tools' `versions`.
qt_cache_build() {
    local about=$1
    shift
    local configure=(cmake -S "$prefix/source/qt6-base" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" "$@")
    "${configure[@]}"
    cmake --build "$work/build"
    cmake --install "$work/build"
    mkdir -p "$prefix/translations"
    cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$prefix/translations/"
    qt_cache_keep_licences
    {
        echo "$about"
        echo
        echo "Configure line (the source unpacked with dpkg-source -x into qt6-base):"
        printf ' %q' "${configure[@]}"
        echo
        echo
        echo "Tools:"
        echo "$versions"
        echo "ninja: $(ninja --version)"
    } >"$prefix/source/BUILD.txt"
}

# qt_cache_done DESCRIPTION: marks the Qt built, removes the work folder and the unpacked source
# (the .dsc and its tarballs stay in source/), and prints the folder.
qt_cache_done() {
    rm -rf "$prefix/source/qt6-base" "$work"
    echo "$1, built $(date -u +%F)" >"$prefix/built"
    echo "$prefix" >&3
}
