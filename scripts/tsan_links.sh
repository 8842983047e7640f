#!/usr/bin/env bash
# Builds the device-link thread tests with ThreadSanitizer into build-tsan/
# and runs them; any race report fails the run. NXRB31_SKIP_TSAN=1 skips it.
#   scripts/tsan_links.sh          build, then run
#   scripts/tsan_links.sh build    build only
#   scripts/tsan_links.sh run      run what was built
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${NXRB31_SKIP_TSAN:-0}" = 1 ]; then
  echo "ThreadSanitizer run of the link tests skipped"
  exit 0
fi
step="${1:-all}"
if [ "$step" = all ] || [ "$step" = build ]; then
  source scripts/configure.sh
  # -O1, as ThreadSanitizer advises: reports keep their lines, the compile is quicker.
  configure_tree build-tsan -DNXRB31_TSAN=ON -DNXRB31_BUILD_GUI=OFF -DNXRB31_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
  cmake --build build-tsan -j"$(nproc)" --target link_threads_tests
fi
if [ "$step" = all ] || [ "$step" = run ]; then
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
    ctest --test-dir build-tsan -L link_threads --output-on-failure -j"$(nproc)" --timeout 300
fi
