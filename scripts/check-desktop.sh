#!/usr/bin/env bash
# Validates the menu entries and the AppStream metadata the package installs.
set -eu
cd "$(dirname "$0")/../packaging"
desktop-file-validate org.tessaly.tessrun.desktop org.tessaly.tessdev.desktop
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in *.metainfo.xml; do
  sed 's/@PROJECT_VERSION@/0.0/' "$f" > "$tmp/$f"
  appstreamcli validate --no-net --pedantic "$tmp/$f"
done
