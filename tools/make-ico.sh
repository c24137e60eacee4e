#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Renders the window icon into the multi-size Windows icon: 256 px stored as
# PNG, 128 down to 16 px as 32-bit bitmaps with alpha, the bottle centred on
# a transparent square.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/resources/icons/icon.svg"
ico="$here/resources/icons/tessaro.ico"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 256 128 64 48 32 16; do
    # The drawing is 138.752 by 181.248 units: full height, centred across.
    width=$(awk -v s="$size" 'BEGIN { printf "%.3f", s * 138.752 / 181.248 }')
    left=$(awk -v s="$size" -v w="$width" 'BEGIN { printf "%.3f", (s - w) / 2 }')
    rsvg-convert --format png --height "$size" --width "$width" \
        --page-width "$size" --page-height "$size" --left "$left" --top 0 \
        --output "$work/$size.png" "$svg"
done
icotool --create --output="$ico" \
    --raw="$work/256.png" "$work/128.png" "$work/64.png" "$work/48.png" "$work/32.png" "$work/16.png"
icotool --list "$ico"
