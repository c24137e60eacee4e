#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The Debian source package's upstream tarball holds the commit and nothing
# else: made in a clone, then again after planting an ignored file, an
# untracked one, an uncommitted and a staged edit, it comes out the same
# bytes, with none of them, and with exactly the committed files but
# debian/.
# Usage: tst_upstream_tarball.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$(dirname "$0")/support/common.sh"
require git xz tar
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || skip "$src is not a git checkout"
make_scratch
co=$work/checkout
git clone -q --no-hardlinks "$src" "$co"
make_tarball() { "$src/tools/upstream-tarball.sh" "$co" "$work/$1"; }

clean=$(make_tarball clean)
mkdir -p "$co/.cache/clangd" "$co/build-mine"
echo private >"$co/CMakeLists.txt.user"
echo private >"$co/build-mine/leftover.txt"
echo private >"$co/.cache/clangd/index.idx"
echo private >"$co/private-notes.txt"
echo 'uncommitted edit' >>"$co/README.md"
echo 'staged edit' >>"$co/CHANGELOG.md"
git -C "$co" add CHANGELOG.md
git -C "$co" check-ignore -q CMakeLists.txt.user \
    || { echo "FAIL: the fixture's ignored file is not ignored"; exit 1; }
dirty=$(make_tarball dirty)

cmp "$clean" "$dirty" || { echo "FAIL: the working tree changed the tarball of one commit"; exit 1; }
tar -tJf "$dirty" | sed 's,^[^/]*/,,; /\/$/d; /^$/d' | sort >"$work/members"
git -C "$co" ls-files | grep -v '^debian/' | sort >"$work/committed"
diff "$work/committed" "$work/members" \
    || { echo "FAIL: the tarball's files are not the commit's files less debian/"; exit 1; }
prefix=$(tar -tJf "$dirty" | sed -n 1p)
for f in README.md CHANGELOG.md; do
    tar -xJOf "$dirty" "$prefix$f" | cmp - <(git -C "$co" show "HEAD:$f") \
        || { echo "FAIL: $f in the tarball is not the committed one"; exit 1; }
done
echo "$(wc -l <"$work/members") committed files, the same $(stat -c %s "$dirty") bytes with a dirty working tree"
echo "PASS"
