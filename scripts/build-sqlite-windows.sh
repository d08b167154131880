#!/usr/bin/env bash
# Builds a static SQLite for 64-bit Windows from Debian's sqlite3 source:
#   scripts/build-sqlite-windows.sh BUILD_DIR
# Debian's source is SQLite's full tree: its own build makes the single-file
# form (sqlite3.c, with tclsh and small generators built for this machine),
# which the mingw-w64 compiler then builds for Windows. Thread-safe, without
# loadable extensions. The source is fetched with `apt-get source` into
# BUILD_DIR/sqlite-source, and the library is installed into
# BUILD_DIR/sqlite-windows (include/, lib/libsqlite3.a), which the build
# windows-core finds there. A second call finds it there and does nothing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/windows-library.sh
. "$root/scripts/windows-library.sh"
library_begin sqlite3 sqlite libsqlite3.a "SQLite for Windows" "$@"

# sqlite3.c from the tree, by SQLite's own configure and make on this machine.
work="$build_dir/sqlite-build"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && "$src/configure" --quiet --disable-tcl --disable-readline >/dev/null)
make -C "$work" -j "${VANTREL_JOBS:-2}" sqlite3.c >/dev/null
generated=$(date +%s)

triplet=x86_64-w64-mingw32
"$triplet-gcc-posix" -O2 -c "$work/sqlite3.c" -o "$work/sqlite3.o" \
  -DSQLITE_THREADSAFE=1 \
  -DSQLITE_OMIT_LOAD_EXTENSION
mkdir -p "$prefix/lib" "$prefix/include"
"$triplet-ar" rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$prefix/include/"
library_end "sqlite3.c $((generated - library_fetched)) s of it"
