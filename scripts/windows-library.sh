# shellcheck shell=bash
# Sourced by the scripts that build a static library for 64-bit Windows from
# Debian's source (scripts/build-curl-windows.sh, build-sqlite-windows.sh);
# not run on its own.
#
# library_begin PACKAGE NAME LIBRARY LABEL "$@"
#   Takes the calling script's arguments, which are one: BUILD_DIR. Sets
#   build_dir (BUILD_DIR, absolute) and prefix (BUILD_DIR/NAME-windows, where
#   the library is installed as lib/LIBRARY). When it is there already with
#   the stamp of its source, says so and ends the calling script.
#   Otherwise sets src: PACKAGE's source, unpacked with Debian's patches in
#   BUILD_DIR/NAME-source, fetched with `apt-get source` the first time (a
#   deb-src line for this machine's Debian suite is added when apt has no
#   source line yet).
# library_end [DETAIL]
#   Writes the stamp and prints how long the build took.

library_begin() {
  local package=$1 name=$2 library=$3
  library_label=$4
  shift 4
  if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
  fi
  mkdir -p "$1"
  build_dir="$(cd "$1" && pwd)"
  prefix="$build_dir/$name-windows"
  library_stamp="$prefix/built-from"
  if [ -f "$library_stamp" ] && [ -f "$prefix/lib/$library" ]; then
    echo "$library_label: already built from $(cat "$library_stamp") in $prefix"
    exit 0
  fi
  library_start=$(date +%s)
  src="$(debian_source "$package" "$build_dir/$name-source")"
  library_fetched=$(date +%s)
  echo "$package source: $src ($((library_fetched - library_start)) s)"
  rm -rf "$prefix"
}

# shellcheck disable=SC2120 # a DETAIL only where a script has one
library_end() {
  basename "$src" >"$library_stamp"
  local end
  end=$(date +%s)
  echo "$library_label: built from $(basename "$src") into $prefix in $((end - library_start)) s" \
    "(source $((library_fetched - library_start)) s, build $((end - library_fetched)) s${1:+, $1})"
}

# Whether apt has any source line already.
has_deb_src() {
  grep -rqsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
  grep -rqsiE '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources && return 0
  return 1
}

add_deb_src() {
  local sudo="" suite uri
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$suite" ] || { echo "no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  uri="$(grep -hsiE '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n1)"
  uri="${uri:-http://deb.debian.org/debian}"
  echo "Adding a deb-src line for $suite ($uri)" >&2
  printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite" "$suite" | $sudo tee /etc/apt/sources.list.d/vantrel-deb-src.sources >/dev/null
  $sudo apt-get update -q >&2
}

# debian_source PACKAGE PARENT: prints the folder of PACKAGE's source below PARENT.
debian_source() {
  local package=$1 parent=$2 found
  mkdir -p "$parent"
  found="$(find "$parent" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)"
  if [ -z "$found" ]; then
    has_deb_src || add_deb_src || return 1
    (cd "$parent" && apt-get source -q "$package") >&2 || return 1
    found="$(find "$parent" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)"
  fi
  [ -n "$found" ] || { echo "apt-get source $package gave no source folder" >&2; return 1; }
  echo "$found"
}
