#!/usr/bin/env bash
# Sets up a Debian machine for the magazine, builds it, and runs it or its tests.
#   scripts/dev.sh run    build and open the magazine in a window
#   scripts/dev.sh test   build and run every test (the browser edition's included)
#   scripts/dev.sh web    build the browser edition into build-web/
#   scripts/dev.sh serve  build it and serve it on http://localhost:8000/ (PORT=... for another)
#   scripts/dev.sh setup [PACKAGE...]   only install what the build needs, and the packages named
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libxmp-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev
  console-data tecnoballz-data
  xvfb xauth xdotool libx11-dev tidy
  python3 ffmpeg stress-ng
  emscripten chromium firefox-esr dpkg-dev nodejs
)
# npm comes with some builds of node; Debian's own is a package of its own.
command -v npm >/dev/null || packages+=(npm)
# Parallel build jobs (JOBS=... to share the machine).
jobs="${JOBS:-$(nproc)}"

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
  cmake --build build -j "$jobs"
}

# Debian's emscripten runs its JavaScript tools with the system's node modules.
export NODE_PATH=/usr/share/nodejs

# libxmp for WebAssembly, from Debian's source package of the libxmp the native build links, so
# that the browser plays what the desktop plays. The source line is given to apt for this step
# only (its own lists and cache in build-web/apt): the machine's apt set-up is not changed.
web_libxmp() {
  local prefix=build-web/libxmp
  [ -f "$prefix/lib/libxmp.a" ] && return 0
  local version codename uri apt_dir
  version="$(dpkg-query -W -f='${Version}' libxmp-dev)"
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  uri="$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 2>/dev/null | grep -m1 -v security || true)"
  apt_dir="$PWD/build-web/apt"
  rm -rf "$apt_dir" build-web/libxmp-source
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial" build-web/libxmp-source
  echo "deb-src ${uri:-http://deb.debian.org/debian/} $codename main" >"$apt_dir/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  "${apt[@]}" update
  (cd build-web/libxmp-source && "${apt[@]}" source "libxmp=$version")
  local source
  source="$(find build-web/libxmp-source -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | head -n1)"
  (cd "$source" &&
    emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$PWD/../../libxmp" \
      --disable-shared --enable-static CFLAGS=-Os &&
    emmake make -j "$jobs" &&
    emmake make install)
}

# The browser edition: the native build's tools make the content, emscripten compiles the rest.
web() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs" --target quill_crunch quill_textpack quill_romfont_gen quill_palette \
    quill_picture quill_articles quill_fontpack quill_listing quill_drvpack quill_modcompose quill_icon
  web_libxmp
  PKG_CONFIG_LIBDIR="$PWD/build-web/libxmp/lib/pkgconfig" \
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DQUILL_NATIVE_BUILD="$PWD/build" \
      -DCMAKE_FIND_ROOT_PATH="$PWD/build-web/libxmp"
  cmake --build build-web -j "$jobs"
  ls -l build-web/quill.html build-web/index.html build-web/quill-page.js build-web/quill-sound.js build-web/quill.js \
    build-web/quill.wasm build-web/QUILLDAT.DAT build-web/Music.mod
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
  web)
    install_missing_packages
    web
    ;;
  serve)
    install_missing_packages
    web
    echo "Serving the magazine on http://localhost:${PORT:-8000}/"
    exec python3 -m http.server --bind 127.0.0.1 --directory build-web "${PORT:-8000}"
    ;;
  test)
    install_missing_packages
    # The browser edition first; a web build that fails leaves no page, so its test fails
    # while the native tests still run.
    if ! "$0" web; then
      echo "dev.sh: the web build failed" >&2
      rm -f build-web/quill.js build-web/quill.wasm
    fi
    (cd tests/web && npm ci --no-audit --no-fund)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_WEB_TESTS=ON
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: $0 run|test|web|serve|setup [PACKAGE...]" >&2
    exit 64
    ;;
esac
