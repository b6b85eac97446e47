#!/bin/sh
# kelvane.exe carries the game's icon: its icon group MAINICON holds every size of
# resources/kelvane.ico (16, 32, 48 and 256 pixels), each image the same as the one drawn for
# that size, read with icoutils.
#   test_windows_icon.sh KELVANE_EXE KELVANE_ICO
set -eu
exe=$1
ico=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wrestool --extract --type=group_icon --name=MAINICON --output="$work/exe.ico" "$exe"
[ -s "$work/exe.ico" ] || { echo "kelvane.exe has no icon group MAINICON" >&2; exit 1; }
sizes() { icotool --list "$1" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2x\3/p' | sort; }
if [ "$(sizes "$work/exe.ico")" != "$(sizes "$ico")" ]; then
    echo "kelvane.exe's icon has the sizes $(sizes "$work/exe.ico" | tr '\n' ' ')," \
        "the game's icon $(sizes "$ico" | tr '\n' ' ')" >&2
    exit 1
fi
# icotool names each image after its file, its index and its size: game_1_16x16x4.png.
cp "$ico" "$work/game.ico"
icotool --extract --output="$work" "$work/exe.ico" 2>/dev/null
icotool --extract --output="$work" "$work/game.ico" 2>/dev/null
count=0
for image in "$work"/game_*.png; do
    name=$(basename "$image" | sed 's/^game_/exe_/')
    if ! cmp -s "$image" "$work/$name"; then
        echo "kelvane.exe's icon differs from the game's at $(basename "$image")" >&2
        exit 1
    fi
    count=$((count + 1))
done
echo "kelvane.exe carries the game's icon, all $count sizes: $(sizes "$ico" | tr '\n' ' ')"
