#!/bin/sh
# Installs the Debian 12 packages that building and testing zerqana needs
# (`install-deps.sh fuzz`: also those of the fuzz programs; `install-deps.sh conformance`: also
# the JDK and Saxon-HE that run the authority's rule stylesheets as a test oracle).
# Runs apt-get only when something is missing, so repeated builds stay quick.
set -eu
PKGS="build-essential cmake ninja-build pkg-config
 libexpat1-dev libxerces-c-dev libsecp256k1-dev libssl-dev openssl
 libcurl4-openssl-dev nlohmann-json3-dev libgmp-dev libpcre2-dev libicu-dev
 libgtest-dev libgmock-dev googletest libbenchmark-dev libxml2-dev libxml2-utils
 iso-codes locales python3"
# Only `make fuzz` needs these (clang and its libFuzzer runtime): pass "fuzz" to add them.
FUZZ_PKGS="clang libclang-rt-14-dev"
# Only `make conformance` needs these (tools/rule_oracle.sh): pass "conformance" to add them.
CONFORMANCE_PKGS="default-jdk-headless libsaxonhe-java"
case "${1:-}" in
  fuzz) PKGS="$PKGS $FUZZ_PKGS" ;;
  conformance) PKGS="$PKGS $CONFORMANCE_PKGS" ;;
esac
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages:$missing (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends $missing
