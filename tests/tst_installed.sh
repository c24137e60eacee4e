#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# The installed program as a person gets it: installed with `cmake --install`
# into a temporary prefix (its man page naming the documents there),
# started on a real X server (Xvfb, xcb platform), its window found by
# title, its icon read from the window, a screenshot taken and checked not
# to be blank.
# Usage: tst_installed.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/support/common.sh"
require xvfb-run xdotool xprop import convert
make_scratch
install_program "$build"
for f in bin/tessaro share/applications/tessaro.desktop share/icons/hicolor/scalable/apps/tessaro.svg; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $f was not installed"; exit 1; }
done
grep -qx 'Exec=tessaro' "$prefix/share/applications/tessaro.desktop"
# The man page names the documents where this installation put them.
[ -f "$prefix/share/doc/tessaro/output-format.md" ] || { echo "FAIL: output-format.md was not installed"; exit 1; }
zcat "$prefix/share/man/man1/tessaro.1.gz" \
    | grep -qF "$(sed 's/-/\\-/g' <<<"$prefix/share/doc/tessaro/output-format.md")" \
    || { echo "FAIL: the man page does not name $prefix/share/doc/tessaro/output-format.md"; exit 1; }
grep -qx 'Icon=tessaro' "$prefix/share/applications/tessaro.desktop"

mkdir -p "$work/home"
echo hello > "$work/home/file.txt"
cat > "$work/inner.sh" <<INNER
set -eu
HOME="$work/home" LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$prefix/bin/tessaro" &
app=\$!
wid=\$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaro\$' | head -n 1)
[ -n "\$wid" ] || { echo "FAIL: no window titled Tessaro"; exit 1; }
# The window is mapped before it is painted and may get its icon a moment
# later: both are waited for (a hundred looks, a fifth of a second apart),
# and what was last seen is what is checked.
for _ in \$(seq 100); do
    xprop -id "\$wid" _NET_WM_ICON > "$work/icon.txt" 2>&1 || true
    import -window "\$wid" "$work/shot.png"
    grep -q 'Icon (' "$work/icon.txt" \
        && [ "\$(convert "$work/shot.png" -format '%k' info:)" -gt 16 ] && break
    sleep 0.2
done
xprop -id "\$wid" WM_CLASS > "$work/class.txt"
kill -0 "\$app" || { echo "FAIL: the program ended by itself"; exit 1; }
kill "\$app"
wait "\$app" || true
INNER
# -noreset: an X server that resets when its last client leaves refuses a
# client that comes meanwhile (the program between two probes of xdotool).
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash "$work/inner.sh"

grep -q 'Icon (' "$work/icon.txt" || { echo "FAIL: the window carries no icon"; cat "$work/icon.txt"; exit 1; }
# xprop draws each icon size as text art: a drawn bottle has dark cells.
grep -q '▓' "$work/icon.txt" || { echo "FAIL: the window icon is empty"; exit 1; }
colours=$(convert "$work/shot.png" -format '%k' info:)
geometry=$(convert "$work/shot.png" -format '%wx%h' info:)
echo "window $geometry, $colours colours; $(cat "$work/class.txt")"
[ "$colours" -gt 16 ] || { echo "FAIL: the screenshot is blank"; exit 1; }
echo "PASS"
