#!/usr/bin/env bash
# The Windows edition, cross-built with MinGW-w64: SDL2, libxmp, libpng and zlib from Debian's
# sources at the versions the native build links, built statically into build-windows/deps;
# quill.exe, quill-replay.exe and quill-export.exe in build-windows/apps; and
# build-windows/quill-windows-x64.zip for readers. Run by `scripts/dev.sh windows`, after the
# native build (build/), whose tools make the content.
#   scripts/windows-build.sh [deps]   (deps: only the libraries)
#   JOBS=N   parallel jobs
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-source.sh

jobs="${JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
out="$PWD/build-windows"
deps="$out/deps"
sources="$out/sources"
export CC="$triple-gcc-posix" CXX="$triple-g++-posix" AR="$triple-ar" RANLIB="$triple-ranlib"
export PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" PKG_CONFIG_PATH=""

# Each library is built once a version: a stamp in deps/ names what it was built from (for
# libxmp, its patches too).
stamp() {
  local key
  if [ "$1" = libxmp ]; then
    key="$libxmp_version-$(cat patches/libxmp/*.patch 2>/dev/null | sha256sum | cut -c1-12)"
  else
    key="$(installed_version "$2")"
  fi
  echo "$deps/built-$1-$key"
}
built() { [ -f "$(stamp "$1" "$2")" ]; }
mark_built() { touch "$(stamp "$1" "$2")"; }

build_zlib() {
  built zlib zlib1g-dev && return 0
  local source
  source="$(debian_source zlib "$(installed_version zlib1g-dev)" "$sources")"
  # Debian's source leaves out zlib's win32/ folder; its configure builds the static library.
  (cd "$source" && CHOST="$triple" ./configure --static --prefix="$deps" && make -j "$jobs" libz.a && make install)
  install -Dm644 "$source/LICENSE" "$deps/licences/zlib.txt"
  mark_built zlib zlib1g-dev
}

# An autotools library: configured for Windows, static only, installed into deps/.
autotools_install() {
  local source="$1"
  shift
  (cd "$source" &&
    ./configure --host="$triple" --prefix="$deps" --disable-shared --enable-static \
      CPPFLAGS="-I$deps/include" LDFLAGS="-L$deps/lib" "$@" &&
    make -j "$jobs" &&
    make install)
}

build_libpng() {
  built libpng libpng-dev && return 0
  local source
  source="$(debian_source libpng1.6 "$(installed_version libpng-dev)" "$sources")"
  autotools_install "$source"
  install -Dm644 "$source/LICENSE" "$deps/licences/libpng.txt"
  mark_built libpng libpng-dev
}

build_libxmp() {
  built libxmp libxmp-dev && return 0
  local source
  source="$(libxmp_source "$sources")"
  autotools_install "$source"
  # xmp.h takes its functions for a DLL's unless told the library is static.
  sed -i 's/^Cflags: /Cflags: -DBUILDING_STATIC /' "$deps/lib/pkgconfig/libxmp.pc"
  install -Dm644 "$source/docs/COPYING.LIB" "$deps/licences/libxmp.txt"
  mark_built libxmp libxmp-dev
}

build_sdl2() {
  built sdl2 libsdl2-dev && return 0
  local source
  source="$(debian_source libsdl2 "$(installed_version libsdl2-dev)" "$sources")"
  autotools_install "$source"
  install -Dm644 "$source/LICENSE.txt" "$deps/licences/SDL2.txt"
  mark_built sdl2 libsdl2-dev
}

build_programs() {
  # The native build's tools make the content and the icon.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs" --target quill_crunch quill_textpack quill_romfont_gen quill_palette \
    quill_picture quill_articles quill_sectiontable quill_fontpack quill_listing quill_drvpack quill_modcompose quill_icon
  cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_FIND_ROOT_PATH="$deps" \
    -DPKG_CONFIG_ARGN=--static -DQUILL_NATIVE_BUILD="$PWD/build" -DQUILL_LIBXMP_PREFIX="$deps" \
    -DQUILL_WINDOWS_LICENCES="$deps/licences" -DBUILD_TESTING=ON
  cmake --build "$out" -j "$jobs"
  cmake --build "$out" --target quill_windows_zip
  ls -l "$out/quill-windows-x64.zip"
}

mkdir -p "$deps/licences"
build_zlib
build_libpng
build_libxmp
build_sdl2
[ "${1:-}" = deps ] && exit 0
build_programs
