#!/usr/bin/env python3
"""Wakes and CPU per thread of a running process over a time window.

For every thread of PID: its name (comm), voluntary context switches per
second (each is one sleep the thread woke from) and CPU per thread, measured
between two readings of /proc/PID/task/*/{status,stat} SECONDS apart.
Threads that started or ended inside the window are marked.

Usage:
  thread_wakes.py [-n SECONDS] PID
  thread_wakes.py [-n SECONDS] [-w WARMUP] -- COMMAND [ARGS...]
      starts COMMAND, waits WARMUP seconds, measures, then ends it.
Threads are grouped by name with --by-name (one line per name, summed).
"""
import argparse
import os
import signal
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def read_task(pid, tid):
    base = f"/proc/{pid}/task/{tid}"
    try:
        with open(f"{base}/comm") as f:
            name = f.read().strip()
        voluntary = 0
        with open(f"{base}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    voluntary = int(line.split()[1])
        with open(f"{base}/stat") as f:
            # The name may hold spaces and parentheses: split after the last ')'.
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / TICK  # utime + stime
        return name, voluntary, cpu
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def snapshot(pid):
    tasks = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        t = read_task(pid, tid)
        if t:
            tasks[int(tid)] = t
    return tasks


def measure(pid, seconds):
    before = snapshot(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    after = snapshot(pid)
    elapsed = time.monotonic() - t0
    rows = []
    for tid in sorted(set(before) | set(after)):
        b, a = before.get(tid), after.get(tid)
        name = (a or b)[0]
        mark = "" if a and b else ("started" if a else "ended")
        wakes = (a[1] if a else b[1]) - (b[1] if b else 0)
        cpu = (a[2] if a else b[2]) - (b[2] if b else 0)
        rows.append((tid, name, wakes / elapsed, 100.0 * cpu / elapsed, mark))
    return rows, elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-n", "--seconds", type=float, default=10.0)
    ap.add_argument("-w", "--warmup", type=float, default=3.0)
    ap.add_argument("--by-name", action="store_true")
    ap.add_argument("target", nargs="+", help="PID, or -- COMMAND [ARGS...]")
    args = ap.parse_args()

    proc = None
    if len(args.target) == 1 and args.target[0].isdigit():
        pid = int(args.target[0])
    else:
        proc = subprocess.Popen(args.target)
        pid = proc.pid
        time.sleep(args.warmup)
        if proc.poll() is not None:
            sys.exit(f"{args.target[0]} ended early with {proc.returncode}")
    try:
        rows, elapsed = measure(pid, args.seconds)
    finally:
        if proc:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()

    if args.by_name:
        merged = {}
        for _, name, w, c, _m in rows:
            n, tw, tc = merged.get(name, (0, 0.0, 0.0))
            merged[name] = (n + 1, tw + w, tc + c)
        rows = [(n, name, w, c, "") for name, (n, w, c) in sorted(merged.items())]
        print(f"{'threads':>7}  {'name':<16} {'wakes/s':>8} {'cpu %':>7}")
    else:
        print(f"{'tid':>7}  {'name':<16} {'wakes/s':>8} {'cpu %':>7}")
    for first, name, w, c, mark in rows:
        print(f"{first:>7}  {name:<16} {w:>8.2f} {c:>7.2f} {mark}")
    total_w = sum(r[2] for r in rows)
    total_c = sum(r[3] for r in rows)
    print(f"{'':>7}  {'(all)':<16} {total_w:>8.2f} {total_c:>7.2f}   over {elapsed:.1f} s")


if __name__ == "__main__":
    main()
