#!/usr/bin/env bash
# Renders the program's icon from data/icons/davudor.svg to the PNG sizes a menu needs, and the
# window icon's sizes (16, 32 and 48) at the screen scales 1.25×, 1.5× and 2×, so that the program
# draws it sharp without loading an SVG renderer. The PNGs are committed; run this only after
# changing the SVG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" librsvg2-bin
menu_sizes=(16 22 24 32 48 64 128 256)
scaled_sizes=()
for base in 16 32 48; do
  for scale in 1.25 1.5 2; do
    scaled_sizes+=("$(awk -v b="$base" -v s="$scale" 'BEGIN { printf "%d", b * s + 0.5 }')")
  done
done
for size in $(printf '%s\n' "${menu_sizes[@]}" "${scaled_sizes[@]}" | sort -nu); do
  rsvg-convert -w "$size" -h "$size" "$root/data/icons/davudor.svg" -o "$root/data/icons/davudor-$size.png"
done
