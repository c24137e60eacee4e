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
#   tools/bench.sh --help             this, and both programs' options once built
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-release}
program=bench_tessaro
if [ "${1:-}" = scale ]; then
    program=bench_scale
    shift
fi
# Help needs no build: the programs' own options are added where they are
# already built.
if [ "$program" = bench_tessaro ] && [ "${1:-}" = --help ]; then
    sed -n '/^# Builds Tessaro/,/^#   tools\/bench.sh --help/p' "$0" | sed 's/^# \{0,1\}//'
    for p in bench_tessaro bench_scale; do
        echo
        if [ -x "$build/bench/$p" ]; then
            [ "$p" = bench_tessaro ] && echo "== tools/bench.sh [options]" || echo "== tools/bench.sh scale [options]"
            "$build/bench/$p" --help
        else
            echo "($p is not built yet in $build: its options are listed after a first run)"
        fi
    done
    exit 0
fi
"$here/tools/setup.sh" run
BUILD_TYPE=Release BUILD_DIR=$build "$here/tools/build.sh" \
    -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCH=ON >/dev/null
exec "$build/bench/$program" "$@"
