#!/usr/bin/env bash
# The capture program's CPU and wakes per thread while it captures a tone,
# and its wakes after the stop command, on a private session bus and a
# private PulseAudio server with a null sink (as the end-to-end test sets it
# up). Repeats the measurement; the machine's load average goes with each.
# Usage: bench/audio/run_capture_load.sh [build folder] [seconds] [repeats]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
SECONDS_="${2:-10}"
REPEATS="${3:-3}"
TOOL="$BUILD/bench/audio/capture_load"
[ -x "$TOOL" ] || { echo "no $TOOL (cmake --build $BUILD --target capture_load)" >&2; exit 2; }
[ -x "$BUILD/nx-rb31-audio" ] || { echo "no $BUILD/nx-rb31-audio" >&2; exit 2; }

if [ -z "${NXRB31_BENCH_BUS:-}" ]; then
  export NXRB31_BENCH_BUS=1
  exec dbus-run-session -- "$0" "$BUILD" "$SECONDS_" "$REPEATS" 2> >(grep -v "fd limit" >&2)
fi

PULSE_DIR="$(mktemp -d /tmp/nx-pulse-bench-XXXXXX)"
cleanup() {
  [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null || true
  rm -rf "$PULSE_DIR"
}
trap cleanup EXIT
HOME="$PULSE_DIR" XDG_RUNTIME_DIR="$PULSE_DIR" XDG_CONFIG_HOME="$PULSE_DIR" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_DIR/native" \
  -L "module-null-sink sink_name=nxbench rate=48000" 2>"$PULSE_DIR/log" &
PULSE_PID=$!
export PULSE_SERVER="unix:$PULSE_DIR/native"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "pulseaudio did not start" >&2; cat "$PULSE_DIR/log" >&2; exit 2; }

for i in $(seq "$REPEATS"); do
  echo "=== run $i"
  "$TOOL" --program "$BUILD/nx-rb31-audio" --seconds "$SECONDS_" --idle 5
done
