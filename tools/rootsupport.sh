# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Sourced by the scripts that build in a Debian root of their own
# (tools/forky.sh, tools/debian-package.sh): the mirror to bootstrap from,
# making a root, and the mounts inside $root, which go before the root is
# used again, removed or left behind. Nothing of the host's is ever bound
# into a root.

# The mirror this machine's own apt sources name.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources 2>/dev/null \
    | grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v security | head -n 1 | tr -d ' ')

mounted_below() {
    awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts
}

release_mounts() {
    for m in $(mounted_below "$root" | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" || true
    done
}

# Makes $root afresh: a minimal Debian SUITE from $mirror, by the named
# debootstrap SCRIPT if given (for a suite debootstrap has no script for
# yet). NAME starts every message.
bootstrap_root() {
    name=$1 suite=$2 script=${3:-}
    [ -n "$mirror" ] || { echo "$name: this machine's apt sources name no Debian mirror" >&2; exit 1; }
    command -v debootstrap >/dev/null || {
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
    }
    [ -z "$(mounted_below "$root")" ] || { echo "$name: $root still has mounts" >&2; exit 1; }
    rm -rf "$root"
    echo "$name: debootstrap $suite from $mirror into $root"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" $script >"$root.debootstrap.log" 2>&1 || {
        tail -n 20 "$root.debootstrap.log" >&2
        exit 1
    }
}

# What a build or a test needs mounted inside: /proc, and a /dev/shm and
# /dev/pts of the root's own.
mount_inside() {
    mount -t proc proc "$root/proc"
    mkdir -p "$root/dev/shm" "$root/dev/pts"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
}

trap release_mounts EXIT
trap 'exit 130' INT TERM HUP
release_mounts
