#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The Debian package passes Debian's own checker without an error or a
# warning (overrides, if ever needed, are explained beside them), and holds
# what lintian cannot judge by itself: a copyright file naming Tessaro's
# licence, the changelog and the man page of this very version, the
# AppStream metadata.
# Usage: tst_lintian.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/support/common.sh"
require cpack dpkg-deb lintian
make_scratch
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "FAIL: no project version in $build/CMakeCache.txt"; exit 1; }
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
echo "$(basename "$deb"), lintian $(lintian --version)"

# Info tags are advice; errors and warnings fail, pedantic ones are shown,
# and so are hardening tags, which fail too. Fortified calls come only with
# optimisation and never with the sanitizers, so a package made from a
# debugging or sanitizer build may lack them, and only them.
lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$deb" | tee "$work/lintian.txt"
tags=$(grep 'hardening-' "$work/lintian.txt" || true)
build_is_fortified "$build" || tags=$(grep -v 'hardening-no-fortify-functions' <<<"$tags" || true)
[ -z "$tags" ] || { echo "FAIL: the program is not hardened"; exit 1; }

mkdir "$work/root"
dpkg-deb --extract "$deb" "$work/root"
doc=$work/root/usr/share/doc/tessaro
grep -qx 'License: Expat' "$doc/copyright" || { echo "FAIL: the copyright file names no Expat (MIT) licence"; exit 1; }
grep -q '^Copyright: [0-9]* Kestrin$' "$doc/copyright" || { echo "FAIL: the copyright file names no holder"; exit 1; }
package_version=$(dpkg-deb --field "$deb" Version)
zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -qF "tessaro ($package_version) " \
    || { echo "FAIL: the changelog does not start with $package_version"; exit 1; }
zcat "$work/root/usr/share/man/man1/tessaro.1.gz" | grep -q "^\.TH TESSARO 1 .*\"Tessaro $version\"" \
    || { echo "FAIL: the man page is not that of $version"; exit 1; }
zcat "$work/root/usr/share/man/man1/tessaro.1.gz" | grep -qF '/usr/share/doc/tessaro/output\-format.md' \
    || { echo "FAIL: the man page does not name /usr/share/doc/tessaro/output-format.md"; exit 1; }
[ -f "$doc/output-format.md" ] || { echo "FAIL: the output format the man page points to is not installed"; exit 1; }
ls "$work"/root/usr/share/metainfo/*.metainfo.xml >/dev/null || { echo "FAIL: no AppStream metadata"; exit 1; }
echo "PASS"
