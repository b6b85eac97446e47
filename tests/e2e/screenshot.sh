#!/usr/bin/env bash
# Takes a picture of the game in play, as shown in the README: starts a private X server,
# runs the game on it, starts a game from the menu, drops a few pieces, pauses while the next
# one falls and saves the main window as a PNG.
#
#   tests/e2e/screenshot.sh <output.png> [path/to/kelvane]
#
# Without a second argument it takes the first game built by the presets (ci, release, debug).
# Needs Xvfb, xdotool, xwd and ImageMagick's convert (all installed by `./kelvane.sh deps`).
set -euo pipefail

if (($# < 1 || $# > 2)); then
    echo "usage: $0 <output.png> [path/to/kelvane]" >&2
    exit 2
fi
out=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
game=${2:-}
if [[ -z $game ]]; then
    for preset in ci release debug; do
        if [[ -x $root/build/$preset/ui/kelvane ]]; then
            game=$root/build/$preset/ui/kelvane
            break
        fi
    done
fi
if [[ -z $game || ! -x $game ]]; then
    echo "no game executable found; build one first (./kelvane.sh test) or name it" >&2
    exit 1
fi

work=$(mktemp -d)
server_pid=
game_pid=
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Polls `$@` every 0.1 s until it succeeds, at most $1 tenths of a second.
retry() {
    local tries=$1
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server_pid=$!
retry 100 test -s "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

mkdir -m 700 "$work/runtime"
env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 "$game" &
game_pid=$!

find_window() { window=$(xdotool search --onlyvisible --pid "$game_pid" --name '^Kelvane' 2>/dev/null | head -n1) && [[ -n $window ]]; }
retry 200 find_window || { echo "the game window did not appear" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 0.5

# There is no window manager: keyboard focus follows the pointer. "游戏" is the first caption
# on the menu bar; in its open menu Down selects "开始" and Return starts the game.
xdotool mousemove $((X + 20)) $((Y + 10)) click 1
sleep 0.5
xdotool key Down Return
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))

# Drop a few pieces in different columns, each turned once, then let the next one fall a
# little and pause it in mid-air.
for moves in "Left Left Left Left Left" "Right Right Right Right Right" "Left Left" "Right Right" \
    "Left Left Left Left" "" "Right Right Right Right"; do
    sleep 0.6
    # shellcheck disable=SC2086 # one key name per word
    xdotool key --delay 30 $moves Up
    xdotool key --delay 15 $(printf 'Down %.0s' {1..20})
done
sleep 1.8
xdotool key Return
sleep 0.3

xwd -id "$window" -silent | convert xwd:- "png:$out"
echo "saved $out"
