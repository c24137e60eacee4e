#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages Tessaro needs, skipping those already
# present, and any named in $TESSARO_EXTRA_PACKAGES. Uses sudo when not run
# as root. apt's own output goes to setup.log in the build folder's logs/.
#   tools/setup.sh run    what building and running the program need
#   tools/setup.sh test   that, and what the tests, the checks of the
#                         packages and the Windows resources need (the default)
# With TESSARO_SETUP_DOWNLOAD_ONLY=1 it only downloads them into apt's cache
# (CI does that ahead, beside other work).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/logsupport.sh"

# Qt's SVG icon engine, which draws the window icon: Debian 12 has it in
# libqt6svg6, Debian 13 and later in a package of its own, which nothing
# but a recommendation pulls in.
svg_plugin=$( (. /etc/os-release 2>/dev/null; echo "${ID:-}:${VERSION_ID:-}") )
case $svg_plugin in
    debian:11 | debian:12) svg_plugin=libqt6svg6 ;;
    *) svg_plugin=qt6-svg-plugins ;;
esac
# Building and running: the compiler, CMake and Qt with its SVG icon engine,
# Linguist tools and Qt's own Spanish texts; and a virtual X display, for
# running the program where there is no screen.
run_packages="cmake ninja-build g++
qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev libqt6svg6 $svg_plugin
qt6-translations-l10n libgl-dev xvfb xauth"
# The tests: the tools that drive the virtual X and Wayland displays,
# the screen-reader bus, the linters, the package and metadata checkers,
# the Windows resource tools, a FUSE file system for the output's tests,
# the X client library a test asks the X server with as a window manager
# would.
test_packages="xdotool x11-utils libxcb1-dev imagemagick fonts-dejavu-core clang-format clang-tidy
librsvg2-bin icoutils binutils-mingw-w64-x86-64 dpkg-dev file python3 git xz-utils
at-spi2-core python3-pyatspi openbox dbus
reuse lintian appstream desktop-file-utils
weston qt6-wayland bindfs"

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
log=$(log_dir)/setup.log
started=$(date +%s)
echo "setup: installing$missing (log: $log)"
: >"$log"
run_logged setup "$log" $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
download_only=""
[ "${TESSARO_SETUP_DOWNLOAD_ONLY:-0}" != 1 ] || download_only=--download-only
run_logged setup "$log" $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    -o Dpkg::Use-Pty=0 --no-install-recommends $download_only $missing
if [ -n "$download_only" ]; then
    echo "setup: downloaded in $(( $(date +%s) - started )) s"
else
    echo "setup: $(grep -c '^Setting up ' "$log") packages set up in $(( $(date +%s) - started )) s"
fi
