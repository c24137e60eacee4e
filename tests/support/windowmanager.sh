# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# A window manager on the X display the script runs on (sourced by the
# scripts that xvfb-run starts). Without one a window is never active, and
# focus is lost when a message box closes.

# Starts openbox and waits until it manages the display. Says FAIL, with
# what openbox said, and returns 1 if it ends or never does. The X server
# must run with -noreset: one that resets when its last client leaves (a
# bus launcher, a probe) refuses a client that comes meanwhile.
start_window_manager() {
    wm_log=$(mktemp)
    _start_openbox
    for _ in $(seq 200); do
        _openbox_up && return 0
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
    _openbox_up && return 0
    if kill -0 "$wm" 2>/dev/null; then
        echo "FAIL: openbox never managed the display"
    else
        echo "FAIL: openbox ended before it managed the display"
    fi
    window_manager_said
    return 1
}

# What openbox said, if anything: for a test that failed.
window_manager_said() {
    if [ -s "$wm_log" ]; then
        echo "openbox said:"
        cat "$wm_log"
    fi
}

stop_window_manager() {
    kill "$wm" 2>/dev/null || true
    rm -f "$wm_log"
}

_start_openbox() {
    openbox --sm-disable >>"$wm_log" 2>&1 &
    wm=$!
}

_openbox_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
