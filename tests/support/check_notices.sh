#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# A Windows bundle (the deploy folder, the unpacked .zip, the installed
# program's folder) carries the licence of everything it ships: every file
# in it, DLLs above all, is named on a "Files:" line of its
# THIRD-PARTY-NOTICES.txt, every licence file a part names is in the bundle
# and not empty, and the LICENSES folder holds nothing no part names.
# Prints the parts and their files; exits 1 on the first gap.
# Usage: check_notices.sh BUNDLE_DIR
set -euo pipefail
bundle=$1
notices=$bundle/THIRD-PARTY-NOTICES.txt
fail() { echo "FAIL ($bundle): $*"; exit 1; }
[ -s "$notices" ] || fail "no THIRD-PARTY-NOTICES.txt"
tr -d '\r' <"$notices" >"$bundle.notices.tmp"
trap 'rm -f "$bundle.notices.tmp"' EXIT
text=$bundle.notices.tmp

named=$(sed -n 's/^Files: //p' "$text" | tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort -u)
licences=$(sed -n 's/^Licence files: //p' "$text" | tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort -u)
[ -n "$named" ] && [ -n "$licences" ] || fail "no Files: or Licence files: lines"
[ "$(grep -c '^Files: ' "$text")" -eq "$(grep -c '^Licence files: ' "$text")" ] \
    || fail "a part names its files without its licence files, or the other way round"

shipped=$(cd "$bundle" && find . -type f ! -path './LICENSES/*' ! -name THIRD-PARTY-NOTICES.txt \
    ! -name "$(basename "$text")" | sed 's,^\./,,' | LC_ALL=C sort)
unnoticed=$(LC_ALL=C comm -23 <(echo "$shipped") <(echo "$named"))
[ -z "$unnoticed" ] || fail "shipped without a notice: $(echo $unnoticed)"
for licence in $licences; do
    [ -s "$bundle/$licence" ] || fail "$licence is named but not in the bundle"
done
in_folder=$(cd "$bundle" && find LICENSES -type f | LC_ALL=C sort)
unnamed=$(LC_ALL=C comm -23 <(echo "$in_folder") <(echo "$licences"))
[ -z "$unnamed" ] || fail "in LICENSES but named by no part: $(echo $unnamed)"
echo "$bundle: $(echo "$shipped" | wc -l) files, each with its part's notice;" \
    "licence files: $(echo $in_folder | sed 's,LICENSES/,,g')"
