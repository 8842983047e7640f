#!/usr/bin/env bash
# Wakes and CPU per thread of the program, idle, window shown offscreen, on a
# private session bus.
# Usage: bench/wakes/run.sh [build folder] [seconds] [program arguments...]
#   bench/wakes/run.sh build 10                 no device (hidraw back end)
#   bench/wakes/run.sh build 10 --simulate      the simulated devices
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../../build}"
SECONDS_="${2:-10}"
shift $(( $# > 2 ? 2 : $# ))
BIN="$(cd "$BUILD" && pwd)/nx-rb31"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 2; }

if [ -z "${NXRB31_BENCH_BUS:-}" ]; then
  export NXRB31_BENCH_BUS=1
  exec dbus-run-session -- "$0" "$BUILD" "$SECONDS_" "$@" 2> >(grep -v "fd limit" >&2)
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
exec python3 "$HERE/thread_wakes.py" -n "$SECONDS_" -w 3 -- "$BIN" "$@"
