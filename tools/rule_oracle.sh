#!/bin/sh
# Runs the authority's rule stylesheets (tests/fixtures/rules/) with Saxon-HE over any set of
# invoice documents, in one JVM, and prints their rule verdicts (format: tools/compare_verdicts.py).
#
# Usage: tools/rule_oracle.sh --now DATETIME [--jobs N] FILE... | -
#        tools/rule_oracle.sh --check     (compiles the runner; exit 3 when Java or Saxon is missing)
#   --now   the current dateTime the rules see (with offset, e.g. 2025-01-01T00:00:00Z)
#   -       read the document paths from standard input, one per line
# Paths are printed as given. The runner is compiled into $ORACLE_CLASSES (default
# build/rule-oracle) when its source is newer. Needs a JDK and libsaxonhe-java
# (tools/install-deps.sh conformance).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SAXON=${SAXON_JAR:-/usr/share/java/Saxon-HE.jar}
CLASSES=${ORACLE_CLASSES:-$ROOT/build/rule-oracle}
SRC=$ROOT/tools/oracle/RuleOracle.java
if [ ! -r "$SAXON" ] || ! command -v javac >/dev/null 2>&1 || ! command -v java >/dev/null 2>&1; then
  echo "rule_oracle: needs java, javac and $SAXON (sh tools/install-deps.sh conformance)" >&2
  exit 3
fi
if [ ! -f "$CLASSES/RuleOracle.class" ] || [ "$SRC" -nt "$CLASSES/RuleOracle.class" ]; then
  mkdir -p "$CLASSES"
  javac -Xlint:all,-path -Werror -encoding UTF-8 -cp "$SAXON" -d "$CLASSES" "$SRC"
fi
# The stylesheets are compiled once per run; every document reuses them.
[ "${1:-}" = --check ] && exit 0
exec java -cp "$SAXON:$CLASSES" RuleOracle --rules "$ROOT/tests/fixtures/rules" "$@"
