#!/usr/bin/env bash
# One entry point for building, running and testing Kelvane on Debian 13 or Debian 12.
#   ./kelvane.sh run    install what is missing, build the release and launch the game
#   ./kelvane.sh test   install what is missing, build with warnings as errors and run every test
#   ./kelvane.sh sanitize  the same test suite built with the address, undefined-behaviour and leak sanitizers
#   ./kelvane.sh windows   cross-build the game for Windows with its tests, run them and the game under
#                          Wine, and make its release: the zip, the installer, Qt's source as built
#                          and their SHA-256 sums
#   ./kelvane.sh web    build the game as a web page (Qt for the web built once and cached) and
#                       test it in headless Chromium and Firefox; the site is left in build/web/site, its
#                       source archive and SHA256SUMS in build/web/release. On Debian 12 it
#                       runs itself inside a fresh Debian 13 root
#   ./kelvane.sh deps   only install what is missing for run, test and sanitize
# Builds run as many jobs as Ninja runs by default (the machine's cores); CMAKE_BUILD_PARALLEL_LEVEL=N
# in the environment runs N, here and in the scripts that build Qt (tools/qt-for-*.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Qt's tools and the game read and write UTF-8; where the locale is not (a bare root, a cron job),
# take the one every Debian system has.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
    export LC_ALL=C.UTF-8
fi

# Building and playing: compiler, CMake, Qt 6 (X11 and Wayland) with its own texts in Chinese,
# fonts for the Chinese texts with stand-ins for Arial (Liberation Sans, metric-compatible) and
# Verdana (DejaVu Sans), and scdoc for the manual page the build makes.
play_packages=(g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland
    qt6-translations-l10n fonts-wqy-microhei fonts-liberation fonts-dejavu-core scdoc)
# What the tests add: Qt's private headers (a window test switches accessibility on), Google
# Benchmark, an X server and its tools for the end-to-end tests, strace for the file-access test,
# the release's own clang with its sanitizer and fuzzer runtimes and the symbolizer that names the
# functions in their reports (the unversioned names follow each release's default version), and
# the Debian packaging and desktop-metadata tools for the package test: the package's checker,
# the manual page's reader, and the licence checker.
test_packages=("${play_packages[@]}" qt6-base-private-dev libbenchmark-dev xvfb xauth xdotool x11-utils x11-apps imagemagick
    strace clang libclang-rt-dev llvm appstream desktop-file-utils dpkg-dev file lintian man-db reuse)
# The real desktops: a window manager and its control tool for X11; a Wayland compositor run
# headless, its screenshot and key tools, and what our own virtual-pointer client is built from;
# the accessibility bus and the screen readers' library; XTEST and DAMAGE for the key probe.
test_packages+=(openbox wmctrl sway grim wtype libwayland-bin libwayland-dev wayland-protocols pkgconf
    dbus at-spi2-core python3-pyatspi libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev)

# Windows: the MinGW-w64 cross compiler (posix threads), what checks and unpacks Debian's Qt source
# (tools/qt-for-windows.sh: the archive's keyring and xz; dpkg-source comes with the test
# packages' dpkg-dev), Wine to run the tests and the game, NSIS for the installer, icoutils to
# read the program's icon, unzip for the package test; and all the tests need besides.
windows_packages=("${test_packages[@]}" g++-mingw-w64-x86-64-posix debian-archive-keyring xz-utils wine wine64 nsis icoutils unzip)

# The web page (Debian 13): emscripten, the host's Qt for moc, rcc and uic, what unpacks Debian's
# Qt source (tools/qt-for-web.sh), the fonts the page carries and fonttools to cut them down,
# Qt's Chinese texts, and for the browser tests Node.js with npm, Chromium, Firefox ESR and a
# native compiler for the board reader they share with the desktop tests.
web_packages=(emscripten cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev debian-archive-keyring xz-utils
    ca-certificates fonttools fonts-liberation fonts-dejavu-core fonts-wqy-microhei qt6-translations-l10n gzip
    nodejs npm chromium firefox-esr g++)

missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
    done
}

ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]})) || return 0
    local line="apt-get install -y --no-install-recommends ${missing[*]}"
    if [[ $(id -u) -ne 0 ]]; then
        echo "Kelvane needs packages that are not installed. As root, run:" >&2
        echo "  apt-get update && $line" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive $line
}

# Configures, builds and tests preset PRESET. With QT, the folder of the Qt a cross build is made
# with, a build made with another Qt (one built before a change to what makes it) is configured
# afresh, as its cache would keep the other.
build_and_test() {
    local preset=$1 qt=${2:-} fresh=()
    local cache=build/$preset/CMakeCache.txt
    if [[ -n $qt && -f $cache ]] &&
        ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt/lib/cmake/Qt6/qt.toolchain.cmake" "$cache"; then
        fresh=(--fresh)
    fi
    cmake --preset "$preset" "${fresh[@]}"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
}

case "${1:-}" in
run)
    ensure_packages "${play_packages[@]}"
    cmake --preset release
    cmake --build --preset release
    exec build/release/ui/kelvane
    ;;
test)
    ensure_packages "${test_packages[@]}"
    build_and_test ci
    ;;
sanitize)
    ensure_packages "${test_packages[@]}"
    build_and_test asan
    ;;
windows)
    ensure_packages "${windows_packages[@]}"
    KELVANE_QT_WINDOWS=$(tools/qt-for-windows.sh)
    export KELVANE_QT_WINDOWS
    build_and_test windows "$KELVANE_QT_WINDOWS"
    # The game itself under Wine: the Linux build's end-to-end scenarios and the package test,
    # run against the Windows build from a build of their own (build/windows-e2e).
    build_and_test windows-e2e
    # The release: the zip, the installer, Qt's source as built and the SHA-256 sums of the three.
    cmake --build --preset windows --target windows_release
    ;;
web)
    # Debian 12's emscripten (3.1.6) and Qt (6.4) are older than the page needs: there it is
    # built in a fresh Debian 13 root, with Qt for the web kept in this machine's cache, and the
    # site and its source archive copied back here.
    # (Debian testing and unstable carry no VERSION_ID: they are newer than any release.)
    if [[ $(. /etc/os-release && echo "${VERSION_ID:-99}") -lt 13 ]]; then
        if [[ $(id -u) -ne 0 ]]; then
            echo "On Debian 12 the web page is built in a Debian 13 root, which needs root: run sudo $0 web" >&2
            exit 1
        fi
        cache=${KELVANE_QT_WEB_CACHE:-/var/cache/kelvane}
        mkdir -p "$cache"
        exec tools/fresh-root.sh --share "$cache" --bring-back build/web/site --bring-back build/web/release trixie ./kelvane.sh web
    fi
    ensure_packages "${web_packages[@]}"
    KELVANE_QT_WEB=$(tools/qt-for-web.sh)
    export KELVANE_QT_WEB EMSDK=/usr/share/emscripten
    (cd tests/web && npm ci --no-audit --no-fund)
    build_and_test web "$KELVANE_QT_WEB"
    # The browser tests, from a native build as the desktop's tests are (preset web-e2e).
    build_and_test web-e2e
    cmake --build --preset web --target web_release
    echo "The web site: $PWD/build/web/site; its source archive and SHA256SUMS: $PWD/build/web/release"
    ;;
deps)
    ensure_packages "${test_packages[@]}"
    ;;
*)
    echo "usage: $0 run | test | sanitize | windows | web | deps" >&2
    exit 2
    ;;
esac
