#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# End to end as a person: the installed program on a real X server, driven
# only by key presses and mouse clicks through xdotool. Positions come from
# the running window: a row or a control is found by what changes on
# screen when it gets selected or focused, and everything else is reached
# with the keyboard in the window's own tab order.
# Usage: tst_e2e.sh BUILD_DIR [SCREENSHOT_OUT]
set -euo pipefail
build=$1
screenshot_out=${2:-}
. "$(dirname "$0")/support/common.sh"
require xvfb-run xdotool import convert
make_scratch
install_program "$build"

home=$work/home
outside=$work/outside
out="$work/new/output folder"
mkdir -p "$home/sub" "$outside"
printf 'first note\nsecond line\n' > "$home/notes.txt"
printf 'no final line break' > "$home/sub/inner.txt"
printf 'windows\r\nline ends\r\n' > "$home/windows.txt"
printf 'ma\xc3\xb1ana\n' > "$home/ñandú.txt"
printf 'from outside the home folder\n' > "$outside/extra.txt"

cat > "$work/person.sh" <<'PERSON'
set -euo pipefail
work=$1; prefix=$2; home=$3; outside=$4; out=$5; shot_out=$6
log() { echo "[$(date +%T.%N | cut -c1-12)] $*"; }
# Waits for a window whose title matches and that is on screen, and prints its id.
window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# Waits until no window on screen has a title that matches.
closed() {
    local i
    for i in $(seq 200); do
        xdotool search --onlyvisible --name "$1" >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
snap() { import -window "$wid" "$1"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# Takes a shot once the window has stopped changing: unchanged for longer
# than a caret's blink (half a second), for a slow build may still be
# filling the browser or laying out when a step begins. With a second name,
# the window must first differ from that shot, taken before the input that
# is to change it: only then has the program taken the input. Input that
# changes nothing (the row sought is already selected) is given ten seconds;
# a blinking caret never settles, so after ten seconds the last shot is kept.
shot() {
    local now=$work/$1.png next=$work/$1.next.png since deadline
    snap "$now"
    if [ -n "${2:-}" ]; then
        deadline=$((SECONDS + 10))
        while same "$now" "$work/$2.png" && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.1
            snap "$now"
        done
    fi
    since=$(date +%s%N)
    deadline=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        snap "$next"
        if ! same "$now" "$next"; then
            mv "$next" "$now"
            since=$(date +%s%N)
        elif [ $(( $(date +%s%N) - since )) -gt 600000000 ]; then
            return
        fi
    done
}
# Bounding box (W H X Y) of what changed between two screenshots.
changed() {
    convert "$work/$1.png" "$work/$2.png" -compose difference -composite \
        -colorspace gray -threshold 1% -format '%@' info: | tr 'x+' '  '
}

HOME="$home" LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=xcb "$prefix/bin/tessaro" &
app=$!
wid=$(window '^Tessaro$')
[ -n "$wid" ] || { echo "FAIL: no window titled Tessaro"; exit 1; }
log "window $wid: $(xdotool getwindowgeometry "$wid" | tr '\n' ' ')"
eval "$(xdotool getwindowgeometry --shell "$wid")"   # WIDTH, HEIGHT
xdotool windowfocus --sync "$wid"

# 1. Double-click a file row in the browser. A click in the empty lower part
#    of the browser (left half of the window) gives it the keyboard; typing
#    a name selects that row; the selection shows where the row is.
#    Only a change of at most a few rows' height counts: anything taller
#    means the window changed for another reason. Then the name is sought
#    again from the last row and from the first: each time the change spans
#    that row and notes.txt, so notes.txt is where the two spans meet.
select_notes() {  # KEY NAME [SHOT_BEFORE_KEY]: prints W H X Y of what selecting notes.txt changed
    [ -z "$1" ] || xdotool key "$1"
    shot "$2-before" "${3:-}"
    xdotool type --delay 40 'notes'
    shot "$2-after" "$2-before"
    changed "$2-before" "$2-after"
}
one_row() { [ "$1" -gt 0 ] && [ "$2" -gt 0 ] && [ "$2" -le $((HEIGHT / 10)) ]; }
xdotool mousemove --window "$wid" $((WIDTH / 5)) $((HEIGHT * 4 / 5)) click 1
read -r w h x y <<<"$(select_notes '' search)"
if ! one_row "$w" "$h"; then
    log "typing a name changed ${w}x${h}+${x}+${y}, not one row; seeking it from both ends"
    read -r w1 h1 x1 y1 <<<"$(select_notes End from-end search-after)"
    read -r w2 h2 x2 y2 <<<"$(select_notes Home from-home from-end-after)"
    if [ "$w1" -eq 0 ]; then w=$w2 h=$h2 x=$x2 y=$y2
    elif [ "$w2" -eq 0 ]; then w=$w1 h=$h1 x=$x1 y=$y1
    else
        x=$(( x1 > x2 ? x1 : x2 )) y=$(( y1 > y2 ? y1 : y2 ))
        w=$(( (x1 + w1 < x2 + w2 ? x1 + w1 : x2 + w2) - x ))
        h=$(( (y1 + h1 < y2 + h2 ? y1 + h1 : y2 + h2) - y ))
    fi
    one_row "$w" "$h" || { echo "FAIL: typing a name selected no single row (${w}x${h}+${x}+${y})"; exit 1; }
fi
log "row of notes.txt at ${w}x${h}+${x}+${y}; double-click"
xdotool mousemove --window "$wid" $((x + w / 4)) $((y + h / 2)) click --repeat 2 --delay 60 1

# 2. "Add from JSON…": two tabs on from the browser (the list, then the
#    button); the dialog is typed into and confirmed from the keyboard.
xdotool key Tab Tab space
dialog=$(window '^Paste JSON array')
xdotool windowfocus --sync "$dialog"
log "JSON dialog $dialog"
# The non-ASCII name goes in as JSON escapes: typing characters that are
# not on the keyboard map races with xdotool's remapping of a spare key.
xdotool type --delay 15 "[\"$outside/extra.txt\", \"$home/\\u00f1and\\u00fa.txt\", \"$home/windows.txt\", \"$home/sub/inner.txt\"]"
xdotool key shift+Tab shift+Tab Return          # Cancel, then OK, pressed
closed '^Paste JSON array' || { echo "FAIL: the JSON dialog is still open"; exit 1; }
xdotool windowfocus --sync "$wid"

# 3. "Include file path header" with a click: tab to "Group by folder",
#    then once more; the focus frame moving down shows where the box is.
shot on-json
xdotool key Tab Tab Tab Tab Tab Tab            # Remove, Clear, folder, Browse, name, Group
shot on-group on-json
xdotool key Tab                                # Include file path header
shot on-header on-group
read -r w h x y <<<"$(changed on-group on-header)"
[ "$w" -gt 0 ] || { echo "FAIL: focus did not move"; exit 1; }
log "option rows at ${w}x${h}+${x}+${y}; click the lower one"
xdotool mousemove --window "$wid" $((x + 12)) $((y + h * 3 / 4)) click 1

# 4. Output folder and name, typed; then "Build Output".
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab   # Group, name, Browse, folder
xdotool key ctrl+a
xdotool type --delay 10 "$out"
xdotool key Tab Tab ctrl+a                     # Browse, name
xdotool type --delay 10 'joined.txt'
import -window "$wid" "$work/filled.png"      # the caret blinks: no steady shot
xdotool key Tab Tab Tab space                  # Group, Include, Build Output
done_box=$(window '^Done')
log "Done box $done_box: $(xdotool getwindowname "$done_box")"
xdotool windowfocus --sync "$done_box"
xdotool key Return
closed '^Done' || { echo "FAIL: the Done box is still open"; exit 1; }
if [ -n "$shot_out" ]; then
    xdotool windowfocus --sync "$wid"
    shot built
    cp "$work/built.png" "$shot_out"
fi

kill -0 "$app" || { echo "FAIL: the program is gone"; exit 1; }
# No window manager runs here to pass on a close request: end the process.
kill "$app"
wait "$app" || true
log "program ended"
PERSON

start=$(date +%s.%N)
# -noreset: an X server that resets when its last client leaves refuses a
# client that comes meanwhile (the program between two probes of xdotool).
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash "$work/person.sh" "$work" "$prefix" "$home" "$outside" "$out" "$screenshot_out"

# What the build must have written: grouped by folder, then name (case
# ignored), headers on.
expected=$work/expected
: > "$expected"
record() {
    printf '%s\n\n' "$1" >> "$expected"
    cat "$1" >> "$expected"
    case "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" in
        '\n'|'\r') ;;
        *) printf '\n' >> "$expected" ;;
    esac
    printf '\n' >> "$expected"
}
record "$home/notes.txt"
record "$home/windows.txt"
record "$home/ñandú.txt"
record "$home/sub/inner.txt"
record "$outside/extra.txt"

cmp "$out/joined.txt" "$expected" || { echo "FAIL: output differs"; diff <(od -c "$expected") <(od -c "$out/joined.txt") | head -40; exit 1; }
left=$(ls -A "$out")
[ "$left" = "joined.txt" ] || { echo "FAIL: the output folder holds: $left"; exit 1; }
end=$(date +%s.%N)
echo "output of $(wc -c < "$out/joined.txt") bytes matches; took $(echo "$end - $start" | bc 2>/dev/null || echo "?") s"
echo "PASS"
