#!/bin/sh
# Every function the shared library exports is named in the code of some test source (called,
# or handed to a table of accessors), so a new export cannot go untested unnoticed; a name in
# a comment does not count.
# Usage: check_exports_called.sh <shared library> <tests dir>
set -eu
library=$1
tests=$2
sources=$(find "$tests" -path "$tests/fixtures" -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
# The test sources with their comments taken out (// lines and /* */ blocks).
code=$(cat $sources | sed -e 's://.*$::' | awk '
  { line = $0; out = ""
    while (line != "") {
      if (in_comment) { at = index(line, "*/"); if (at == 0) { line = "" } else { line = substr(line, at + 2); in_comment = 0 } }
      else { at = index(line, "/*"); if (at == 0) { out = out line; line = "" } else { out = out substr(line, 1, at - 1); line = substr(line, at + 2); in_comment = 1 } }
    }
    print out }')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "$code" | grep -oE '(^|[^A-Za-z0-9_])zerqana_[A-Za-z0-9_]+' | sed -E 's/^[^z]*//' |
  sort -u >"$tmp"/called
nm -D --defined-only "$library" | awk '$2 == "T" && $3 ~ /^zerqana_/ { sub(/@.*/, "", $3); print $3 }' |
  sort -u >"$tmp"/exported
uncalled=$(comm -23 "$tmp"/exported "$tmp"/called)
if [ -n "$uncalled" ]; then
  echo "exports no test calls:" $uncalled >&2
  exit 1
fi
