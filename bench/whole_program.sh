#!/usr/bin/env bash
# Whole-program figures for Kelvane, each against a bare-Qt baseline measured in the same run,
# in the same Xvfb, and the engine's per-tick figures. Prints a Markdown table.
#   bench/whole_program.sh <build dir> [samples]
# The build must include the benchmarks (-DKELVANE_BUILD_BENCH=ON, as the ci preset does).
# Needs Xvfb, xdotool and ImageMagick (packages xvfb, xdotool, imagemagick). Takes a few minutes.
set -euo pipefail

build=$(realpath "${1:?usage: $0 <build dir> [samples]}")
samples=${2:-10}
game=$build/ui/kelvane
probe=$build/bench/timer_probe
bare=$build/bench/bare_window
watch=$build/bench/screen_watch
engine=$build/bench/kelvane_bench
for exe in "$game" "$probe" "$bare" "$watch" "$engine"; do
    [[ -x $exe ]] || { echo "missing $exe: build with -DKELVANE_BUILD_BENCH=ON" >&2; exit 1; }
done

# ---- one X server for everything, with a plain black root and no window manager ----
# The display harness starts it, runs this script again inside it and stops it afterwards.
if [[ -z ${KELVANE_WHOLE_PROGRAM_DISPLAY:-} ]]; then
    exec "$watch" session --screen 1280x1024 -- env KELVANE_WHOLE_PROGRAM_DISPLAY=1 bash "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

log() { echo "$*" >&2; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "nan"; else printf "%.2f", a / b }'; }
fmt() { awk -v v="$2" -v f="$1" 'BEGIN { printf f, v }'; }
atmost() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "yes" : "no" }'; }
atleast() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b) ? "yes" : "no" }'; }

# ---- timer delivery: the board's timer against a bare QTimer in the same kind of loop ----
# Prints "<board median> <baseline median>" of the probe's <field> over the samples.
timer_pair() {
    local interval=$1 seconds=$2 key=$3 i
    : >"$work/t_board"
    : >"$work/t_base"
    for ((i = 0; i < samples; i++)); do
        "$probe" board "$interval" "$seconds" 2>/dev/null | field "$key" >>"$work/t_board"
        "$probe" qtimer "$interval" "$seconds" 2>/dev/null | field "$key" >>"$work/t_base"
    done
    echo "$(median <"$work/t_board") $(median <"$work/t_base")"
}

log "timer delivery at 1 ms ..."
read -r rate_board rate_base < <(timer_pair 1 3 per_second)
log "tick period error at 500 ms ..."
read -r err500_board err500_base < <(timer_pair 500 5 median_error_ms)
log "tick period error at 100 ms ..."
read -r err100_board err100_base < <(timer_pair 100 3 median_error_ms)

# ---- start-up and memory: the game against a bare window of the same size ----
colour=$("$watch" colour 2>/dev/null)
read -r win_w win_h < <("$watch" size "^Kelvane" -- "$game") || { echo "the game's window did not appear" >&2; exit 1; }

# The first frame is cheap to measure and noisy on a shared machine: three times the samples.
log "first frame, $((3 * samples)) samples each ..."
: >"$work/g_first"
: >"$work/b_first"
for ((i = 0; i < 3 * samples; i++)); do
    "$watch" -- "$game" 2>/dev/null | field first_frame_ms >>"$work/g_first"
    "$watch" -- "$bare" "$win_w" "$win_h" "$colour" 2>/dev/null | field first_frame_ms >>"$work/b_first"
done
game_first_frame_ms=$(grep -v timeout "$work/g_first" | median)
bare_first_frame_ms=$(grep -v timeout "$work/b_first" | median)

