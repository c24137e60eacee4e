#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Builds Tessaro the way Debian builds packages, from debian/, for one
# Debian release in a clean root of that release made with debootstrap,
# from the commit checked out (the upstream tarball made by
# tools/upstream-tarball.sh): the source package and the binary one, the
# headless suite run on the way, with `dpkg-buildpackage -us -uc` after
# installing exactly the Build-Depends, then lintian on the .changes
# (pedantic, experimental and info tags shown; an error, a warning or any
# hardening tag fails), then debian/tests run by autopkgtest with its null
# runner against the package just built.
#   tools/debian-package.sh [--prepare] [bookworm|trixie]
# bookworm (Debian 12, the default) makes 1.0.0-1~deb12, trixie (Debian 13)
# 1.0.0-1~deb13: debian/changelog has an entry for each, and the package of
# a release takes its changelog from its own entry down. The root is kept
# (bookworm: $BOOKWORM_ROOT, /var/tmp/tessaro-bookworm by default; trixie:
# $TRIXIE_PACKAGE_ROOT, /var/tmp/tessaro-trixie-package) with the tools
# installed but without the build dependencies, which are installed afresh
# each time from debian/control. The packages and logs are copied to
# build-debian/ (trixie: build-debian-trixie/). Needs root, or sudo.
# With --prepare, it only makes the root and downloads what the build needs.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
prepare=0
release=bookworm
for arg in "$@"; do
    case $arg in
        --prepare) prepare=1 ;;
        bookworm | trixie) release=$arg ;;
        *) echo "usage: tools/debian-package.sh [--prepare] [bookworm|trixie]" >&2; exit 2 ;;
    esac
done
case $release in
    bookworm) number=12 root=${BOOKWORM_ROOT:-/var/tmp/tessaro-bookworm}
        out=${DEBIAN_PACKAGE_OUT:-$here/build-debian} ;;
    trixie) number=13 root=${TRIXIE_PACKAGE_ROOT:-/var/tmp/tessaro-trixie-package}
        out=${DEBIAN_PACKAGE_OUT:-$here/build-debian-trixie} ;;
esac
tools="build-essential debhelper dpkg-dev lintian autopkgtest xz-utils"

if [ "$(id -u)" -ne 0 ]; then
    case $release in
        bookworm) exec sudo BOOKWORM_ROOT="$root" DEBIAN_PACKAGE_OUT="$out" "$0" "$@" ;;
        trixie) exec sudo TRIXIE_PACKAGE_ROOT="$root" DEBIAN_PACKAGE_OUT="$out" "$0" "$@" ;;
    esac
fi

started=$(date +%s)
stage_start=$started
stage() {
    now=$(date +%s)
    echo "debian-package: $1 took $((now - stage_start)) s"
    stage_start=$now
}

