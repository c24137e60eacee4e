#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The built program carries the protections a distribution builds with:
# position-independent, full RELRO with immediate binding, the stack
# protector and, in an optimised build, fortified libc calls. A program
# built without them is first shown to fail the same check.
# Usage: tst_hardening.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/support/common.sh"
require readelf c++
make_scratch
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
fortified=0
build_is_fortified "$build" && fortified=1

# Prints what FILE lacks, one line each.
lacks() {
    local file=$1
    readelf -h "$file" | grep -q 'Type: *DYN' || echo "not position-independent (PIE)"
    readelf -lW "$file" | grep -q 'GNU_RELRO' || echo "no RELRO segment"
    readelf -dW "$file" | grep -Eq '\((BIND_NOW|FLAGS)\).*(BIND_NOW|NOW)|\(FLAGS_1\).*NOW' \
        || echo "no immediate binding (BIND_NOW)"
    local symbols
    symbols=$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
    grep -qx '__stack_chk_fail' <<<"$symbols" || echo "no stack protector (__stack_chk_fail)"
    if [ "$fortified" = 1 ]; then
        grep -q '^__.*_chk$' <<<"$(grep -vx '__stack_chk_fail' <<<"$symbols")" \
            || echo "no fortified libc call (_FORTIFY_SOURCE)"
    fi
}

# The check itself: a program that reads into a stack buffer, built plainly.
cat >"$work/probe.cpp" <<'PROBE'
#include <cstdio>
#include <cstring>
#include <unistd.h>
int main(int argc, char **argv)
{
    char buffer[64];
    ssize_t n = read(0, buffer, sizeof buffer);
    std::strcpy(buffer, argv[argc - 1]);
    std::printf("%s %zd\n", buffer, n);
    return 0;
}
PROBE
c++ -O2 -fno-stack-protector -U_FORTIFY_SOURCE -no-pie -Wl,-z,norelro -Wl,-z,lazy \
    -o "$work/plain" "$work/probe.cpp"
plain=$(lacks "$work/plain")
[ "$(wc -l <<<"$plain")" -eq $((4 + fortified)) ] \
    || { echo "FAIL: the check misses what a plain build lacks: $plain"; exit 1; }

program=$build/src/tessaro
[ -x "$program" ] || { echo "FAIL: no $program"; exit 1; }
missing=$(lacks "$program")
if [ -n "$missing" ]; then
    echo "FAIL: $program ($build_type):"
    echo "$missing"
    exit 1
fi
echo "$program ($build_type): PIE, RELRO, BIND_NOW, stack protector$([ "$fortified" = 1 ] && echo ", fortified: $(readelf --dyn-syms -W "$program" | grep -o '__[a-z_]*_chk' | grep -v stack | sort -u | tr '\n' ' ')")"
echo "PASS"
