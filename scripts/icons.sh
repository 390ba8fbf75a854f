#!/usr/bin/env bash
# Draws the two programs' icons (ImageMagick) into packaging/icons/<size>/.
# Run by hand when the design changes; the PNGs are kept in the repository.
set -eu
cd "$(dirname "$0")/../packaging/icons"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for app in tessrun tessdev; do
  if [ $app = tessrun ]; then c1='#1f6fb2'; c2='#4fa3e0'; accent='#ffffff'; else c1='#7a4a12'; c2='#e08a2c'; accent='#fff3d6'; fi
  extra=()
  # The platform's icon carries a pencil.
  [ $app = tessdev ] && extra=(-fill '#333333' -draw "polygon 226,150 246,170 176,240 156,220" -fill '#f4d29c' -draw "polygon 156,220 176,240 144,252")
  convert -size 256x256 xc:none \( -size 232x232 gradient:"$c2"-"$c1" \) -geometry +12+12 -compose over -composite \
    \( -size 256x256 xc:none -fill white -draw "roundrectangle 12,12 243,243 40,40" \) -compose DstIn -composite -compose over \
    -fill "$accent" -draw "roundrectangle 48,56 208,200 10,10" \
    -stroke "$c1" -strokewidth 8 -draw "line 48,124 208,124" -draw "line 48,162 208,162" -draw "line 102,90 102,200" -draw "line 48,90 208,90" \
    -stroke none "${extra[@]}" "$tmp/$app.png"
  for s in 16 24 32 48 64 128 256; do
    mkdir -p $s
    convert "$tmp/$app.png" -resize ${s}x${s} -depth 8 -strip $s/$app.png
  done
done
