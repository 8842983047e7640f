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

# The update check against a service on this machine: every product is told
# that version 0200 is there.
port_file="$work/update-port"
python3 - "$port_file" <<'PY' &
import http.server, json, sys
class Service(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        body = json.dumps({"name": "product", "version": "0200", "version_name": "2.0.0",
                           "path": "fw/update.bin", "device_id": 1}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Service)
with open(sys.argv[1], "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
service=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
checked="$(NXRB31_UPDATE_URL="http://127.0.0.1:$(cat "$port_file")/api/" /usr/bin/nx-rb31 --simulate --check-updates)" ||
  { kill "$service"; echo "package.sh: the installed program's update check failed" >&2; exit 1; }
kill "$service"
echo "$checked"
grep -q "V0200" <<<"$checked" || { echo "package.sh: the update check did not show the service's version" >&2; exit 1; }

# What the package installed, against the expected list of its files
# (folders, and links to folders such as the library's, left out).
installed_files() { dpkg -L nx-rb31 | while read -r f; do [ -d "$f" ] || echo "$f"; done | sort; }
if ! diff -u packaging/package-manifest.txt <(installed_files); then
  echo "package.sh: the installed files differ from packaging/package-manifest.txt" >&2
  exit 1
fi

cleanup
installed=0
if dpkg -s nx-rb31 >/dev/null 2>&1; then
  echo "package.sh: nx-rb31 is still installed after the purge" >&2
  exit 1
fi
while read -r f; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    echo "package.sh: $f is left after the purge" >&2
    exit 1
  fi
done < packaging/package-manifest.txt
echo "package.sh: $deb built, checked, installed, run and purged (folder $work)"
