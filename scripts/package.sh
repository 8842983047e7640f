#!/usr/bin/env bash
# Builds the Debian package from this tree, checks it with lintian, installs
# it, runs the installed program once on the simulator and purges it again.
# Exits non-zero when any step fails. The package is built in a temporary
# copy of the tree (dpkg-buildpackage writes beside the source folder); the
# .deb and the lintian report are left in the folder it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --package

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

work="$(mktemp -d "${TMPDIR:-/tmp}/nx-rb31-package.XXXXXX")"
mkdir "$work/nx-rb31"
tar --exclude=./build --exclude=./.git --exclude='./build-*' -cf - . | tar -xf - -C "$work/nx-rb31"

(cd "$work/nx-rb31" && dpkg-buildpackage -us -uc -b -j"$(nproc)")
deb="$(ls "$work"/nx-rb31_*.deb)"
changes="$(ls "$work"/nx-rb31_*.changes)"

lintian --fail-on error,warning --info "$changes" | tee "$work/lintian.txt"

installed=0
cleanup() {
  [ "$installed" -eq 1 ] && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q nx-rb31 >/dev/null
  return 0
}
trap cleanup EXIT
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
installed=1

listed="$(/usr/bin/nx-rb31 --simulate --list-devices)"
echo "$listed"
[ -n "$listed" ] || { echo "package.sh: the installed program listed no simulated device" >&2; exit 1; }

cleanup
installed=0
if dpkg -s nx-rb31 >/dev/null 2>&1; then
  echo "package.sh: nx-rb31 is still installed after the purge" >&2
  exit 1
fi
echo "package.sh: $deb built, checked, installed, run and purged (folder $work)"
