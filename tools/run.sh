#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Installs what building and running need, builds the program alone (no
# tests, no benchmarks) and starts it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh" run
"$here/tools/build.sh" -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCH=OFF
app="${BUILD_DIR:-$here/build}/src/tessaro"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # xvfb-run comes with the packages installed above.
    echo "tessaro: no display to show the window on; to run it anyway on a virtual one: xvfb-run -a $app" >&2
    exit 1
fi
exec "$app" "$@"
