#!/usr/bin/env bash
# Measures the CPU of a process that holds a simulated mouse and keyboard
# attached, with their reader threads waiting and nothing happening.
#
#   bench/link_idle/run.sh [BUILD_DIR] [SECONDS]
#
# Runs the baseline (simulator alone), the attached case and the attached
# case with both lighting threads ticking, each for SECONDS (default 10), and
# checks the attached figure against the target of 0.5 % of one core.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
seconds="${2:-10}"
window=$(awk -v s="$seconds" 'BEGIN { print s - 0.5 }')
bin="$build/bench/link_idle/link_idle_hold"
if [[ ! -x "$bin" ]]; then
  cmake --build "$build" --target link_idle_hold >/dev/null
fi

# The process's own figure, and the kernel's view of it from outside.
measure() {
  local mode="$1" out pid ticks0 ticks1 hz
  hz=$(getconf CLK_TCK)
  "$bin" --seconds "$seconds" --mode "$mode" >"$tmp/$mode.out" &
  pid=$!
  # The program settles for 0.2 s, then measures for SECONDS: sample inside
  # that window, well before it exits.
  sleep 0.3
  ticks0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$window"
  ticks1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  wait "$pid"
  out=$(cat "$tmp/$mode.out")
  echo "$out proc_stat_percent=$(awk -v a="$ticks0" -v b="$ticks1" -v s="$window" -v hz="$hz" \
    'BEGIN { printf "%.3f", 100 * (b - a) / hz / s }')"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
measure baseline
attached=$(measure attached)
echo "$attached"
measure lighting

percent=$(sed -n 's/.*cpu_percent_of_one_core=\([0-9.]*\).*/\1/p' <<<"$attached")
if awk -v p="$percent" 'BEGIN { exit !(p < 0.5) }'; then
  echo "idle links: ${percent}% of one core (target < 0.5%): ok"
else
  echo "idle links: ${percent}% of one core (target < 0.5%): over target"
  exit 1
fi
