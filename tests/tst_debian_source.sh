#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# debian/ says the same as the project's own package: the upstream version
# of its changelog is the project's, its package recommends and describes
# what the package step's does. (tools/debian-package.sh builds it and
# runs lintian and its autopkgtest in a clean Debian 12 root.)
# Usage: tst_debian_source.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
. "$(dirname "$0")/support/common.sh"
require dpkg-parsechangelog
make_scratch
project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "${version%-*}" = "$project" ] \
    || { echo "FAIL: debian/changelog is at $version, the project at $project"; exit 1; }
[ -x "$src/debian/rules" ] || { echo "FAIL: debian/rules is not executable"; exit 1; }

# One field of debian/control's binary package, folded lines joined.
field() {
    awk -v f="$1" '/^Package:/ { p = 1 } p && $0 ~ "^" f ":" { sub("^" f ": *", ""); print; on = 1; next }
        on && /^[ \t]/ { print; next } { on = 0 }' "$src/debian/control"
}
# What CPackConfig.cmake sets a variable to.
printf 'include(${CONFIG})\nmessage("${${NAME}}")\n' >"$work/value.cmake"
cpack_value() { cmake -DCONFIG="$build/CPackConfig.cmake" -DNAME="$1" -P "$work/value.cmake" 2>&1; }
recommends=$(field Recommends | tr -d ' ')
[ "$recommends" = "$(cpack_value CPACK_DEBIAN_PACKAGE_RECOMMENDS | tr -d ' ')" ] \
    || { echo "FAIL: debian/control recommends $recommends, the package step $(cpack_value CPACK_DEBIAN_PACKAGE_RECOMMENDS)"; exit 1; }
# The extended description, as a package shows it (" ." for an empty line).
field Description | tail -n +2 | sed 's/^ //' >"$work/debian.txt"
cpack_value CPACK_DEBIAN_PACKAGE_DESCRIPTION >"$work/cpack.txt"
diff "$work/debian.txt" "$work/cpack.txt" \
    || { echo "FAIL: debian/control and the package step describe the package differently"; exit 1; }
echo "debian/ at $version: recommends $recommends, described as the package step describes it"
echo "PASS"
