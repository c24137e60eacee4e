#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# What a desktop and a software centre read, as installed: the desktop
# entry passes desktop-file-validate, and the AppStream metadata passes
# appstreamcli's pedantic validation, launches that very entry and names
# this version as its newest release.
# Usage: tst_desktop.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/support/common.sh"
require desktop-file-validate appstreamcli
make_scratch
install_program "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

desktop=$prefix/share/applications/tessaro.desktop
desktop-file-validate "$desktop"
echo "desktop-file-validate: $desktop is clean"

metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml)
[ "$(echo "$metainfo" | wc -l)" -eq 1 ] || { echo "FAIL: more than one metainfo file: $metainfo"; exit 1; }
# Without --no-net the validator would also fetch the screenshots and the
# home page, which a test cannot count on.
appstreamcli validate --pedantic --no-net --explain "$metainfo" | tee "$work/validate.txt"
# Errors and warnings fail the validator; pedantic remarks fail here too.
# Infos stay advice: one is that the validator does not know the
# component ID's top-level domain.
if grep -E '^[EWP]: ' "$work/validate.txt"; then
    echo "FAIL: appstreamcli has remarks beyond infos"; exit 1
fi
id=$(sed -n 's,.*<id>\(.*\)</id>.*,\1,p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || { echo "FAIL: $metainfo is not named after its id $id"; exit 1; }
grep -q '<launchable type="desktop-id">tessaro.desktop</launchable>' "$metainfo" \
    || { echo "FAIL: the metadata does not launch tessaro.desktop"; exit 1; }
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || { echo "FAIL: newest release $newest, project version $version"; exit 1; }
echo "PASS"
