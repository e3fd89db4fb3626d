#!/bin/sh
# Conformance of the library's business rules with the authority's own rule stylesheets.
#
# Usage: tools/conformance.sh [--update] [BUILD_DIR]      (make conformance)
#
# 1. Writes the mutations of the authority's samples (tools/mutate_samples.py) into
#    BUILD_DIR/conformance/mutations.
# 2. Runs the authority's rules (tools/rule_oracle.sh, Saxon-HE, one JVM) over the samples and
#    the mutations at the fixed instant NOW below and checks that the verdicts equal the
#    committed ones in tests/fixtures/conformance/ (samples.verdicts, mutations.verdicts), which
#    rule tests use without Java. --update rewrites the committed files instead. Without Java or
#    Saxon the committed verdicts are used as they are.
# 3. Runs the library over the same documents and compares (tools/compare_verdicts.py); every
#    difference must be listed in tests/fixtures/conformance/known_differences.txt.
#
# Document paths in the verdicts: "samples/..." relative to tests/fixtures, "mutations/NAME.xml"
# relative to BUILD_DIR/conformance (which links samples to tests/fixtures/samples).
#
# The library side: BUILD_DIR/rules_dump (built from its CMake target when there is one) is
# called inside BUILD_DIR/conformance as `rules_dump --evaluated-at NOW -`, reads document paths
# from standard input (one per line) and prints their verdicts in the oracle's format (see
# tools/compare_verdicts.py): per document its failed rules by row id with severity and count,
# or the failure that stopped the rule run. Until it exists the script says so and exits 0.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
UPDATE=0
if [ "${1:-}" = --update ]; then UPDATE=1; shift; fi
mkdir -p "${1:-build}"
BUILD=$(cd "${1:-build}" && pwd)
# The evaluation instant of every verdict. BR-KSA-98 (24-hour window of simplified invoices)
# and BR-KSA-04 (issue date not in the future) read it; its offset is the zone of zone-less
# dates and times.
NOW=2025-01-01T00:00:00Z
JOBS=${CONFORMANCE_JOBS:-4}
FIXTURES=$ROOT/tests/fixtures/conformance
OUT=$BUILD/conformance

rm -rf "$OUT/mutations"
mkdir -p "$OUT"
ln -sfn "$ROOT/tests/fixtures/samples" "$OUT/samples"
python3 "$ROOT/tools/mutate_samples.py" "$OUT/mutations" --now "$NOW"
cd "$OUT"
find -L samples -name '*.xml' | LC_ALL=C sort > samples.list
(cd mutations && ls) | grep '\.xml$' | LC_ALL=C sort | sed 's|^|mutations/|' > mutations.list

# Splits one verdict stream into samples and mutations files, each with the stream's header.
split_verdicts() {
  awk -v prefix="$1" '
    /^#/ { print > (prefix "-samples.verdicts"); print > (prefix "-mutations.verdicts"); next }
    /^document / { out = (substr($0, 10, 8) == "samples/") ? "samples" : "mutations" }
    { print > (prefix "-" out ".verdicts") }'
}
# Runs a verdict producer (document paths on standard input) and splits what it prints; ends the
# run when the producer fails or leaves a document of either list without a verdict, so that
# neither a crash nor the files of an earlier run pass for verdicts.
produce() {
  prefix=$1
  shift
  rm -f "$prefix-samples.verdicts" "$prefix-mutations.verdicts" "$prefix.status"
  { set +e; "$@"; echo $? > "$prefix.status"; } | split_verdicts "$prefix"
  rc=$(cat "$prefix.status")
  if [ "$rc" != 0 ]; then
    echo "conformance: the $prefix side failed (exit status $rc)" >&2
    exit 1
  fi
  for set in samples mutations; do
    judged=$(grep -c '^document ' "$prefix-$set.verdicts" 2>/dev/null || true)
    listed=$(wc -l < "$set.list")
    if [ "${judged:-0}" != "$listed" ]; then
      echo "conformance: the $prefix side judged ${judged:-0} of the $listed $set" >&2
      exit 1
    fi
  done
}
# Verdict files are compared without their comment lines (the engine version may differ).
same_verdicts() { [ "$(grep -v '^#' "$1")" = "$(grep -v '^#' "$2")" ]; }

set +e
sh "$ROOT/tools/rule_oracle.sh" --check
have_oracle=$?
set -e
status=0
if [ $have_oracle = 0 ]; then
  cat samples.list mutations.list | produce oracle sh "$ROOT/tools/rule_oracle.sh" --now "$NOW" --jobs "$JOBS" -
  for set in samples mutations; do
    if [ $UPDATE = 1 ]; then
      cp "oracle-$set.verdicts" "$FIXTURES/$set.verdicts"
      echo "conformance: wrote tests/fixtures/conformance/$set.verdicts"
    elif ! same_verdicts "oracle-$set.verdicts" "$FIXTURES/$set.verdicts"; then
      echo "conformance: the authority's verdicts on the $set differ from tests/fixtures/conformance/$set.verdicts:" >&2
      diff "$FIXTURES/$set.verdicts" "oracle-$set.verdicts" | grep -v '^[<>] #' | head -40 >&2 || true
      echo "conformance: when the generator or the rules changed on purpose, run tools/conformance.sh --update" >&2
      status=1
    fi
  done
elif [ $have_oracle = 3 ]; then
  echo "conformance: no Java or Saxon here; using the committed verdicts of tests/fixtures/conformance"
  cp "$FIXTURES/samples.verdicts" oracle-samples.verdicts
  cp "$FIXTURES/mutations.verdicts" oracle-mutations.verdicts
else
  exit $have_oracle
fi
[ $status = 0 ] || exit $status

if [ -f "$BUILD/build.ninja" ] && grep -q '^build rules_dump:' "$BUILD/build.ninja"; then
  cmake --build "$BUILD" --target rules_dump
fi
if [ ! -x "$BUILD/rules_dump" ]; then
  echo "conformance: $(grep -c '^document ' oracle-samples.verdicts) samples and $(grep -c '^document ' oracle-mutations.verdicts) mutations judged by the authority's rules (verdicts in $OUT)"
  echo "conformance: library side not built yet ($BUILD/rules_dump is missing): nothing compared"
  exit 0
fi
cat samples.list mutations.list | produce library "$BUILD/rules_dump" --evaluated-at "$NOW" -
python3 "$ROOT/tools/compare_verdicts.py" --known "$FIXTURES/known_differences.txt" \
  --set samples oracle-samples.verdicts library-samples.verdicts \
  --set mutations oracle-mutations.verdicts library-mutations.verdicts
