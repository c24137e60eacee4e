#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Debian 13 as a newcomer finds it: a fresh minimal trixie root made with
# debootstrap, an ordinary user with sudo in it, a clone of the commit
# checked out in that user's home, and there the README's two commands as
# that user: tools/test.sh (which installs what is missing through sudo,
# builds, and runs every test), then tools/run.sh on a virtual X server,
# whose window must come up with its icon. Needs root, or sudo.
#   tools/trixie.sh            the README's commands in a fresh root
#   tools/trixie.sh --prepare  only make the root afresh and download what
#                              tools/setup.sh test would install, for the
#                              next run to use (CI does that while it builds
#                              something else)
# The root is $TRIXIE_ROOT, /var/tmp/tessaro-trixie by default; it is made
# again on every run but the first after --prepare.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
root=${TRIXIE_ROOT:-/var/tmp/tessaro-trixie}
user=newcomer

if [ "$(id -u)" -ne 0 ]; then
    exec sudo TRIXIE_ROOT="$root" \
        ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} "$0" "$@"
fi

. "$here/tools/rootsupport.sh"
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$here"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
# COMMAND as the newcomer, in a login-like environment, from the clone.
as_user() {
    in_root sudo -u "$user" -H env LANG=C.UTF-8 \
        ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
        sh -c "cd ~/tessaro && $1"
}

# A minimal trixie, with sudo and the newcomer, who may use it: nothing
# else of what Tessaro needs.
make_root() {
    bootstrap_root trixie trixie
    mount -t proc proc "$root/proc"
    in_root apt-get update -qq
    in_root apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends sudo >/dev/null
    in_root useradd --create-home --shell /bin/sh "$user"
    # sudo looks the machine's name up.
    grep -qw "$(hostname)" "$root/etc/hosts" 2>/dev/null || echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
    echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
    chmod 440 "$root/etc/sudoers.d/$user"
    release_mounts
}

prepared=$root/.tessaro-prepared
if [ "${1:-}" = --prepare ]; then
    started=$(date +%s)
    rm -f "$prepared"
    make_root
    # What the newcomer's tools/setup.sh test will install, in apt's cache.
    mount -t proc proc "$root/proc"
    rm -rf "$root/prepare" && mkdir -p "$root/prepare/tools"
    git -C "$here" archive --format=tar HEAD tools/setup.sh tools/logsupport.sh | tar -C "$root/prepare" -xf -
    in_root env TESSARO_SETUP_DOWNLOAD_ONLY=1 TESSARO_LOG_DIR=/prepare/logs sh /prepare/tools/setup.sh test
    rm -rf "$root/prepare"
    release_mounts
    date +%s >"$prepared"
    echo "trixie: root made and packages downloaded in $(( $(date +%s) - started )) s"
    exit 0
fi

started=$(date +%s)
if [ -f "$prepared" ]; then
    echo "trixie: the root --prepare made"
    rm -f "$prepared"
else
    make_root
    echo "trixie: root made in $(( $(date +%s) - started )) s"
fi

home=$root/home/$user
rm -rf "$home/tessaro"
git clone --quiet --no-hardlinks "$here" "$home/tessaro"
git -C "$home/tessaro" checkout --quiet "$(git -C "$here" rev-parse HEAD)"
chown -R "$(stat -c %u:%g "$home")" "$home/tessaro"
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
    echo "trixie: the checkout has uncommitted changes; the clone is of the commit $(git -C "$here" rev-parse --short HEAD) without them"
fi

mount_inside

from=$(date +%s)
as_user 'tools/test.sh'
echo "trixie: tools/test.sh took $(( $(date +%s) - from )) s"

# tools/run.sh on a virtual X server: the program is built alone and
# started, and its window comes up with the bottle as its icon (Qt sets
# none where the SVG icon engine is missing).
from=$(date +%s)
as_user 'xvfb-run -a -s "-screen 0 1280x900x24 -noreset" sh -c "
    tools/run.sh >build/logs/run.out 2>&1 &
    app=\$!
    status=0
    window=\$(timeout 300 xdotool search --sync --name \"^Tessaro\\$\" | head -n 1) || status=1
    if [ \"\$status\" = 0 ] && ! xprop -id \"\$window\" _NET_WM_ICON | grep -q \"= \"; then
        echo \"trixie: the window has no icon\"; status=1
    fi
    kill \$app 2>/dev/null || true
    wait \$app 2>/dev/null || true
    cat build/logs/run.out
    exit \$status"' || { echo "trixie: tools/run.sh did not bring up the window with its icon" >&2; exit 1; }
echo "trixie: tools/run.sh built and started Tessaro, its window with its icon, in $(( $(date +%s) - from )) s"
echo "trixie: done in $(( $(date +%s) - started )) s"
