#!/usr/bin/env bash
# The whole program with every simulated product attached, offscreen, for
# SECONDS (default 10): the mouse streams its light frames on the 5 ms entry
# timer, the keyboard, mouse pad and headset are attached and stream theirs.
# Prints the CPU share of the whole process (the in-process simulator
# included), its peak memory, the light frames each simulated device took per
# second, and the time from plugging the mouse's cable to its entry shown.
#
#   bench/program/run.sh [BUILD_DIR] [SECONDS] [extra program options]
#
# Targets: CPU < 3 % of one core, peak memory < 150 MB, mouse >= 125 frames/s.
# Extra options go to the program, e.g. --simulate=mouse,pad,headset.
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
export QT_QPA_PLATFORM=offscreen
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
