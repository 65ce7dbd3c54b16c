#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those present.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ clang-14 libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libfftw3-dev libpugixml-dev
  libpixman-1-dev
  libfreetype-dev fonts-dejavu-core # the font generator
  libzita-convolver-dev
  libsndfile1-dev sndfile-programs sox # audio-file tests and benchmark only
  libcairo2-dev
  libx11-dev libxext-dev libxrandr-dev libxcomposite-dev # the X11 window system (Composite: screenshots off the screen)
  libxtst-dev libxres-dev xvfb # X11 tests: synthetic input, server resource counts, a private server
  openbox # the X11 tests that need a window manager start it on a server of their own
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "deps.sh: not root and no sudo here; as root, install: ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
