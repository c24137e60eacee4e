#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Builds Tessaro and runs the whole suite on current Qt (Debian forky,
# Qt 6.11) inside a forky root made with debootstrap. The root is kept
# (in $FORKY_ROOT, /var/tmp/tessaro-forky by default), so a second run goes
# straight to building. Needs root, or sudo.
#
# The build must be warning-free: -Werror=deprecated-declarations, and any
# line of the configure or build output that mentions a warning fails it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
root=${FORKY_ROOT:-/var/tmp/tessaro-forky}
packages="cmake ninja-build g++ qt6-base-dev qt6-tools-dev qt6-tools-dev-tools
qt6-l10n-tools qt6-svg-dev qt6-svg-plugins qt6-translations-l10n fonts-dejavu-core
dpkg-dev file"
# The screen-reader test runs on this Qt too: its announcements start at 6.8.
packages="$packages at-spi2-core python3-pyatspi openbox dbus xvfb xauth xdotool x11-utils libxcb1-dev"
# The package's own checks: lintian on the package built here, the desktop
# entry and the AppStream metadata.
packages="$packages lintian appstream desktop-file-utils"
# tools/windows.sh builds in this root too, with what it adds here, and runs
# its commands here: tools/forky.sh --run COMMAND...
packages="$packages ${FORKY_EXTRA_PACKAGES:-}"

if [ "$(id -u)" -ne 0 ]; then
    exec sudo FORKY_ROOT="$root" FORKY_EXTRA_PACKAGES="${FORKY_EXTRA_PACKAGES:-}" "$0" "$@"
fi

. "$here/tools/rootsupport.sh"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} "$@"
}

stamp="$root/.tessaro-packages"
installed() {
    for p in $packages; do
        tr ' ' '\n' 2>/dev/null <"$stamp" | grep -qxF -- "$p" || return 1
    done
}
if ! installed; then
    if [ ! -x "$root/usr/bin/apt-get" ]; then
        # debootstrap has no script named forky yet; sid's works for it.
        bootstrap_root forky forky /usr/share/debootstrap/scripts/sid
        # The suite's Release file is signed but past its Valid-Until date.
        echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99tessaro"
    fi
    mount -t proc proc "$root/proc"
    echo "forky: installing the build dependencies"
    in_root apt-get update -qq
    in_root apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends $packages >/dev/null
    echo $packages $(cat "$stamp" 2>/dev/null) | tr ' ' '\n' | sort -u | tr '\n' ' ' >"$stamp"
    release_mounts
fi

mount -t proc proc "$root/proc"
qt=$(in_root dpkg-query -W -f='${Version}' qt6-base-dev)
echo "forky: Qt $qt, $(in_root g++ --version | head -n 1)"
if [ "${1:-}" = --run ]; then
    shift
    in_root "$@"
    exit
fi

# A fresh copy of the checkout and a clean build each time, so that every
# warning shows up in this run's output.
rm -rf "$root/work"
mkdir -p "$root/work/src"
(cd "$here" && tar --exclude=./.git --exclude='./build*' --exclude='./_build*' -cf - .) \
    | tar -C "$root/work/src" -xf -

log="$root/work/build.log"
status=0
in_root sh -c 'cmake -S /work/src -B /work/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS=-Werror=deprecated-declarations \
    && cmake --build /work/build' >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qi 'warning' "$log"; then
    cat "$log"
    echo "forky: the build failed or printed warnings" >&2
    exit 1
fi
echo "forky: built without a warning"
# The root is throwaway: the package test may install the package there.
in_root TESSARO_PACKAGE_INSTALL=1 ctest --test-dir /work/build --output-on-failure -j 2
