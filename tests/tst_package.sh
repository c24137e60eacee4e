#!/bin/bash
# `cpack -G DEB` makes an installable Debian package holding the executable,
# the desktop entry and the icon, with its library dependencies filled in.
# Usage: tst_package.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/support/common.sh"
require cpack dpkg-deb dpkg-shlibdeps
make_scratch
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
dpkg-deb --info "$deb" > "$work/info.txt"
dpkg-deb --contents "$deb" > "$work/contents.txt"
cat "$work/info.txt" "$work/contents.txt"
for f in ./usr/bin/tessaro ./usr/share/applications/tessaro.desktop ./usr/share/icons/hicolor/scalable/apps/tessaro.svg; do
    grep -q " $f\$" "$work/contents.txt" || { echo "FAIL: $f is not in the package"; exit 1; }
done
grep -q 'Depends:.*libqt6widgets6' "$work/info.txt" || { echo "FAIL: dependencies not found"; exit 1; }
grep -q 'Depends:.*libqt6svg6' "$work/info.txt" || { echo "FAIL: no SVG icon engine dependency"; exit 1; }
echo "PASS"
