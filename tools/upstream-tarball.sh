#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Makes the upstream tarball of the Debian source package from a commit:
# what git holds at COMMIT (HEAD by default) less debian/, under
# tessaro-VERSION/, as OUT_DIR/tessaro_VERSION.orig.tar.xz. Uncommitted
# edits, ignored and untracked files never go in, and one commit always
# gives the same bytes: git stamps every member with the commit's time.
# Prints the tarball's path.
# Usage: tools/upstream-tarball.sh SOURCE_DIR OUT_DIR [COMMIT]
set -eu
src=$1
out=$2
commit=${3:-HEAD}
git -C "$src" rev-parse --verify -q "$commit^{commit}" >/dev/null || {
    echo "upstream-tarball: $src has no commit $commit; the tarball is made from a git checkout's commit" >&2
    exit 1
}
version=$(git -C "$src" show "$commit:debian/changelog" | sed -n '1s/^tessaro (\([^)]*\)).*/\1/p')
upstream=${version%-*}
# The same permissions whoever runs it: git's default keeps group write.
tarball=$out/tessaro_$upstream.orig.tar.xz
mkdir -p "$out"
git -C "$src" -c tar.umask=0022 archive --format=tar --prefix="tessaro-$upstream/" "$commit" \
        -- . ':(exclude)debian' \
    | xz -9 -T1 >"$tarball"
echo "$tarball"
