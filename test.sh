#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh

# The ThreadSanitizer build of the link tests compiles while the main suite
# runs: the suite mostly waits on simulated devices and timers and leaves
# the cores half idle. Its output is shown once the suite is done.
tsan_log="$(mktemp)"
./scripts/tsan_links.sh build >"$tsan_log" 2>&1 &
tsan_build=$!

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# Three tests a core at once, for the same reason.
suite=0
(cd build && ctest --output-on-failure -j"$(($(nproc) * 3))" --timeout 600) || suite=$?

tsan=0
wait "$tsan_build" || tsan=$?
if [ "$tsan" -ne 0 ]; then
  cat "$tsan_log"
  echo "The ThreadSanitizer build of the link tests failed" >&2
else
  tail -n 1 "$tsan_log"
  ./scripts/tsan_links.sh run || tsan=$?
fi
rm -f "$tsan_log"
[ "$suite" -eq 0 ] && [ "$tsan" -eq 0 ]
