#!/bin/bash
# The Windows packages of a cross-built Kelvane, as a Windows user gets them, each in a new,
# empty Wine prefix:
# - the zip holds the game's folder and nothing of the build tree; unpacked, the game in it is
#   played through a whole game, and removing the folder removes all of it;
# - the installer, run silently, for the current user (its default) and for all users
#   (/AllUsers): it puts the folder in the user's programs folder or in Program Files, with one
#   Start-menu entry that names the game in it and a complete entry in the list of programs
#   (HKCU or HKLM); the game the entry names is played; the uninstaller then takes away every
#   file and every registry key that the installer made.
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
# The installer says what it installs (its version resource, UTF-16 texts each after its key).
version_texts=$(wrestool --extract --type=16 --raw "$installer" | iconv -f UTF-16LE -t UTF-8 | tr '\0' '\n' | grep -a -v '^$')
for pair in "ProductName Kelvane" "ProductVersion 2.9" "FileVersion 2.9"; do
    read -r key text <<<"$pair"
    grep -a -A1 "$key\$" <<<"$version_texts" | tail -1 | grep -qx "$text" ||
        fail "the installer's $key is not $text"
done
echo "zip: $(du -k "$zip" | cut -f1) KiB; installer: $(du -k "$installer" | cut -f1) KiB;" \
    "unpacked: $(unzip -l "$zip" | tail -1 | awk '{print int($1 / 1024)}') KiB"

# What the game's folder holds: the program, Qt's and MinGW's libraries, the platform plugin and
# the style, Qt's Chinese texts, qt.conf, the README that lists them and the licences; nothing else.
expected=$(sort <<'EOF'
Qt6Core.dll
Qt6Gui.dll
Qt6Widgets.dll
README.txt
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
    registry >"$work/$1.registry"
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
# The prefix's registry, less what Wine itself writes anew at every start: the machine's
# hardware and devices (HKLM\Hardware, as on Windows, and HKLM\System, where Wine keeps its
# display driver's keys, the displays' modes and the devices it enumerates, with the processors'
# speed and the devices' names changing from one start to the next), the dates of its drivers and
# its passing system parameters. Nothing the game or its installer writes is under either.
registry() {
    local hive
    for hive in HKLM HKCU; do
        wine reg export "$hive" "$work/$hive.reg" /y >/dev/null 2>&1 || fail "wine reg export $hive failed"
        iconv -f UTF-16LE -t UTF-8 "$work/$hive.reg" | tr -d '\r' |
            awk '/^\[/ { key = tolower($0) # key names are not case-sensitive
                          skip = index(key, "[hkey_local_machine\\system\\") == 1 ||
                                 index(key, "[hkey_local_machine\\hardware\\") == 1 ||
                                 index(key, "[hkey_current_user\\software\\wine\\temporary system parameters") == 1 }
                 !skip && !/^"DriverDateData"=/'
    done
}
# Nothing is left of what was put in the prefix: no file, no registry key or value.
nothing_left() { # name what
    files >"$work/$1.after"
    local left
    left=$(comm -13 "$work/$1.before" "$work/$1.after")
    [[ -z $left ]] || fail "$2 left behind:"$'\n'"$left"
    registry >"$work/$1.registry.after"
    left=$(diff "$work/$1.registry" "$work/$1.registry.after" || true)
    [[ -z $left ]] || fail "$2 left in the registry:"$'\n'"$left"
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
# install_as mode (CurrentUser or AllUsers) folder-of-the-game start-menu uninstall-key
install_as() {
    local mode=$1 installed=$2 menu=$3 key=$4
    new_prefix "installer-$mode"
    local option=()
    [[ $mode == AllUsers ]] && option=(/AllUsers)
    wine "$installer" /S "${option[@]}"
    wineboot --shutdown >/dev/null 2>&1
    wineserver --wait
    local folder=$WINEPREFIX/drive_c/$installed
    [[ -f $folder/kelvane.exe ]] || fail "the installer ($mode) put no kelvane.exe in $installed"
    # One entry in the Start menu, the game's; no folder of entries, no uninstaller's entry.
    local entries
    entries=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/*' -name '*.lnk' | sed 's|.*/Start Menu/||')
    [[ $entries == "Programs/Kelvane.lnk" ]] || fail "the installer ($mode) made the Start-menu entries: $entries"
    local entry=$WINEPREFIX/drive_c/$menu/Kelvane.lnk
    [[ -f $entry ]] || fail "the installer ($mode) made no Start-menu entry in $menu"
    # The shortcut names its target and its working folder in UTF-16.
    local target windows_folder
    windows_folder="C:\\$(tr '/' '\\' <<<"$installed")"
    target=$(strings -e l "$entry")
    # (the folder whole, or its names one by one in the shortcut's list of items).
    local joined
    joined=$(tr '\n' '\\' <<<"$target")
    grep -qx 'kelvane.exe' <<<"$target" &&
        { grep -qxF "$windows_folder" <<<"$target" || [[ $joined == *"${windows_folder#C:\\}\\kelvane.exe"* ]]; } ||
        fail "the Start-menu entry does not name $windows_folder\\kelvane.exe: $target"
    # The entry in the list of programs, as Windows' Settings read it.
    local listed
    listed=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "Kelvane is not in the list of programs ($key)"
    local value
    for value in "DisplayName REG_SZ Kelvane" "DisplayVersion REG_SZ 2.9" "Publisher REG_SZ Kelvane" \
        "DisplayIcon REG_SZ $windows_folder\\kelvane.exe,0" "HelpLink REG_SZ https://" "URLInfoAbout REG_SZ https://" \
        "NoModify REG_DWORD 0x1" "NoRepair REG_DWORD 0x1" "EstimatedSize REG_DWORD 0x" \
        "UninstallString REG_SZ \"$windows_folder\\Uninstall.exe\" /$mode"; do
        read -r name type text <<<"$value"
        grep -qF -- "$name    $type    $text" <<<"$listed" || fail "the list of programs lacks $name $type $text:"$'\n'"$listed"
    done
    # The size in KiB, as the folder holds it.
    local size expected
    size=$(sed -n 's/.*EstimatedSize    REG_DWORD    0x\([0-9a-f]*\).*/\1/p' <<<"$listed")
    expected=$(du -sk --apparent-size "$folder" | cut -f1)
    (( 16#$size > expected * 9 / 10 && 16#$size <= expected )) ||
        fail "EstimatedSize is $((16#$size)) KiB for a folder of $expected KiB"
    play_in "$windows_folder" "$windows_folder\\kelvane.exe" "Start-menu entry ($mode)"
    wine "$windows_folder\\Uninstall.exe" /S
    wineserver --wait
    [[ ! -e $folder ]] || fail "the uninstaller left $installed: $(ls -A "$folder")"
    nothing_left "installer-$mode" "the game installed for $mode, once uninstalled,"
    echo "installer ($mode): installed in $installed, its Start-menu entry's game played to its end," \
        "uninstalled; nothing left in files or registry"
}
user=$(whoami)
install_as CurrentUser "users/$user/AppData/Local/Programs/Kelvane" \
    "users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
install_as AllUsers "Program Files/Kelvane" "ProgramData/Microsoft/Windows/Start Menu/Programs" \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
