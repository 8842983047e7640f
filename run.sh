#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts build/nx-rb31 with
# the arguments given (for example: ./run.sh --simulate).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh >&2
exec ./build/nx-rb31 "$@"
