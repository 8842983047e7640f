#!/usr/bin/env bash
# Runs one of the benches of the whole program, BIN [ARGS...], the way they
# all run: on a private session bus, with a throw-away user data folder, and
# offscreen (NXRB31_BENCH_XVFB=1: under a real X server, Xvfb, which draws
# differently). The program's standard output is passed on; Qt's noise on
# standard error is dropped unless NXRB31_BENCH_STDERR=1.
# NXRB31_BENCH_INI: lines for the program's settings file (NX-RB31.ini),
# e.g. $'[Lighting]\nRepeatUnchangedFrames=1' to send every light frame.
#
#   bench/program/in_session.sh BIN [ARGS...]
set -euo pipefail
if [[ -z "${NXRB31_BENCH_BUS:-}" ]]; then
  export NXRB31_BENCH_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "fd limit" >&2)
fi
if [[ "${NXRB31_BENCH_XVFB:-}" == 1 && -z "${NXRB31_BENCH_IN_XVFB:-}" ]]; then
  export NXRB31_BENCH_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
if [[ -n "${NXRB31_BENCH_IN_XVFB:-}" ]]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$tmp/run}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
if [[ -n "${NXRB31_BENCH_INI:-}" ]]; then
  mkdir -p "$XDG_CONFIG_HOME/NX-RB31"
  printf '%s\n' "$NXRB31_BENCH_INI" > "$XDG_CONFIG_HOME/NX-RB31/NX-RB31.ini"
fi
if [[ "${NXRB31_BENCH_STDERR:-}" == 1 ]]; then
  "$@"
else
  "$@" 2>/dev/null
fi
