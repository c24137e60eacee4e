#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# The Windows icon resource: the script compiles, and the linked resources
# hold one icon group IDI_ICON1, language 1033, with 256 (PNG), 128, 64, 48,
# 32 and 16 pixel images, and nothing else.
# Usage: tst_winres.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$(dirname "$0")/support/common.sh"
require x86_64-w64-mingw32-windres x86_64-w64-mingw32-ld wrestool icotool python3
make_scratch
cd "$src/resources/icons"
x86_64-w64-mingw32-windres --preprocessor=cpp tessaro.rc -O coff -o "$work/tessaro.res.o"
# Linked into an empty DLL, the resources are laid out as in the executable.
x86_64-w64-mingw32-ld --dll --entry 0 -o "$work/tessaro.dll" "$work/tessaro.res.o"
wrestool -l "$work/tessaro.dll" > "$work/list.txt"
cat "$work/list.txt"
[ "$(grep -c 'type=group_icon' "$work/list.txt")" -eq 1 ] || { echo "FAIL: not one icon group"; exit 1; }
grep -q "\-\-type=14 --name='IDI_ICON1' --language=1033" "$work/list.txt" || { echo "FAIL: no IDI_ICON1 in 1033"; exit 1; }
[ "$(grep -c 'type=icon ' "$work/list.txt")" -eq 6 ] || { echo "FAIL: not six images"; exit 1; }
[ "$(grep -vc -e 'type=icon ' -e 'type=group_icon' "$work/list.txt")" -eq 0 ] || { echo "FAIL: other resources"; exit 1; }

wrestool -x --type=14 "$work/tessaro.dll" -o "$work/group.ico"
icotool -l "$work/group.ico" > "$work/sizes.txt"
cat "$work/sizes.txt"
expected="256 128 64 48 32 16"
actual=$(sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32.*/\1/p' "$work/sizes.txt" | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$expected" ] || { echo "FAIL: sizes '$actual', expected '$expected' (32-bit)"; exit 1; }
# The largest image is stored as PNG, the others as bitmaps.
file "$src/resources/icons/tessaro.ico"
python3 - "$src/resources/icons/tessaro.ico" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
count = struct.unpack_from('<HHH', data)[2]
kinds = []
for i in range(count):
    w, h, _, _, _, bpp, size, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
    kinds.append((w or 256, 'png' if data[offset:offset + 8] == b'\x89PNG\r\n\x1a\n' else 'bmp'))
print(kinds)
assert kinds == [(256, 'png'), (128, 'bmp'), (64, 'bmp'), (48, 'bmp'), (32, 'bmp'), (16, 'bmp')], kinds
PY
echo "PASS"
