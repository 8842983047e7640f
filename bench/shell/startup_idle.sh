#!/usr/bin/env bash
# Start-up and idle cost of the program with no devices, offscreen:
#   1. from process start to the main window shown (median of N runs),
#   2. CPU used while idle over 10 s (all threads, from /proc schedstat).
# Usage: bench/shell/startup_idle.sh [build folder] [runs]
set -euo pipefail
BUILD="${1:-$(dirname "$0")/../../build}"
RUNS="${2:-15}"
BIN="$(cd "$BUILD" && pwd)/nx-rb31"
[ -x "$BIN" ] || { echo "no program at $BIN" >&2; exit 2; }

# One private session bus for every run.
if [ -z "${NXRB31_BENCH_BUS:-}" ]; then
  export NXRB31_BENCH_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "fd limit" >&2)
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

python3 - "$BIN" "$RUNS" <<'PY'
import os, signal, statistics, subprocess, sys, time

binary, runs = sys.argv[1], int(sys.argv[2])

# 1. start to shown
times = []
for _ in range(runs):
    t0 = time.time_ns()
    out = subprocess.run([binary, "--exit-when-shown"], capture_output=True, text=True, timeout=30)
    shown = [l for l in out.stdout.splitlines() if l.startswith("shown-at-ns ")]
    if out.returncode != 0 or not shown:
        sys.exit(f"run failed: {out.returncode} {out.stderr}")
    times.append((int(shown[0].split()[1]) - t0) / 1e6)
times.sort()
print(f"start to shown: median {statistics.median(times):.1f} ms, "
      f"min {times[0]:.1f} ms, max {times[-1]:.1f} ms over {runs} runs (target < 500 ms)")

# 2. idle CPU over 10 s
def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total

proc = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(2.0)  # past start-up and the first fit of the window
c0, t0 = cpu_ns(proc.pid), time.monotonic()
time.sleep(10.0)
c1, t1 = cpu_ns(proc.pid), time.monotonic()
proc.send_signal(signal.SIGTERM)
code = proc.wait(timeout=10)
share = (c1 - c0) / 1e9 / (t1 - t0) * 100
print(f"idle: {share:.3f} % of one core over {t1 - t0:.1f} s, "
      f"{(c1 - c0) / 1e6:.1f} ms CPU (target < 0.5 %); exit code after SIGTERM {code}")
PY
