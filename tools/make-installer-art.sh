#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# Draws the installer's pictures from the window icon: the banner of its
# inner pages (150 x 57, the bottle at its right end) and the picture on the
# left of its welcome and finish pages (164 x 314, the bottle on a pale
# ground), as the uncompressed 24-bit bitmaps NSIS takes.
# Needs rsvg-convert (librsvg2-bin) and convert (imagemagick).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/resources/icons/icon.svg"
out="$here/resources/icons"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rsvg-convert --format png --height 49 --output "$work/header.png" "$svg"
rsvg-convert --format png --height 150 --output "$work/welcome.png" "$svg"
convert -size 150x57 xc:white "$work/header.png" -gravity east -geometry +6+0 -composite \
    -type truecolor -define bmp:format=bmp3 -compress none "BMP3:$out/installer-header.bmp"
convert -size 164x314 gradient:'#ffffff-#dfe8f0' "$work/welcome.png" -gravity center -geometry +0-20 -composite \
    -type truecolor -define bmp:format=bmp3 -compress none "BMP3:$out/installer-welcome.bmp"
file "$out/installer-header.bmp" "$out/installer-welcome.bmp"
