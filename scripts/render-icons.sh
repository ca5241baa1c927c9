#!/usr/bin/env bash
# Renders the program's icon from data/icons/davudor.svg to the PNG sizes a menu needs. The PNGs
# are committed; run this only after changing the SVG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" librsvg2-bin
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/data/icons/davudor.svg" -o "$root/data/icons/davudor-$size.png"
done
