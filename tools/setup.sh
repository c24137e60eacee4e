#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages that building, running and testing Tessaro
# need, skipping those already present, and any named in
# $TESSARO_EXTRA_PACKAGES. Uses sudo when not run as root.
set -eu

packages="cmake ninja-build g++ pkg-config
qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev libqt6svg6
qt6-translations-l10n libgl-dev
xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core clang-format clang-tidy
librsvg2-bin icoutils binutils-mingw-w64-x86-64 dpkg-dev file python3
at-spi2-core python3-pyatspi openbox dbus
reuse lintian appstream desktop-file-utils
${TESSARO_EXTRA_PACKAGES:-}"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "setup: these packages are missing and neither root nor sudo is available:$missing" >&2
    exit 1
fi
echo "setup: installing$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
