#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those
# that are missing: a second run never calls apt-get.
#   scripts/deps.sh          what ./run.sh and ./test.sh need
#   scripts/deps.sh --fuzz   and clang for the fuzz targets (docs/fuzzing.md)
#   scripts/deps.sh --package  and what scripts/package.sh needs to build and
#                              check the Debian package
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config googletest libgtest-dev libbenchmark-dev
  # The build tree is generated for Ninja and linked with mold.
  ninja-build mold
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev fonts-dejavu-core fonts-noto-cjk
  libjsoncpp-dev libcurl4-openssl-dev libudev-dev libevdev-dev libdbus-1-dev
  dbus xvfb xauth umockdev libumockdev-dev
  # The audio capture program: libpulse for the capture, KissFFT for the
  # spectrum; its end-to-end test runs a private PulseAudio server and plays
  # a tone with pacat.
  libpulse-dev libkissfft-dev pulseaudio pulseaudio-utils
  libasound2-dev
  # Desktop integration: the icons are drawn from their SVG at build time,
  # and the desktop entry and the metainfo are validated by the tests.
  librsvg2-bin desktop-file-utils appstream
)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi
if [ "${1:-}" = "--package" ]; then
  PACKAGES+=(debhelper dpkg-dev lintian python3)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -q
# No fsync after each unpacked file: a machine that crashes while installing
# is set up again anyway.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
