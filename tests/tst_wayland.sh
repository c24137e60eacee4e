#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The installed program on a Wayland compositor: weston's headless backend,
# with QT_QPA_PLATFORM=wayland. Its window is made a toplevel titled
# Tessaro (the client's own Wayland log tells: libwayland names the object
# xdg_toplevel@16 up to 1.22, xdg_toplevel#16 from 1.23 on), appears in
# weston's picture of the screen, and no platform-plugin warning is printed. Then a key held
# on a real keyboard: weston in a window of a virtual X server reads that
# server's keyboard, where the list's test holds Ctrl+Down and Ctrl+Up (on
# the arrows and the keypad) and lets go, so every repeat is weston's and
# Qt's Wayland client's own.
# Usage: tst_wayland.sh BUILD_DIR QT_PLUGIN_DIR [SCREENSHOT_OUT]
set -euo pipefail
build=$1
qt_plugins=$2
screenshot_out=${3:-}
. "$(dirname "$0")/support/common.sh"
require weston weston-screenshooter convert timeout
ls "$qt_plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 \
    || skip "Qt's Wayland platform plugin is not installed (qt6-wayland)"
make_scratch
install_program "$build"

export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=tessaro-test
# --debug lets weston-screenshooter take its picture.
weston --backend=headless-backend.so --use-pixman --debug --socket=$socket \
    --width=1024 --height=768 --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
others=""
trap 'kill "$weston_pid" $others 2>/dev/null || true; wait "$weston_pid" $others 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/weston.log"; echo "FAIL: weston did not start"; exit 1; }
export WAYLAND_DISPLAY=$socket

# One picture of the screen, into $work/$1.png.
screenshot() {
    rm -f "$work"/shots/wayland-screenshot*.png
    mkdir -p "$work/shots"
    (cd "$work/shots" && timeout 20 weston-screenshooter) >/dev/null 2>&1 || return 1
    mv "$work"/shots/wayland-screenshot*.png "$work/$1.png"
}
# Part of the screen that differs between two pictures, 0 to 1.
changed() {
    convert "$work/$1.png" "$work/$2.png" -compose difference -composite \
        -colorspace gray -threshold 1% -format '%[fx:mean]' info:
}
# The empty desktop, once weston's shell has drawn it: two pictures alike
# in a row, and not black.
ready=0
screenshot previous || { cat "$work/weston.log"; echo "FAIL: weston-screenshooter took no picture"; exit 1; }
for _ in $(seq 40); do
    sleep 0.5
    screenshot empty || continue
    if [ "$(convert "$work/empty.png" -format '%[fx:mean > 0.05]' info:)" = 1 ] \
        && awk -v c="$(changed previous empty)" 'BEGIN { exit !(c < 0.01) }'; then
        ready=1; break
    fi
    mv "$work/empty.png" "$work/previous.png"
done
[ "$ready" = 1 ] || { cat "$work/weston.log"; echo "FAIL: weston's desktop was never drawn"; exit 1; }

mkdir -p "$work/home"
HOME=$work/home LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=wayland \
    WAYLAND_DEBUG=client "$prefix/bin/tessaro" >"$work/out.txt" 2>"$work/err.txt" &
app=$!
# The window is a toplevel titled Tessaro once the client says so, and on
# screen once weston's picture differs from the empty desktop.
shown=0
for _ in $(seq 60); do
    sleep 0.5
    kill -0 "$app" 2>/dev/null || break
    grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Tessaro")' "$work/err.txt" || continue
    screenshot window || continue
    part=$(changed empty window)
    if awk -v c="$part" 'BEGIN { exit !(c > 0.05) }'; then shown=1; break; fi
done
kill -0 "$app" 2>/dev/null || { tail -n 20 "$work/err.txt"; echo "FAIL: the program ended by itself"; exit 1; }
kill "$app"
wait "$app" || true

warnings=$(grep -v -e '^\[' -e '^ ->' -e '^{' "$work/err.txt" | grep -iE 'platform plugin|qt\.qpa|warning' || true)
[ -z "$warnings" ] || { echo "$warnings"; echo "FAIL: the program warned on Wayland"; exit 1; }
grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Tessaro")' "$work/err.txt" \
    || { echo "FAIL: no toplevel window titled Tessaro"; exit 1; }
[ "$shown" = 1 ] || { echo "FAIL: the window did not appear on weston's screen"; exit 1; }
[ -z "$screenshot_out" ] || cp "$work/window.png" "$screenshot_out"

held_keys() {
    local tests=$build/tests/tst_mainwindow xdisplay socket=tessaro-keys
    [ -x "$tests" ] || { echo "held keys: the suite is not built (no $tests)"; return 0; }
    command -v Xvfb >/dev/null && command -v xdotool >/dev/null \
        || { echo "held keys: Xvfb or xdotool is not installed"; return 0; }
    # The server takes a display no other holds (a chroot sees the lock
    # files of its own /tmp alone, but shares the abstract sockets) and
    # says which once it is ready.
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
    others="$others $!"
    for _ in $(seq 100); do
        [ -s "$work/xvfb.display" ] && break
        sleep 0.1
    done
    [ -s "$work/xvfb.display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
    xdisplay=:$(head -n 1 "$work/xvfb.display")
    DISPLAY=$xdisplay weston --backend=x11-backend.so --use-pixman --socket=$socket \
        --width=1024 --height=768 --idle-time=0 >"$work/weston-x11.log" 2>&1 &
    others="$others $!"
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/weston-x11.log"; echo "FAIL: weston did not start on X"; exit 1; }
    # No window manager: the keyboard goes to the window under the pointer.
    DISPLAY=$xdisplay xdotool mousemove 512 384
    # In a sanitizer build, Qt's Wayland client and libwayland leave their
    # own buffers at exit; the same window is checked for leaks offscreen.
    HOME=$work/home WAYLAND_DISPLAY=$socket TESSARO_HELD_KEY_DISPLAY=$xdisplay \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        QT_QPA_PLATFORM=wayland "$tests" realHeldKeyStopsWhenLetGo >"$work/keys.txt" 2>&1 \
        || { cat "$work/keys.txt"; echo "FAIL: a held key on weston"; exit 1; }
    grep -q '^SKIP' "$work/keys.txt" && { cat "$work/keys.txt"; echo "FAIL: the held-key test skipped"; exit 1; }
    echo "held keys on weston: $(grep -c '^PASS.*realHeldKey' "$work/keys.txt") of 8 kinds stop when let go (Ctrl alone first or with the arrow)"
}
held_keys
echo "toplevel Tessaro on weston $(weston --version | sed 's/^weston //'), $(convert "$work/window.png" -format '%wx%h' info:) screen, the window over $(awk -v c="$part" 'BEGIN { printf "%d", c * 100 }') % of it; no warning"
echo "PASS"
