#!/bin/sh
# Fails when the shared library defines a dynamic symbol whose name does not start with
# zerqana_ (the version node of the symbol map, ZERQANA_0, is not a symbol of the code).
# Usage: check_exported_symbols.sh <path to libzerqana.so>
set -eu
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{ print $NF }')
if [ -z "$symbols" ]; then
  echo "no exported symbols in $lib" >&2
  exit 1
fi
stray=$(printf '%s\n' "$symbols" | grep -v -e '^zerqana_' -e '^ZERQANA_[0-9][0-9]*$' || true)
if [ -n "$stray" ]; then
  echo "exported symbols outside the zerqana_ prefix:" >&2
  printf '%s\n' "$stray" >&2
  exit 1
fi
