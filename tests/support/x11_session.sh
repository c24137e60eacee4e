#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# Runs a Qt Test program on Qt's X11 platform, on a virtual X display with
# the accessibility bus up: there Qt raises its accessibility events and
# the clipboard has the selection the middle button pastes (on the
# offscreen platform neither is there, and the tests that need them skip).
# A test that skips here all the same fails.
# Usage: x11_session.sh TEST_PROGRAM [TEST_FUNCTIONS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
require xvfb-run dbus-run-session
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed (tools/setup.sh installs it)"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    bus=$!
    status=0
    # Keys held on this server reach the program straight from it.
    TESSARO_HELD_KEY_DISPLAY=$DISPLAY QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
        "$@" || status=$?
    kill "$bus" 2>/dev/null || true
    exit "$status"' sh "$@" >"$out" 2>&1 || status=$?
cat "$out"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^SKIP' "$out"; then
    echo "FAIL: a test skipped on X11"
    exit 1
fi
