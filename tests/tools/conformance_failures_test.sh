#!/bin/sh
# tools/conformance.sh fails when the library's side crashes or leaves documents without a
# verdict, also where an earlier run's verdict files are still in the build folder.
# Usage: conformance_failures_test.sh RULES_DUMP SCRATCH_DIR
# The authority's side is the committed verdicts (SAXON_JAR points nowhere), so no Java runs.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
REAL=$1
DIR=$2
rm -rf "$DIR"
mkdir -p "$DIR"
failed=0

# A stand-in for rules_dump: MODE "real" passes the call on, "silent" dies at once, "half" judges
# the first half of the documents, then dies.
cat > "$DIR/rules_dump" <<SCRIPT
#!/bin/sh
case "\$(cat "$DIR/mode")" in
  real) exec "$REAL" "\$@" ;;
  silent) kill -SEGV \$\$ ;;
  half) head -n 300 | "$REAL" "\$@"; kill -SEGV \$\$ ;;
esac
SCRIPT
chmod +x "$DIR/rules_dump"

run() {
  echo "$1" > "$DIR/mode"
  SAXON_JAR=/nonexistent sh "$ROOT/tools/conformance.sh" "$DIR" > "$DIR/out-$1.txt" 2>&1
}
if ! run real; then
  echo "FAIL: the real rules_dump does not pass:"; cat "$DIR/out-real.txt"; failed=1
fi
for mode in silent half; do
  if run $mode; then
    echo "FAIL: a rules_dump that dies ($mode) passes:"; cat "$DIR/out-$mode.txt"; failed=1
  fi
done
[ $failed = 0 ] && echo "conformance fails on a library side that dies"
exit $failed
