#!/usr/bin/env bash
# Sets up a Debian machine for the magazine, builds it, and runs it or its tests.
#   scripts/dev.sh run    build and open the magazine in a window
#   scripts/dev.sh test   build and run every test
#   scripts/dev.sh setup [PACKAGE...]   only install what the build needs, and the packages named
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libxmp-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev
  console-data tecnoballz-data
  xvfb xauth xdotool libx11-dev tidy
  python3 ffmpeg stress-ng
)

install_missing_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  # The package lists are fetched once: again only when they are over an hour old.
  if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -60 -print -quit 2>/dev/null)" ]; then
    $sudo apt-get update
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc)"
}

case "${1:-}" in
  run)
    install_missing_packages
    build
    exec build/apps/quill
    ;;
  setup)
    packages+=("${@:2}")
    install_missing_packages
    ;;
  test)
    install_missing_packages
    build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test|setup [PACKAGE...]" >&2
    exit 64
    ;;
esac
