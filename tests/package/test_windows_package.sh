#!/bin/bash
# The Windows packages of a cross-built Kelvane, as a Windows user gets them, each in a new,
# empty Wine prefix:
# - the zip holds the game's folder and nothing of the build tree; unpacked, the game in it is
#   played through a whole game, and removing the folder removes all of it;
# - the installer, run silently, puts the folder in Program Files with a Start-menu entry that
#   names the game in it and an entry in the system's list of programs; the game the entry names
#   is played; the uninstaller then takes away all that the installer put there.
# A game is played by the end-to-end test given (the harness's e2e_game_over) on Xvfb under
# openbox. Wine 8 here cannot open a shortcut of a 64-bit installer itself without its 32-bit
# part, so the entry is read and the program it names started in the folder it names.
#
#   test_windows_package.sh WINDOWS_BUILD E2E_GAME_OVER
set -euo pipefail
build=$1
play=$2
work=$(mktemp -d)
prefixes=()
clean_up() {
    local prefix
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    rm -rf "$work"
}
trap clean_up EXIT
fail() {
    echo "windows package: $*" >&2
    exit 1
}
export WINEDEBUG=-all
# Wine's menu builder writes a prefix's Start-menu entries into the desktop menus of the user's
# home; here the home is the test's own, so that nothing reaches the real one.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

(cd "$build" && cpack -G ZIP && cpack -G NSIS) >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
# The packages' name, as the build's CPack settings give it.
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
zip=$build/$name.zip
installer=$build/$name.exe
[[ -n $name && -f $zip && -f $installer ]] || fail "cpack made no $name.zip and $name.exe in $build"
echo "zip: $(du -k "$zip" | cut -f1) KiB; installer: $(du -k "$installer" | cut -f1) KiB;" \
    "unpacked: $(unzip -l "$zip" | tail -1 | awk '{print int($1 / 1024)}') KiB"

# What the game's folder holds: the program, Qt's and MinGW's libraries, the platform plugin and
# the style, Qt's Chinese texts, qt.conf and the licences; nothing else.
expected=$(sort <<'EOF'
Qt6Core.dll
Qt6Gui.dll
Qt6Widgets.dll
kelvane.exe
libgcc_s_seh-1.dll
libstdc++-6.dll
libwinpthread-1.dll
platforms/qwindows.dll
qt.conf
styles/STYLE.dll
translations/qtbase_zh_CN.qm
EOF
)
unzip -Z1 "$zip" >"$work/zip.list"
# The one style plugin is the Qt version's own (windowsvista, or modernwindows from Qt 6.7).
held=$(sed 's|^[^/]*/||' "$work/zip.list" | grep -v '/$' | grep -v '^licenses/' |
    sed 's|^styles/q[a-z]*style\.dll$|styles/STYLE.dll|' | sort)
[[ $held == "$expected" ]] || fail "the zip holds, besides its licences:"$'\n'"$held"
for licence in Kelvane/GPL-3.0-or-later.txt Qt/LGPL-3.0-only.txt Qt/debian-copyright MinGW/gcc-mingw-w64-base.txt; do
    grep -q "/licenses/$licence\$" "$work/zip.list" || fail "the zip lacks licenses/$licence"
done

# A new, empty prefix, and the list of its files to hold the prefix against afterwards.
new_prefix() { # name
    export WINEPREFIX=$work/$1
    prefixes+=("$WINEPREFIX")
    # Made, then shut down: its session started without a display, which the game needs.
    wineboot --init >/dev/null 2>&1
    wineboot --shutdown >/dev/null 2>&1
    wineserver --wait
    files >"$work/$1.before"
}
# The prefix's files, less Wine's own temporary files and the Windows folder Wine keeps.
files() {
    (cd "$WINEPREFIX/drive_c" && find . -type f -o -type l) | grep -v -e '^./windows/' -e '/Temp/' | sort
}
# Plays a whole game with `program` (a Windows path) started in `folder` (a Windows path).
play_in() { # folder program
    local launcher=$work/launch-$(basename "$WINEPREFIX")
    # The prefix is named here for the game the harness starts, on the harness's display, once
    # no earlier session of the prefix (begun without a display) is left.
    printf '#!/bin/sh\nexport WINEPREFIX="%s" HOME="%s" WINEDEBUG=-all\nwineserver --wait\ncd "%s" && exec wine "%s" "$@"\n' \
        "$WINEPREFIX" "$HOME" "$(winepath -u "$1")" "$2" >"$launcher"
    chmod +x "$launcher"
    KELVANE_E2E_GAME=$launcher KELVANE_DISPLAY=xvfb-openbox QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
        "$play" >"$work/play.log" 2>&1 || {
        cat "$work/play.log" >&2
        fail "the game from the $3 did not play through"
    }
}
# Nothing is left of what was put in the prefix, but what `except` matches.
nothing_left() { # name what
    files >"$work/$1.after"
    local left
    left=$(comm -13 "$work/$1.before" "$work/$1.after")
    [[ -z $left ]] || fail "$2 left behind:"$'\n'"$left"
}

# ---- the zip ----
new_prefix zip
folder='C:\Games'
mkdir -p "$WINEPREFIX/drive_c/Games"
unzip -q "$zip" -d "$WINEPREFIX/drive_c/Games"
game="$folder\\$(basename "$zip" .zip)"
play_in "$game" "$game\\kelvane.exe" zip
rm -rf "$WINEPREFIX/drive_c/Games"
nothing_left zip "the unpacked game, once its folder was removed,"
echo "zip: unpacked, played to its end, removed; nothing left"

# ---- the installer ----
new_prefix installer
wine "$installer" /S
wineboot --shutdown >/dev/null 2>&1
wineserver --wait
installed="$WINEPREFIX/drive_c/Program Files/Kelvane"
[[ -f $installed/kelvane.exe ]] || fail "the installer put no kelvane.exe in Program Files\\Kelvane"
entry=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Kelvane/Kelvane.lnk' | head -1)
[[ -n $entry ]] || fail "the installer made no Start-menu entry Kelvane"
# The shortcut names its target and its working folder in UTF-16.
target=$(strings -e l "$entry")
grep -qx 'kelvane.exe' <<<"$target" && grep -qx 'C:\\Program Files\\Kelvane' <<<"$target" ||
    fail "the Start-menu entry does not name Program Files\\Kelvane\\kelvane.exe: $target"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "Kelvane is not in the system's list of programs"
play_in 'C:\Program Files\Kelvane' 'C:\Program Files\Kelvane\kelvane.exe' "Start-menu entry"
wine "$(winepath -w "$installed/Uninstall.exe")" /S
wineserver --wait
[[ ! -e $installed ]] || fail "the uninstaller left Program Files\\Kelvane: $(ls -A "$installed")"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left Kelvane in the list of programs"
nothing_left installer "the installed game, once uninstalled,"
echo "installer: installed, its Start-menu entry's game played to its end, uninstalled; nothing left"
