#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# The window at the scale factors of people who enlarge everything, on
# screens from small to large: on a real X server with a window manager, the
# installed program must lie within the screen's work area, and the window as
# main() builds it (tst_scale) must show every control when Tab reaches it
# and build when "Build Output" is clicked or pressed by keyboard. A
# screenshot of each size goes to SHOT_DIR for a person to look at.
# Usage: tst_scale.sh BUILD_DIR TST_SCALE SHOT_DIR
set -euo pipefail
build=$1
tst_scale=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/common.sh"
require xvfb-run xdotool openbox xprop xwininfo
make_scratch
install_program "$build"
mkdir -p "$shots"

cat > "$work/display.sh" <<'DISPLAY'
set -euo pipefail
prefix=$1; tst_scale=$2; home=$3; scale=$4; name=$5; shots=$6; lsan_supp=$7
. "$TESSARO_TEST_SUPPORT/windowmanager.sh"
start_window_manager || exit 1

export HOME=$home LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale

# The installed program, as a user starts it: its frame, in the screen's
# pixels, within the work area the window manager gives.
"$prefix/bin/tessaro" &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tessaro$' | head -n 1)
read -r _ _ area_w area_h _ < <(xprop -root _NET_WORKAREA | tr -d ',' | cut -d= -f2)
frame=
inside=no
for _ in $(seq 100); do
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | cut -s -d= -f2 | tr -d ',')
    geometry=$(xwininfo -id "$wid")
    x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
    y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
    w=$(awk '/^  Width/ { print $NF }' <<<"$geometry")
    h=$(awk '/^  Height/ { print $NF }' <<<"$geometry")
    if [ -n "$extents" ]; then
        read -r left right top bottom <<<"$extents"
        frame="$((x - left)),$((y - top)) to $((x + w + right)),$((y + h + bottom))"
        if [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] \
            && [ $((x + w + right)) -le "$area_w" ] && [ $((y + h + bottom)) -le "$area_h" ]; then
            inside=yes
            break
        fi
    fi
    sleep 0.1
done
echo "$name: window frame $frame in a work area of ${area_w}x${area_h}"
if command -v import >/dev/null; then
    import -window root "$shots/$name-start.png"
fi
kill "$app"
wait "$app" 2>/dev/null || true
[ "$inside" = yes ] || { echo "FAIL: the window is not within the work area"; exit 1; }

# The window as main() builds it, driven by real input. In a sanitizer
# build, leaks count, except the D-Bus library's own.
status=0
LSAN_OPTIONS="suppressions=$lsan_supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    TESSARO_SCALE_SHOT="$shots/$name-build-output.png" "$tst_scale" || status=$?
stop_window_manager
exit "$status"
DISPLAY

failed=0
for size in 1366x768:2 1024x600:1.5 640x480:1.5 1920x1080:1 1920x1080:1.25 1920x1080:2 1920x1080:3; do
    screen=${size%:*}
    scale=${size#*:}
    name="${screen}-at-${scale}"
    home=$work/home-$name
    mkdir -p "$home"
    echo "== $screen at scale $scale"
    # -noreset: an X server that resets when its last client leaves refuses
    # a client that comes meanwhile (the window manager after a probe).
    TESSARO_TEST_SUPPORT=$here/support xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" \
        bash "$work/display.sh" "$prefix" "$tst_scale" "$home" "$scale" "$name" "$shots" \
        "$here/data/lsan-x11.supp" \
        || failed=1
done
echo "screenshots in $shots"
[ "$failed" = 0 ] || { echo "FAIL"; exit 1; }
echo "PASS"
