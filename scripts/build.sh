#!/usr/bin/env bash
# Configures (once) and builds the project into build/.
# The build tree is for running and testing here: Ninja, mold when present
# and debug information kept in .dwo files beside the objects (see
# docs/building.md). A tree made earlier with another generator is
# configured afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
configure_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
