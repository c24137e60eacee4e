#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Installs what is missing, builds Tessaro and runs every test headless.
# With SANITIZE=1 it then builds the whole suite again with AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-asan) and runs it there too.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh" test
"$here/tools/build.sh" -DTESSARO_BUILD_TESTS=ON -DTESSARO_BUILD_BENCH=ON
ctest --test-dir "${BUILD_DIR:-$here/build}" --output-on-failure -j 2

if [ "${SANITIZE:-0}" = 1 ]; then
    asan=${ASAN_BUILD_DIR:-$here/build-asan}
    BUILD_DIR=$asan BUILD_TYPE=Debug "$here/tools/build.sh" \
        -DTESSARO_SANITIZE=ON -DTESSARO_BUILD_BENCH=OFF
    ctest --test-dir "$asan" --output-on-failure -j 2
fi
