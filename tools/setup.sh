#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages Tessaro needs, skipping those already
# present, and any named in $TESSARO_EXTRA_PACKAGES. Uses sudo when not run
# as root.
#   tools/setup.sh run    what building and running the program need
#   tools/setup.sh test   that, and what the tests, the checks of the
#                         packages and the Windows resources need (the default)
set -eu

# Building and running: the compiler, CMake and Qt with its SVG icon engine,
# Linguist tools and Qt's own Spanish texts.
run_packages="cmake ninja-build g++
qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev libqt6svg6
qt6-translations-l10n libgl-dev"
# The tests: virtual X and Wayland displays and the tools that drive them,
# the screen-reader bus, the linters, the package and metadata checkers,
# the Windows resource tools.
test_packages="xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core clang-format clang-tidy
librsvg2-bin icoutils binutils-mingw-w64-x86-64 dpkg-dev file python3
at-spi2-core python3-pyatspi openbox dbus
reuse lintian appstream desktop-file-utils
weston qt6-wayland"

case ${1:-test} in
    run) packages=$run_packages ;;
    test) packages="$run_packages $test_packages" ;;
    *) echo "usage: tools/setup.sh [run|test]" >&2; exit 2 ;;
esac
packages="$packages ${TESSARO_EXTRA_PACKAGES:-}"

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