. "$here/tools/rootsupport.sh"
# Run through sudo, git would not read a checkout another user owns.
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$here"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# The root: the release with the packaging tools and nothing else. Packages a
# previous run pulled in (the build dependencies, the test's) go again.
stamp=$root/.tessaro-tools
if [ ! -x "$root/usr/bin/apt-get" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$tools" ]; then
    bootstrap_root debian-package $release
    mount -t proc proc "$root/proc"
    in_root apt-get update -qq
    in_root apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends $tools >/dev/null
    in_root apt-mark showmanual >"$root/.tessaro-manual"
    echo "$tools" >"$stamp"
    release_mounts
    stage "making the root"
fi
# --prepare: the root, and the build dependencies downloaded but not
# installed, so that a run that follows spends no time on the network (CI
# prepares while it builds something else).
if [ "$prepare" = 1 ]; then
    mount -t proc proc "$root/proc"
    rm -rf "$root/prepare" && mkdir -p "$root/prepare"
    git -C "$here" archive --format=tar HEAD debian/control | tar -C "$root/prepare" -xf -
    in_root apt-get update -qq
    in_root sh -c 'cd /prepare && apt-get build-dep --download-only -y -qq -o Dpkg::Use-Pty=0 . >/dev/null'
    rm -rf "$root/prepare"
    stage "downloading the build dependencies"
    exit 0
fi
mount_inside
# A run stopped during autopkgtest leaves its apt source for the package
# behind, naming a folder that is gone.
rm -f "$root/etc/apt/sources.list.d/autopkgtest.list"
in_root apt-get update -qq
# Back to the tools alone: what the last run installed is taken away.
in_root sh -c 'apt-mark showmanual | grep -vxF -f /.tessaro-manual | xargs -r apt-mark auto >/dev/null
    apt-get autoremove --purge -y -qq -o Dpkg::Use-Pty=0 >/dev/null'
stage "cleaning the root"

# The upstream tarball and debian/, both from the commit checked out: what
# is not committed is not built, and never published. The changelog starts
# at the release's own entry.
entry="^tessaro ([^)]*~deb$number) $release;"
version=$(git -C "$here" show HEAD:debian/changelog | grep -m 1 "$entry" | sed 's/^tessaro (\([^)]*\)).*/\1/')
[ -n "$version" ] || { echo "debian-package: debian/changelog has no entry for $release (~deb$number)" >&2; exit 1; }
upstream=${version%-*}
epoch=$(git -C "$here" log -1 --format=%ct)
work=$root/work
rm -rf "$work"
mkdir -p "$work"
tarball=$("$here/tools/upstream-tarball.sh" "$here" "$work")
tar -C "$work" -xJf "$tarball"
git -C "$here" archive --format=tar HEAD debian | tar -C "$work/tessaro-$upstream" -xf -
changelog=$work/tessaro-$upstream/debian/changelog
sed -n "/$entry/,\$p" "$changelog" >"$changelog.new" && mv "$changelog.new" "$changelog"
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
    echo "debian-package: the checkout has uncommitted changes; the package is built from the commit $(git -C "$here" rev-parse --short HEAD) without them"
fi

# Exactly the Build-Depends, then the build.
status=0
in_root sh -c "cd /work/tessaro-$upstream && apt-get build-dep -y -qq -o Dpkg::Use-Pty=0 . >/dev/null \
    && SOURCE_DATE_EPOCH=$epoch DEB_BUILD_OPTIONS=parallel=\$(nproc) dpkg-buildpackage -us -uc" \
    >"$work/build.log" 2>&1 || status=$?
stage "installing the build dependencies and dpkg-buildpackage"
rm -rf "$out"
mkdir -p "$out"
cp "$work/build.log" "$out/"
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/build.log"
    echo "debian-package: dpkg-buildpackage failed (log: $out/build.log)" >&2
    exit 1
fi
changes=tessaro_${version}_$(in_root dpkg --print-architecture).changes
(cd "$work" && cp "$changes" *.dsc *.orig.tar.xz *.debian.tar.xz *.deb *.buildinfo "$out/")

status=0
in_root sh -c "cd /work && lintian --pedantic -I -E --tag-display-limit 0 $changes" \
    >"$out/lintian.txt" 2>&1 || status=$?
echo "debian-package: lintian $(in_root lintian --version | sed 's/^Lintian v//') on $changes:"
cat "$out/lintian.txt"
if [ "$status" -ne 0 ] || grep -E '^[EW]: |hardening-' "$out/lintian.txt" >/dev/null; then
    echo "debian-package: lintian reports errors, warnings or hardening tags" >&2
    exit 1
fi
stage "lintian"

status=0
in_root sh -c "cd /work && autopkgtest --output-dir=/work/autopkgtest $changes -- null" \
    >"$out/autopkgtest.log" 2>&1 || status=$?
sed -n '/^autopkgtest .*: @@@@@@@@@@@@@@@@@@@@ summary/,$p' "$out/autopkgtest.log"
if [ "$status" -ne 0 ]; then
    tail -n 40 "$out/autopkgtest.log"
    echo "debian-package: autopkgtest failed (exit $status; log: $out/autopkgtest.log)" >&2
    exit 1
fi
stage "autopkgtest"
echo "debian-package: $version done in $(( $(date +%s) - started )) s; packages in $out"
