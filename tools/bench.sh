#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Builds Tessaro and runs one of its benchmarks; any options go to the
# benchmark program:
#   tools/bench.sh [options]          build and list operations against cat
#                                     (sizes, runs, scenarios, data folder)
#   tools/bench.sh scale --dir DIR [options]
#                                     every command on N small files with the
#                                     window shown, until the event loop is
#                                     idle, beside its floor; --soak BUILDS
#                                     runs builds in a row with every failure
#                                     and prints descriptors and memory
#   tools/bench.sh --help             both programs' options
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-release}
program=bench_tessaro
if [ "${1:-}" = scale ]; then
    program=bench_scale
    shift
fi
"$here/tools/setup.sh"
BUILD_TYPE=Release BUILD_DIR=$build "$here/tools/build.sh" >/dev/null
if [ "$program" = bench_tessaro ] && [ "${1:-}" = --help ]; then
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    echo
    echo "== tools/bench.sh [options]"
    "$build/bench/bench_tessaro" --help
    echo
    echo "== tools/bench.sh scale [options]"
    exec "$build/bench/bench_scale" --help
fi
exec "$build/bench/$program" "$@"
