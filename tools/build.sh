#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Configures and builds Tessaro in ./build (or the folder given in $BUILD_DIR).
# The terminal gets how far the build is and any warning; the whole output
# goes to build.log in the build folder's logs/.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/logsupport.sh"
build=${BUILD_DIR:-$here/build}
log=$(log_dir)/build.log
echo "build: building in $build (log: $log)"
: >"$log"
run_logged build "$log" cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
# Ninja's "[done/total]" lines, reported at each quarter; warnings shown as
# they come.
{ status=0; cmake --build "$build" 2>&1 || status=$?; echo "$status" >"$log.status"; } | awk -v file="$log" '
    { print >>file; fflush(file) }
    /warning:/ { print "build: " $0 }
    /^\[[0-9]+\/[0-9]+\]/ {
        split(substr($1, 2), n, "/")
        q = int(4 * n[1] / n[2])
        if (q > shown) { shown = q; printf "build: %d of %d steps done\n", n[1], n[2] }
    }'
status=$(cat "$log.status")
rm -f "$log.status"
[ "$status" -eq 0 ] || fail_with_log build "$log" "$status"
