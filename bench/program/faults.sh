#!/usr/bin/env bash
# The window's responsiveness while devices misbehave, the whole program on
# the simulator:
#
#   bench/program/faults.sh [BUILD_DIR] probe [--only TEXT] [--period MS]
#   bench/program/faults.sh [BUILD_DIR] soak [--cycles N] [--period MS]
#
# probe (fault_probe): one line per product, link, phase and fault with the
# UI thread's worst and p99 delay for a post every 20 ms; about 5 minutes.
# soak (hotplug_soak): 40 unplug/replug cycles of every product and link,
# no-reply faults on every fifth; the worst delay, descriptors, threads and
# memory before and after, and whether every device streams again.
# Target once the device sessions run off the UI thread: worst < 1 s.
# The load of the machine is printed before and after: the delays depend on
# it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
mode="${2:-probe}"
shift $(( $# > 2 ? 2 : $# ))
case "$mode" in
  probe) bin="$build/fault_probe" ;;
  soak) bin="$build/hotplug_soak" ;;
  *) echo "faults.sh: probe or soak, not '$mode'" >&2; exit 2 ;;
esac
if [[ ! -x "$bin" ]]; then
  cmake --build "$build" --target "$(basename "$bin")" >/dev/null
fi
echo "load before: $(uptime)"
"$here/in_session.sh" "$bin" "$@"
echo "load after: $(uptime)"
