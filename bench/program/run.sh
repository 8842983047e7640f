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
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${2:-10}"
shift $(( $# > 2 ? 2 : $# ))
bin="$build/program_run"
if [[ ! -x "$bin" ]]; then
  cmake --build "$build" --target program_run >/dev/null
fi

# A private session bus, a throw-away user data folder, no display.
if [[ -z "${NXRB31_BENCH_BUS:-}" ]]; then
  export NXRB31_BENCH_BUS=1
  exec dbus-run-session -- "$0" "$build" "$seconds" "$@" 2> >(grep -v "fd limit" >&2)
fi
# NXRB31_BENCH_XVFB=1: under a real X server (Xvfb) instead of offscreen,
# which draws differently.
if [[ "${NXRB31_BENCH_XVFB:-}" == 1 && -z "${NXRB31_BENCH_IN_XVFB:-}" ]]; then
  export NXRB31_BENCH_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$seconds" "$@"
fi
if [[ -n "${NXRB31_BENCH_IN_XVFB:-}" ]]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$tmp/run}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

out=$("$bin" --seconds "$seconds" --plugs 10 "$@" 2>/dev/null)
echo "$out"

value() { sed -n "s/^$1=\([0-9.]*\).*/\1/p" <<<"$out"; }
cpu=$(value cpu_percent_of_one_core)
rss=$(value peak_rss_mb)
mouse=$(value frames_per_second_mouse)
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo "${2:-over target}"; fi; }
echo "cpu ${cpu}% of one core (target < 3): $(verdict "$cpu < 3")"
echo "peak memory ${rss} MB (target < 150): $(verdict "$rss < 150")"
echo "mouse ${mouse} frames/s (target >= 125): $(verdict "$mouse >= 125" "below target")"
