#!/bin/sh
# Checks `make install` as a user meets it: installs into a temporary prefix from a build
# folder of its own, then checks that only the library was built (no test, no example), that
# the installed library is stripped and under 10 MB, and that a small C program compiled with
# the README's lines (pkg-config, rpath) runs against it. Takes a few minutes (an optimised
# build of the library); not part of `make test`, run by .ci/run.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
build=$work/build

make install PREFIX="$prefix" INSTALL_BUILD="$build"

fail() {
  echo "check_install: $*" >&2
  exit 1
}

# Only the library: no executable in the build folder but the library itself (CMake's own
# probes under CMakeFiles/ aside).
built=$(find "$build" -path "$build/CMakeFiles" -prune -o -type f -perm -u+x ! -name 'libzerqana.so*' -print)
[ -z "$built" ] || fail "programs built besides the library: $built"

lib=$(readlink -f "$prefix/lib/libzerqana.so")
size=$(wc -c < "$lib")
[ "$size" -lt 10000000 ] || fail "$lib is $size bytes, not under 10 MB"
if readelf -S "$lib" | grep -q '\.debug_'; then fail "$lib carries debug information"; fi

# The README's lines for a prefix of one's own.
cp tools/check_install.c "$work/app.c"
cd "$work"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cc -std=c99 app.c $(pkg-config --cflags --libs zerqana) -Wl,-rpath,$(pkg-config --variable=libdir zerqana) -o app
./app || fail "the program against the installed library failed"
echo "check_install: $size bytes installed, library only built, program ran"
