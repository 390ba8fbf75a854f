#!/usr/bin/env bash
# Takes the user guide's pictures (docs/images/) of the real windows on
# fresh demo data, without a display. Run after a build: scripts/screenshots.sh
set -eu
cd "$(dirname "$0")/.."
build=${TESS_BUILD_DIR:-build}
cmake --build "$build" --target tessshots >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/tessshots" docs/images 2>/dev/null
