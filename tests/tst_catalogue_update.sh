#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The documented catalogue update (cmake --build BUILD --target
# update_translations), run on a copy of the sources with the Qt this
# build uses, keeps every message of the Spanish catalogue with its
# translation and adds none: every tr() text of the program, the engine's
# and the other platform's among them, is found where it is.
# Usage: tst_catalogue_update.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
. "$(dirname "$0")/support/common.sh"
require cmake python3
make_scratch
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
qt_dir=$(sed -n 's/^Qt6_DIR:PATH=//p' "$build/CMakeCache.txt")

mkdir "$work/src"
(cd "$src" && tar --exclude=./.git --exclude='./build*' --exclude='./_build*' -cf - .) \
    | tar -C "$work/src" -xf -
ts=resources/i18n/tessaro_es.ts
cmake -S "$work/src" -B "$work/build" -G "$generator" ${qt_dir:+-DQt6_DIR="$qt_dir"} \
    -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; echo "FAIL: the copy does not configure"; exit 1; }
cmake --build "$work/build" --target update_translations >"$work/update.log" 2>&1 \
    || { cat "$work/update.log"; echo "FAIL: update_translations failed"; exit 1; }

# Each message as its source text and translation, one per line, sorted.
messages() {
    python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET
rows = []
for m in ET.parse(sys.argv[1]).getroot().iter("message"):
    t = m.find("translation")
    rows.append(repr((m.findtext("source"), t.text if t is not None else None,
                      t.get("type") if t is not None else None)))
print("\n".join(sorted(rows)))
PY
}
messages "$src/$ts" >"$work/before.txt"
messages "$work/src/$ts" >"$work/after.txt"
if ! diff "$work/before.txt" "$work/after.txt" >"$work/diff.txt"; then
    grep -i 'obsolete\|found\|new' "$work/update.log" || true
    echo "removed (<) and added (>) by the update:"
    cat "$work/diff.txt"
    echo "FAIL: the catalogue update changed the catalogue's messages"
    exit 1
fi
echo "the update kept all $(wc -l <"$work/before.txt") messages with their translations"
echo "PASS"
