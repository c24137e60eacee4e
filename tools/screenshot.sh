#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Remakes docs/screenshot.png: the installed program on a virtual X server
# after a small, realistic job, driven by keys as a person would: a tiny C
# project's README.md, src/main.c, src/util.c and include/util.h, in
# /home/demo/tinyproj, listed and joined with path headers into
# tinyproj-joined.txt. The home folder is a private one (a tmpfs over /home
# in a mount namespace of its own), so the picture shows plain names and
# the machine's /home is never touched. Needs root, or sudo.
# With "windows", after tools/windows.sh: docs/screenshot-windows.png and
# docs/screenshot-windows-dark.png, the installed Windows program under Wine
# after a build, with the system light and dark, and the installer's pages
# (docs/installer-*.png).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = windows ]; then
    exec bash "$here/tests/tst_windows.sh" "${FORKY_ROOT:-/var/tmp/tessaro-forky}/win" "$here/docs"
fi
if [ "$(id -u)" -ne 0 ]; then
    exec sudo BUILD_DIR="${BUILD_DIR:-}" "$0" "$@"
fi
build=${BUILD_DIR:-$here/build}
BUILD_DIR=$build "$here/tools/build.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

cat > "$work/job.sh" <<'JOB'
set -eu
prefix=$1 shot=$2
project=/home/demo/tinyproj
mkdir -p "$project/src" "$project/include" /home/demo/Documents /home/demo/Downloads
printf '# tinyproj\n\nA tiny example: prints a greeting.\n\n    make && ./tinyproj\n' >"$project/README.md"
printf '#include "util.h"\n\nint main(void)\n{\n    greet("world");\n    return 0;\n}\n' >"$project/src/main.c"
printf '#include "util.h"\n\n#include <stdio.h>\n\nvoid greet(const char *name)\n{\n    printf("Hello, %%s!\\n", name);\n}\n' >"$project/src/util.c"
printf '#ifndef UTIL_H\n#define UTIL_H\n\nvoid greet(const char *name);\n\n#endif\n' >"$project/include/util.h"
printf 'tinyproj: src/main.c src/util.c\n\tcc -Iinclude -o $@ $^\n' >"$project/Makefile"

window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
HOME=/home/demo LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=xcb "$prefix/bin/tessaro" &
app=$!
wid=$(window '^Tessaro$')
eval "$(xdotool getwindowgeometry --shell "$wid")"   # WIDTH, HEIGHT
xdotool windowfocus --sync "$wid"
# The browser takes the keyboard; the project's folder is opened in it.
xdotool mousemove --window "$wid" $((WIDTH / 5)) $((HEIGHT * 4 / 5)) click 1
sleep 0.3
xdotool type --delay 40 'tinyproj'
xdotool key Right
sleep 0.5
# "Add from JSON…", two tabs on: the four files in the order wanted.
xdotool key Tab Tab space
dialog=$(window '^Paste JSON array')
xdotool windowfocus --sync "$dialog"
xdotool type --delay 10 "[\"$project/README.md\", \"$project/include/util.h\", \"$project/src/main.c\", \"$project/src/util.c\"]"
xdotool key shift+Tab shift+Tab Return          # Cancel, then OK, pressed
sleep 0.5
xdotool windowfocus --sync "$wid"
xdotool key Tab Tab Tab ctrl+a                  # Remove, Clear, output folder
xdotool type --delay 10 "$project"
xdotool key Tab Tab ctrl+a                      # Browse, output name
xdotool type --delay 10 'tinyproj-joined.txt'
xdotool key Tab Tab space                       # Group (left on), Include: on
xdotool key Tab space                           # Build Output
done_box=$(window '^Done')
xdotool windowfocus --sync "$done_box"
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$wid"
sleep 0.5
import -window "$wid" "$shot"
kill "$app"
wait "$app" || true
echo "the job's output:"
cat "$project/tinyproj-joined.txt"
JOB

# /home is a fresh tmpfs in this mount namespace only.
unshare --mount --propagation private sh -c '
    mount -t tmpfs tmpfs /home
    xvfb-run -a -s "-screen 0 1280x800x24" sh "$1/job.sh" "$1/prefix" "$2"' \
    sh "$work" "$work/screenshot.png"
cp "$work/screenshot.png" "$here/docs/screenshot.png"
echo "written: $here/docs/screenshot.png"
