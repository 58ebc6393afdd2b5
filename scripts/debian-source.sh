# Sourced by scripts/dev.sh and scripts/windows-build.sh: Debian's source packages of the
# libraries the magazine links, fetched without changing the machine's apt set-up.

# Debian's source package PACKAGE at VERSION, unpacked into DEST/PACKAGE/ (its folder printed).
# The source lines are given to apt for this step only (its own lists and cache in DEST/apt).
debian_source() {
  local package="$1" version="$2" dest="$3"
  local apt_dir
  dest="$(mkdir -p "$dest" && cd "$dest" && pwd)"
  apt_dir="$dest/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
  # A source line for every archive the machine installs from (updates and security fixes
  # included: a -dev package's version may come from either).
  apt-get indextargets --format 'deb-src $(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    sort -u >"$apt_dir/sources.list"
  [ -s "$apt_dir/sources.list" ] ||
    echo "deb-src http://deb.debian.org/debian/ $(. /etc/os-release && echo "$VERSION_CODENAME") main" >"$apt_dir/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -print -quit)" ] || "${apt[@]}" update >&2
  rm -rf "${dest:?}/$package" && mkdir -p "$dest/$package"
  (cd "$dest/$package" && "${apt[@]}" source "$package=$version" >&2)
  find "$dest/$package" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# The version of the installed Debian package PACKAGE.
installed_version() {
  dpkg-query -W -f='${Version}' "$1"
}

# Debian 12's libxmp, which every edition builds from its source with our patches.
libxmp_version=4.5.0-2

# libxmp's source with our patches (patches/libxmp/, applied in name order) on top, in a copy
# of its own in DEST/libxmp; its folder printed. Debian's source is fetched once, into
# build-deps/libxmp/source.
libxmp_source() {
  local dest="$1" pristine patch
  pristine="$(find build-deps/libxmp/source/libxmp -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' 2>/dev/null | head -n1)"
  [ -n "$pristine" ] || pristine="$(debian_source libxmp "$libxmp_version" build-deps/libxmp/source)"
  rm -rf "${dest:?}/libxmp" && mkdir -p "$dest" && cp -r "$pristine" "$dest/libxmp"
  for patch in patches/libxmp/*.patch; do
    [ -f "$patch" ] || continue
    patch -s -d "$dest/libxmp" -p1 --forward --batch <"$patch" >&2
  done
  echo "$(cd "$dest/libxmp" && pwd)"
}