# Start is as noisy as the first frame: three times the samples, the first third of them also
# played for 4 s for the memory figure.
log "start, $((3 * samples)) samples each, and memory, $samples samples each ..."
for f in start_to_board_ms peak_rss_kb; do : >"$work/g_$f"; : >"$work/b_$f"; done
for ((i = 0; i < 3 * samples; i++)); do
    play=()
    ((i < samples)) && play=(--play 4)
    "$watch" --board "$colour" "${play[@]}" -- "$game" 2>/dev/null >"$work/g"
    "$watch" --board "$colour" "${play[@]}" -- "$bare" "$win_w" "$win_h" "$colour" 2>/dev/null >"$work/b"
    for f in start_to_board_ms peak_rss_kb; do
        field "$f" <"$work/g" | grep . >>"$work/g_$f" || true
        field "$f" <"$work/b" | grep . >>"$work/b_$f" || true
    done
done
for f in start_to_board_ms peak_rss_kb; do
    declare "game_$f=$(grep -v timeout "$work/g_$f" | median)"
    declare "bare_$f=$(grep -v timeout "$work/b_$f" | median)"
done
# ---- input and idling: key press to changed pixels, and wake-ups before Start, paused, running ----
responsive_samples=$(( samples < 9 ? 3 : samples / 3 ))
log "key latency and wake-ups, $responsive_samples samples each ..."
responsive_fields="key_isolated_median_ms key_isolated_p99_ms key_7ms_median_ms key_7ms_p99_ms wakeups_idle wakeups_paused wakeups_running"
for f in $responsive_fields; do : >"$work/g_$f"; : >"$work/b_$f"; done
for ((i = 0; i < responsive_samples; i++)); do
    "$watch" --wakeups 3 --board "$colour" --keys 100 -- "$game" 2>/dev/null >"$work/g"
    "$watch" --wakeups 3 --board "$colour" --keys 100 -- "$bare" "$win_w" "$win_h" "$colour" 2>/dev/null >"$work/b"
    for f in $responsive_fields; do
        field "$f" <"$work/g" >>"$work/g_$f"
        field "$f" <"$work/b" >>"$work/b_$f"
    done
done
for f in $responsive_fields; do
    declare "game_$f=$(grep -v timeout "$work/g_$f" | median)"
    declare "bare_$f=$(grep -v timeout "$work/b_$f" | median)"
done

peak_game_mib=$(fmt %.1f "$(awk -v k="$game_peak_rss_kb" 'BEGIN { print k / 1024 }')")
peak_bare_mib=$(fmt %.1f "$(awk -v k="$bare_peak_rss_kb" 'BEGIN { print k / 1024 }')")

# ---- engine: one tick with its drawing, against the 1 ms floor interval ----
log "engine benchmarks ..."
# Off-screen, as the engine draws on an image; one filter a run, as the CSV needs one set of counters.
QT_QPA_PLATFORM=offscreen "$engine" --benchmark_filter='BM_ontick' --benchmark_format=csv 2>/dev/null >"$work/tick.csv"
QT_QPA_PLATFORM=offscreen "$engine" --benchmark_filter='BM_game' --benchmark_format=csv 2>/dev/null >"$work/game.csv"
# The CPU time of the median row, in microseconds.
tick_us=$(awk -F, '$1 == "\"BM_ontick/repeats:10_median\"" { f = ($5 == "ns") ? 0.001 : ($5 == "ms") ? 1000 : 1; printf "%.1f", $4 * f }' "$work/tick.csv")
# BM_game's last column is its time_per_tick counter, in seconds.
game_tick_us=$(awk -F, '$1 == "\"BM_game/repeats:10_median\"" { printf "%.1f", $NF * 1e6 }' "$work/game.csv")

