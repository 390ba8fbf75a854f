#!/usr/bin/env bash
# Builds the Debian package: build/package/tessaly_<version>_<arch>.deb.
# Installs with: sudo apt install ./build/package/tessaly_*.deb
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh run
missing=""
for p in dpkg-dev file fakeroot; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
scripts/build.sh
build=${TESS_BUILD_DIR:-build}
(cd "$build" && cpack -G DEB -B "$PWD/package" >/dev/null)
ls "$build"/package/*.deb
