#!/usr/bin/env bash
# Sets up a Debian machine for the magazine, builds it, and runs it or its tests.
#   scripts/dev.sh run    build and open the magazine in a window
#   scripts/dev.sh test   build and run every test (the browser edition's included)
#   scripts/dev.sh web    build the browser edition into build-web/
#   scripts/dev.sh serve  build it and serve it on http://localhost:8000/ (PORT=... for another)
#   scripts/dev.sh setup [PACKAGE...]   only install what the build needs, and the packages named
#   scripts/dev.sh libxmp [TOOLCHAIN]   only build the patched libxmp (native by default), print its folder
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev
  console-data tecnoballz-data
  xvfb xauth xdotool libx11-dev tidy
  python3 ffmpeg stress-ng
  emscripten chromium dpkg-dev nodejs patch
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

# What every build needs: the packages, then libxmp for the host.
setup_machine() {
  install_missing_packages
  libxmp_build native
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
}

# Debian's emscripten runs its JavaScript tools with the system's node modules.
export NODE_PATH=/usr/share/nodejs

# libxmp, built from Debian's source package (the version below) with every patch of
# patches/libxmp applied, as a static library for one toolchain, into build-deps/libxmp/TOOLCHAIN:
#   native   the host's gcc (the window, the runner, the tests, the Debian package)
#   web      emscripten (the browser edition)
#   windows  mingw-w64 (the Windows edition)
#   asan     the host's gcc with AddressSanitizer and UBSan (scripts/sanitize.sh asan)
#   fuzz     clang instrumented for libFuzzer, AddressSanitizer and UBSan (scripts/fuzz.sh)
# The source is fetched once into build-deps/libxmp/source with the source line given to apt
# for this step only (its own lists and cache): the machine's apt set-up is not changed. A
# toolchain's build is redone when the patches change.
libxmp_version=4.5.0-2
libxmp_sanitizers="-fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined"
libxmp_build() {
  local toolchain=$1 prefix="$PWD/build-deps/libxmp/$1"
  local stamp
  stamp="$libxmp_version $(cat patches/libxmp/*.patch | sha256sum | cut -c1-16)"
  [ -f "$prefix/lib/libxmp.a" ] && [ "$(cat "$prefix/stamp" 2>/dev/null)" = "$stamp" ] && return 0
  local configure=(./configure --prefix="$prefix" --disable-shared --enable-static)
  case "$toolchain" in
    native) configure+=(CFLAGS="-O2 -g") ;;
    web) configure=(emconfigure "${configure[@]}" --host=wasm32-unknown-emscripten CFLAGS=-Os) ;;
    windows) configure+=(--host=x86_64-w64-mingw32 CFLAGS="-O2") ;;
    # Left shifts of negative samples are everywhere in its mixer and do what gcc and clang
    # define them to do; everything else UBSan reports stops the program.
    asan) configure+=(CFLAGS="-g -O1 -fno-omit-frame-pointer $libxmp_sanitizers") ;;
    fuzz) configure+=(CC=clang CFLAGS="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link $libxmp_sanitizers") ;;
    *) echo "dev.sh: no libxmp toolchain $toolchain (native, web, windows, asan, fuzz)" >&2; return 64 ;;
  esac
  libxmp_source
  local work
  work="$(mktemp -d)"
  cp -r build-deps/libxmp/source/libxmp-"${libxmp_version%-*}" "$work/libxmp"
  for patch in patches/libxmp/*.patch; do patch -s -d "$work/libxmp" -p1 <"$patch"; done
  rm -rf "$prefix"
  (cd "$work/libxmp" && "${configure[@]}" >configure.log && make -j "$jobs" >make.log && make install >/dev/null) ||
    { tail -n 30 "$work"/libxmp/*.log >&2; rm -rf "$work"; return 1; }
  rm -rf "$work"
  echo "$stamp" >"$prefix/stamp"
}

libxmp_source() {
  local source=build-deps/libxmp/source
  [ -d "$source/libxmp-${libxmp_version%-*}" ] && return 0
  local codename uri apt_dir="$PWD/$source/apt"
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  uri="$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 2>/dev/null | grep -m1 -v security || true)"
  rm -rf "$source"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
  echo "deb-src ${uri:-http://deb.debian.org/debian/} $codename main" >"$apt_dir/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  "${apt[@]}" update
  (cd "$source" && "${apt[@]}" source "libxmp=$libxmp_version")
}

# The browser edition: the native build's tools make the content, emscripten compiles the rest.
web() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs" --target quill_crunch quill_textpack quill_romfont_gen quill_palette \
    quill_picture quill_articles quill_fontpack quill_listing quill_drvpack quill_modcompose
  libxmp_build web
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DQUILL_NATIVE_BUILD="$PWD/build" \
    -DQUILL_LIBXMP_PREFIX="$PWD/build-deps/libxmp/web"
  cmake --build build-web -j "$jobs"
  ls -l build-web/index.html build-web/quill-page.js build-web/quill-sound.js build-web/quill.js \
    build-web/quill.wasm build-web/QUILLDAT.DAT build-web/Music.mod
}

case "${1:-}" in
  run)
    setup_machine
    build
    exec build/apps/quill
    ;;
  setup)
    packages+=("${@:2}")
    setup_machine
    ;;
  libxmp)
    install_missing_packages
    libxmp_build "${2:-native}"
    echo "$PWD/build-deps/libxmp/${2:-native}"
    ;;
  web)
    setup_machine
    web
    ;;
  serve)
    setup_machine
    web
    echo "Serving the magazine on http://localhost:${PORT:-8000}/"
    exec python3 -m http.server --bind 127.0.0.1 --directory build-web "${PORT:-8000}"
    ;;
  test)
    setup_machine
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
    echo "usage: $0 run|test|web|serve|setup [PACKAGE...]|libxmp [TOOLCHAIN]" >&2
    exit 64
    ;;
esac