# ---- the table ----
cat <<TABLE
| Figure | Kelvane | Baseline | Ratio | Goal | Met? |
|---|---|---|---|---|---|
| Ticks delivered per second at the 1 ms interval | $(fmt %.0f "$rate_board") | $(fmt %.0f "$rate_base") (bare QTimer) | $(ratio "$rate_board" "$rate_base") | ≥ 950 | $(atleast "$rate_board" 950) |
| Median tick-period error at 500 ms | $(fmt %.2f "$err500_board") ms | $(fmt %.2f "$err500_base") ms (bare QTimer) | $(ratio "$err500_board" "$err500_base") | ≤ 1 ms | $(atmost "$err500_board" 1) |
| Median tick-period error at 100 ms | $(fmt %.2f "$err100_board") ms | $(fmt %.2f "$err100_base") ms (bare QTimer) | $(ratio "$err100_board" "$err100_base") | ≤ 1 ms | $(atmost "$err100_board" 1) |
| Process start to first painted window | $(fmt %.1f "$game_first_frame_ms") ms | $(fmt %.1f "$bare_first_frame_ms") ms (bare window) | $(ratio "$game_first_frame_ms" "$bare_first_frame_ms") | ≤ 1.10× | $(atmost "$(ratio "$game_first_frame_ms" "$bare_first_frame_ms")" 1.10) |
| "开始" to first painted board | $(fmt %.1f "$game_start_to_board_ms") ms | $(fmt %.1f "$bare_start_to_board_ms") ms (bare window) | $(ratio "$game_start_to_board_ms" "$bare_start_to_board_ms") | ≤ 1.10× | $(atmost "$(ratio "$game_start_to_board_ms" "$bare_start_to_board_ms")" 1.10) |
| Key press to changed pixels, presses alone: median | $(fmt %.1f "$game_key_isolated_median_ms") ms | $(fmt %.1f "$bare_key_isolated_median_ms") ms (bare window) | $(ratio "$game_key_isolated_median_ms" "$bare_key_isolated_median_ms") | — | — |
| Key press to changed pixels, presses alone: 99th percentile | $(fmt %.1f "$game_key_isolated_p99_ms") ms | $(fmt %.1f "$bare_key_isolated_p99_ms") ms (bare window) | $(ratio "$game_key_isolated_p99_ms" "$bare_key_isolated_p99_ms") | ≤ 16.7 ms | $(atmost "$game_key_isolated_p99_ms" 16.7) |
| Key press to changed pixels, presses 7 ms apart: median | $(fmt %.1f "$game_key_7ms_median_ms") ms | $(fmt %.1f "$bare_key_7ms_median_ms") ms (bare window) | $(ratio "$game_key_7ms_median_ms" "$bare_key_7ms_median_ms") | — | — |
| Key press to changed pixels, presses 7 ms apart: 99th percentile | $(fmt %.1f "$game_key_7ms_p99_ms") ms | $(fmt %.1f "$bare_key_7ms_p99_ms") ms (bare window) | $(ratio "$game_key_7ms_p99_ms" "$bare_key_7ms_p99_ms") | ≤ 16.7 ms | $(atmost "$game_key_7ms_p99_ms" 16.7) |
| Wake-ups a second before Start | $(fmt %.1f "$game_wakeups_idle") | $(fmt %.1f "$bare_wakeups_idle") (bare window) | — | 0 | $(atmost "$game_wakeups_idle" 0) |
| Wake-ups a second while paused | $(fmt %.1f "$game_wakeups_paused") | $(fmt %.1f "$bare_wakeups_paused") (bare window after Start) | — | 0 | $(atmost "$game_wakeups_paused" 0) |
| Wake-ups a second while running at 500 ms | $(fmt %.1f "$game_wakeups_running") | $(fmt %.1f "$bare_wakeups_running") (bare window after Start) | — | ≤ 5 | $(atmost "$game_wakeups_running" 5) |
| Peak resident memory, game played 4 s | $peak_game_mib MiB | $peak_bare_mib MiB (bare window) | $(ratio "$game_peak_rss_kb" "$bare_peak_rss_kb") | ≤ 1.10× | $(atmost "$(ratio "$game_peak_rss_kb" "$bare_peak_rss_kb")" 1.10) |
| One tick with its drawing (engine, CPU) | $tick_us µs | 1000 µs (1 ms interval) | $(ratio "$tick_us" 1000) | ≤ 20 µs | $(atmost "$tick_us" 20) |
| Mean tick over a whole game (engine, CPU) | $game_tick_us µs | 1000 µs (1 ms interval) | $(ratio "$game_tick_us" 1000) | — | — |

Medians of $samples runs each (first frame and Start: $((3 * samples)); key latency and wake-ups: $responsive_samples, 100 presses each; engine: 10 repetitions), one Xvfb, $(nproc) CPUs, load average at the end $(cut -d' ' -f1-3 /proc/loadavg).
TABLE
