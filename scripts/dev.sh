#!/usr/bin/env bash
# Sets up a Debian machine for the magazine, builds it, and runs it or its tests. Each command
# installs only the Debian packages it needs (README, "Getting started", says how much).
#   scripts/dev.sh run    build and open the magazine in a window (arguments after run go to quill)
#   scripts/dev.sh test   build and run every test (the browser edition's included): all of them
#   scripts/dev.sh web    build the browser edition into build-web/
#   scripts/dev.sh serve  build it and serve it on http://localhost:8000/ (PORT=... for another)
#   scripts/dev.sh windows  cross-build the Windows edition: build-windows/quill-windows-x64.zip
#   scripts/dev.sh windows-test  build it and run its tests under Wine
#   scripts/dev.sh setup [PACKAGE...]   only install what the build needs, and the packages named
#   scripts/dev.sh libxmp [TOOLCHAIN]   only build the patched libxmp (native by default), print its folder
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the magazine: the compiler, the libraries, the console fonts the
# emulated PC's ROM fonts are made from, and the spelling check the build makes of the texts.
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libx11-dev dpkg-dev patch
  console-data
  python3 hunspell hunspell-en-gb
)
# The Windows edition: the cross compiler, and Wine to test it.
windows_packages=(g++-mingw-w64-x86-64 mingw-w64-tools wine64 wine googletest imagemagick)
# The browser edition: emscripten, node for its tools, dpkg-dev for libxmp's source package.
web_packages=(emscripten nodejs dpkg-dev python3)
# The tests: Google Test and Benchmark, the modules the driver is tried on, the X server and
# xdotool of the window tests, tidy, ffmpeg, the browser, the package's checks, the
# formatter CI checks the sources with.
test_packages=(
  libgtest-dev libbenchmark-dev tecnoballz-data
  xvfb xauth xdotool tidy ffmpeg stress-ng chromium firefox-esr
  lintian appstream desktop-file-utils clang-format
)
packages=("${run_packages[@]}")
case "${1:-}" in
  web | serve) packages+=("${web_packages[@]}") ;;
  windows | windows-test) packages+=("${windows_packages[@]}") ;;
  test)
    packages+=("${web_packages[@]}" "${test_packages[@]}")
    # npm comes with some builds of node; Debian's own is a package of its own.
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac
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

# A new build folder is configured without the tests, which need packages of their own; one
# that `test` configured keeps them, so that its tests are never left stale.
configure_native() {
  local testing=()
  [ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}"
}

# Only the magazine and its tools.
build_to_run() {
  configure_native
  cmake --build build -j "$jobs" --target quill quill-replay quill-export
}

# Debian's emscripten runs its JavaScript tools with the system's node modules.
export NODE_PATH=/usr/share/nodejs

# debian_source and libxmp_source: the libraries' sources as Debian ships them.
. scripts/debian-source.sh

# libxmp, built from Debian's source package (the version below) with every patch of
# patches/libxmp applied, as a static library for one toolchain, into build-deps/libxmp/TOOLCHAIN:
#   native   the host's gcc (the window, the runner, the tests, the Debian package)
#   web      emscripten (the browser edition)
#   asan     the host's gcc with AddressSanitizer and UBSan (scripts/sanitize.sh asan)
#   fuzz     clang instrumented for libFuzzer, AddressSanitizer and UBSan (scripts/fuzz.sh)
# The source is fetched once (libxmp_source, scripts/debian-source.sh) without changing the
# machine's apt set-up. A toolchain's build is redone when the patches change.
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
    # Left shifts of negative samples are everywhere in its mixer and do what gcc and clang
    # define them to do; everything else UBSan reports stops the program.
    asan) configure+=(CFLAGS="-g -O1 -fno-omit-frame-pointer $libxmp_sanitizers") ;;
    fuzz) configure+=(CC=clang CFLAGS="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link $libxmp_sanitizers") ;;
    *) echo "dev.sh: no libxmp toolchain $toolchain (native, web, asan, fuzz)" >&2; return 64 ;;
  esac
  local work source
  work="$(mktemp -d)"
  source="$(libxmp_source "$work")"
  rm -rf "$prefix"
  (cd "$source" && "${configure[@]}" >configure.log && make -j "$jobs" >make.log && make install >/dev/null) ||
    { tail -n 30 "$source"/*.log >&2; rm -rf "$work"; return 1; }
  rm -rf "$work"
  echo "$stamp" >"$prefix/stamp"
}

# The browser edition: the native build's tools make the content, emscripten compiles the rest.
web() {
  configure_native
  cmake --build build -j "$jobs" --target quill_crunch quill_textpack quill_romfont_gen quill_palette \
    quill_picture quill_articles quill_sectiontable quill_fontpack quill_listing quill_drvpack quill_modcompose quill_icon
  libxmp_build web
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DQUILL_NATIVE_BUILD="$PWD/build" \
    -DQUILL_LIBXMP_PREFIX="$PWD/build-deps/libxmp/web"
  cmake --build build-web -j "$jobs"
  ls -l build-web/quill.html build-web/index.html build-web/quill-page.js build-web/quill-sound.js build-web/quill.js \
    build-web/quill.wasm build-web/QUILLDAT.DAT build-web/Music.mod
}

case "${1:-}" in
  run)
    setup_machine
    build_to_run
    exec build/apps/quill "${@:2}"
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
  windows)
    setup_machine
    JOBS="$jobs" scripts/windows-build.sh
    ;;
  windows-test)
    setup_machine
    JOBS="$jobs" scripts/windows-build.sh
    JOBS="$jobs" scripts/windows-test.sh
    ;;
  test)
    # The tests check the music's samples against the SoundFont they are made from.
    packages+=(fluid-soundfont-gm libfluidsynth-dev)
    setup_machine
    # The browser edition first; a web build that fails leaves no page, so its test fails
    # while the native tests still run.
    if ! "$0" web; then
      echo "dev.sh: the web build failed" >&2
      rm -f build-web/quill.js build-web/quill.wasm
    fi
    (cd tests/web && npm ci --no-audit --no-fund)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUILL_WEB_TESTS=ON -DQUILL_WERROR=ON
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: $0 run|test|web|serve|windows|windows-test|setup [PACKAGE...]|libxmp [TOOLCHAIN]" >&2
    exit 64
    ;;
esac
