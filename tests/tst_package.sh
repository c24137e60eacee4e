#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# `cpack -G DEB` makes an installable Debian package holding the executable,
# the desktop entry and the icon, versioned for the Debian release it is
# made on (and refused where dpkg-shlibdeps is missing), with its library dependencies filled in
# and a dependency on the package that holds Qt's SVG icon engine plugin
# here (it draws the window icon, and no library dependency brings it).
#
# With TESSARO_PACKAGE_INSTALL=1, on a throwaway system only (tools/forky.sh
# sets it in its root), the package is also installed as a user would,
# without recommends, after taking the plugin's package away where nothing
# else needs it: the package alone must bring it back, and the window icon
# must then be drawn.
# Usage: tst_package.sh BUILD_DIR SVG_ICON_PLUGIN_FILE
set -euo pipefail
build=$1
plugin=${2:-}
. "$(dirname "$0")/support/common.sh"
require cpack dpkg dpkg-deb dpkg-shlibdeps
[ -n "$plugin" ] || { echo "FAIL: the build found no SVG icon engine plugin"; exit 1; }
make_scratch
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
dpkg-deb --info "$deb" > "$work/info.txt"
dpkg-deb --contents "$deb" > "$work/contents.txt"
cat "$work/info.txt" "$work/contents.txt"
for f in ./usr/bin/tessaro ./usr/share/applications/tessaro.desktop ./usr/share/icons/hicolor/scalable/apps/tessaro.svg; do
    grep -q " $f\$" "$work/contents.txt" || { echo "FAIL: $f is not in the package"; exit 1; }
done

# The version says which Debian release the package is for, as its file
# name does: 1.0.0-1~deb12 on Debian 12, 1.0.0-1~deb14 on forky.
. /etc/os-release
release=${VERSION_ID:-}
release=${release%%.*}
if [ -z "$release" ]; then
    case ${VERSION_CODENAME:-} in
        trixie) release=13 ;; forky) release=14 ;; duke) release=15 ;;
    esac
fi
project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
expected=$project-1${release:+~deb$release}
[ "$(dpkg-deb --field "$deb" Version)" = "$expected" ] \
    || { echo "FAIL: version $(dpkg-deb --field "$deb" Version), expected $expected"; exit 1; }
[ "$(basename "$deb")" = "tessaro_${expected}_$(dpkg --print-architecture).deb" ] \
    || { echo "FAIL: file name $(basename "$deb") does not carry $expected"; exit 1; }
echo "version $expected, file $(basename "$deb")"

# Without dpkg-shlibdeps the package would name none of the libraries the
# program needs: the package step refuses, and says what to install.
mkdir "$work/empty-path"
status=0
PATH=$work/empty-path "$(command -v cpack)" --config "$build/CPackConfig.cmake" -G DEB \
    -B "$work/refused" >"$work/refused.txt" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ls "$work"/refused/*.deb >/dev/null 2>&1; then
    cat "$work/refused.txt"; echo "FAIL: a package was made without dpkg-shlibdeps"; exit 1
fi
grep -q 'install dpkg-dev' "$work/refused.txt" \
    || { cat "$work/refused.txt"; echo "FAIL: the refusal does not name dpkg-dev"; exit 1; }
echo "without dpkg-shlibdeps: $(grep -m1 'dpkg-dev' "$work/refused.txt" | sed 's/^ *//')"

# The packages named in Depends, one a line, without versions.
depends=$(dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
grep -qx 'libqt6widgets6\(t64\)\?' <<<"$depends" || { echo "FAIL: dependencies not found"; exit 1; }

# dpkg knows the plugin by the path its package installed, which with a
# merged /usr may be the resolved one.
owner=""
for file in "$plugin" "$(readlink -f "$plugin")"; do
    owner=$(dpkg -S "$file" 2>/dev/null | sed -n '1s/[:,].*//p') && [ -n "$owner" ] && break
done
[ -n "$owner" ] || { echo "FAIL: no installed package holds $plugin"; exit 1; }
echo "SVG icon engine: $plugin, from $owner"
grep -qxF "$owner" <<<"$depends" || { echo "FAIL: Depends does not name $owner"; exit 1; }

if [ "${TESSARO_PACKAGE_INSTALL:-0}" = 1 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "FAIL: installing the package needs root"; exit 1; }
    # Whatever happens, the system is left able to build again.
    restore() {
        dpkg --purge tessaro >/dev/null 2>&1 || true
        if ! dpkg-query -W -f='${Status}' "$owner" 2>/dev/null | grep -q 'ok installed'; then
            apt-get install -y -qq --no-install-recommends "$owner" >/dev/null || true
        fi
        apt-mark manual "$owner" >/dev/null || true
        rm -rf "$work"
    }
    trap restore EXIT
    if dpkg --remove "$owner" >/dev/null 2>&1; then
        [ ! -e "$plugin" ] || { echo "FAIL: $plugin outlived its package"; exit 1; }
        echo "$owner removed; only the package's own dependencies can bring it back"
    else
        echo "$owner stays: other installed packages need it"
    fi
    apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends "$deb" >/dev/null
    [ -e "$plugin" ] || { echo "FAIL: installing the package did not bring $plugin"; exit 1; }
    [ -x /usr/bin/tessaro ] || { echo "FAIL: the package installed no /usr/bin/tessaro"; exit 1; }
    # The installed system draws the window icon the way the program sets it.
    QT_QPA_PLATFORM=offscreen "$build/tests/tst_startup" windowIcon
fi
echo "PASS"
