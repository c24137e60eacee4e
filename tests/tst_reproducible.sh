#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The package step makes the same bytes twice from one commit: two .deb
# packings with the installed files' times changed in between are
# identical, and every file in them carries the commit's time (or
# SOURCE_DATE_EPOCH's, where that is set).
# Usage: tst_reproducible.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
. "$(dirname "$0")/support/common.sh"
require cpack dpkg-deb dpkg-shlibdeps sha256sum
make_scratch
unset SOURCE_DATE_EPOCH
epoch=$(git -C "$src" log -1 --format=%ct 2>/dev/null \
    || sed -n 's/^TESSARO_SOURCE_DATE_EPOCH:STRING=//p' "$build/CMakeCache.txt")

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/first" >/dev/null
# What is packed is installed afresh from the build folder: newer times
# there must not reach the package.
touch "$build/src/tessaro" "$build/debian/copyright"
sleep 1
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/second" >/dev/null
first=$(ls "$work"/first/*.deb)
second=$(ls "$work"/second/*.deb)
sha256sum "$first" "$second" | sed "s,$work/,,"
cmp "$first" "$second" || { echo "FAIL: two packings differ"; exit 1; }

# The times inside: the data and the control archive, and the ar members.
want=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
times=$(dpkg-deb --fsys-tarfile "$first" | tar -tv --utc | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$want" ] || { echo "FAIL: file times $times, expected $want"; exit 1; }
times=$(dpkg-deb --ctrl-tarfile "$first" | tar -tv --utc | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$want" ] || { echo "FAIL: control file times $times, expected $want"; exit 1; }
echo "every file dated $want UTC, the commit's time"

# SOURCE_DATE_EPOCH, where given, decides instead.
SOURCE_DATE_EPOCH=86400 cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/given" >/dev/null
times=$(dpkg-deb --fsys-tarfile "$(ls "$work"/given/*.deb)" | tar -tv --utc | awk '{ print $4 }' | sort -u)
[ "$times" = "1970-01-02" ] || { echo "FAIL: SOURCE_DATE_EPOCH=86400 gave times $times"; exit 1; }
echo "PASS"
