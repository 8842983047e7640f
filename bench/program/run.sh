#!/usr/bin/env bash
# The whole program with every simulated product attached, offscreen, for
# SECONDS (default 10): each device with a lighting model streams its light
# frames on its own streaming thread. Prints the CPU share of the whole process
# (the in-process simulator included), its peak memory, the light frames each
# simulated device took per second, the wake-ups per second of the program's
# threads by name and of the simulator's apart, the program's wake-ups per
# delivered frame, the UI thread's delay for a post every 10 ms (p50, p99,
# worst) and the time from plugging the mouse's cable to its entry shown.
#
#   bench/program/run.sh [BUILD_DIR] [SECONDS] [extra program options]
#
# Targets: CPU < 3 % of one core, peak memory < 150 MB, mouse >= 125 frames/s,
# at most 3 program wake-ups per delivered frame plus 30 a second for the
# picture, UI delay p99 < 8 ms and worst < 50 ms.
# Extra options go to the program, e.g. --simulate=mouse,pad,headset; --sync
# synchronises every connected device (one colour cycle) before measuring.
# NXRB31_BENCH_XVFB=1: under Xvfb instead of offscreen (in_session.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${2:-10}"
shift $(( $# > 2 ? 2 : $# ))
bin="$build/program_run"
if [[ ! -x "$bin" ]]; then
  cmake --build "$build" --target program_run >/dev/null
fi

out=$("$here/in_session.sh" "$bin" --seconds "$seconds" --plugs 10 "$@")
echo "$out"

value() { sed -n "s/^$1=\([0-9.]*\).*/\1/p" <<<"$out"; }
cpu=$(value cpu_percent_of_one_core)
rss=$(value peak_rss_mb)
mouse=$(value frames_per_second_mouse)
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo "${2:-over target}"; fi; }
echo "cpu ${cpu}% of one core (target < 3): $(verdict "$cpu < 3")"
echo "peak memory ${rss} MB (target < 150): $(verdict "$rss < 150")"
echo "mouse ${mouse} frames/s (target >= 125): $(verdict "$mouse >= 125" "below target")"
