#!/bin/sh
# Fails when signing would link the schema validator: when an archive that the signing
# library links (itself included) refers to a Xerces-C symbol, or when one of them is the
# validation library with its embedded schemas. Signing re-verifies its output with the
# integrity checks, which must stay free of both.
# Usage: check_signing_links.sh <archive>...   (the signing library first)
set -eu
if [ $# -eq 0 ]; then
  echo "usage: check_signing_links.sh <archive>..." >&2
  exit 2
fi
status=0
for archive in "$@"; do
  case "$(basename "$archive")" in
    libzq_validation.a)
      echo "signing links the schema stage and its embedded schemas: $archive" >&2
      status=1
      ;;
  esac
  # nm fails on a missing archive, which fails the check too.
  undefined=$(nm -C --undefined-only "$archive")
  xerces=$(printf '%s\n' "$undefined" | grep -i 'xercesc' || true)
  if [ -n "$xerces" ]; then
    echo "$archive refers to Xerces-C:" >&2
    printf '%s\n' "$xerces" | sort -u | head -20 >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "checked $# archives: no Xerces-C symbol, no schema stage"
exit $status
