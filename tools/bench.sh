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
#                                     idle, beside its floor; first the
#                                     system calls a build makes per input
#                                     (strace -c of builds of 1 000 and 2 000
#                                     files, their difference), where strace
#                                     is installed; --soak BUILDS runs builds
#                                     in a row with every failure and prints
#                                     descriptors and memory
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
# What one input costs in system calls: a build of 2 000 files less one of
# 1 000, everything else (start-up, the window, the output) alike; the
# files are made first, and adding them to the list costs a stat each.
per_input_calls() {
    dir=
    prev=
    for arg in "$@"; do
        [ "$prev" = --dir ] && dir=$arg
        case $arg in --dir=*) dir=${arg#--dir=} ;; esac
        prev=$arg
    done
    { [ -n "$dir" ] && command -v strace >/dev/null; } || return 0
    counts=$(mktemp -d)
    for n in 1000 2000; do
        "$build/bench/bench_scale" --dir "$dir" --files $n --build-once 2>/dev/null || return 0
        strace -f -qq -c -U name,calls -o "$counts/$n" \
            "$build/bench/bench_scale" --dir "$dir" --files $n --build-once 2>/dev/null || return 0
    done
    echo "system calls per input (a build of 2 000 files less one of 1 000, with the add's stat):"
    awk 'FNR == 1 { file++ } $1 != "total" && $2 ~ /^[0-9]+$/ { calls[$1, file] = $2; names[$1] = 1 }
        END {
            for (name in names) {
                per = (calls[name, 2] - calls[name, 1]) / 1000
                if (per >= 0.005 || per <= -0.005) { printf "  %-20s %6.2f\n", name, per; total += per }
            }
            printf "  %-20s %6.2f\n", "all", total
        }' "$counts/1000" "$counts/2000" | sort -k2 -rn
    rm -r "$counts"
}
if [ "$program" = bench_scale ]; then
    per_input_calls "$@"
fi
exec "$build/bench/$program" "$@"
