#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# What a screen reader gets: the installed program on a real X server, with
# the AT-SPI accessibility bus and a window manager (without one the window
# is never active and focus is lost when a message box closes), read through
# AT-SPI as Orca reads it and driven by the keyboard alone.
# Usage: tst_atspi.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/common.sh"
require xvfb-run xdotool openbox xprop dbus-run-session
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed (tools/setup.sh installs it)"
# Debian's pyatspi is for Debian's own Python, whatever python3 is first on PATH.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null \
    || skip "python3-pyatspi is not installed (tools/setup.sh installs it)"
make_scratch
install_program "$build"

home=$work/home
outside=$work/outside
mkdir -p "$home/sub" "$outside"
printf 'first note\nsecond line\n' > "$home/notes.txt"
printf 'no final line break' > "$home/sub/inner.txt"
printf 'from outside the home folder\n' > "$outside/extra.txt"
printf 'listed by mistake\n' > "$home/unwanted.txt"

cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
. "$TESSARO_TEST_SUPPORT/windowmanager.sh"
status=0
if start_window_manager; then
    /usr/bin/python3 "$@" || status=$?
    [ "$status" -eq 0 ] || window_manager_said
else
    status=1
fi
stop_window_manager
kill "$bus" 2>/dev/null || true
exit "$status"
SESSION

# -noreset: an X server that resets when its last client leaves refuses a
# client that comes meanwhile (the window manager after the bus launcher).
TESSARO_TEST_SUPPORT=$here/support xvfb-run -a -s "-screen 0 1280x800x24 -noreset" dbus-run-session -- \
    bash "$work/session.sh" "$here/support/atspi_job.py" "$prefix/bin/tessaro" "$work"
