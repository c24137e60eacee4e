#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# The Windows program as a user gets it, under Wine on a virtual X server:
# the executable's own make-up and hardening, a .zip packed twice alike, the deploy folder started with nothing else
# on its DLL path, and the installer: a silent install per machine, the
# installed program's window with its icon, a build through it driven by
# real X input (three files, one with a non-ASCII name, one with CR LF line
# ends, bytes checked) during which the DLLs it loads are exactly those of
# its folder, then a silent uninstall that leaves nothing behind.
# Every bundle carries the licence of every file it ships
# (tests/support/check_notices.sh).
# With SHOT_DIR, the build is photographed into SHOT_DIR/screenshot-windows.png
# and done again with the system in dark mode, into screenshot-windows-dark.png,
# and the installer's pages into SHOT_DIR/installer-*.png.
# Usage: tst_windows.sh WIN_BUILD_DIR [SHOT_DIR]   (as tools/windows.sh leaves it)
set -euo pipefail
win_build=$(cd "$1" && pwd)
shots=${2:+$(cd "$2" && pwd)}
deploy=$win_build/deploy
package=$win_build/package
here=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$here/CMakeLists.txt" | head -n 1)
installer=$package/tessaro-$version-win64.exe
fail() { echo "FAIL: $*"; exit 1; }
log() { echo "[$(date +%T)] $*"; }

# 1. The executable: 64-bit, GUI subsystem, the icon group and nothing else.
exe=$deploy/tessaro.exe
file "$exe" | grep -q 'PE32+ executable (GUI) x86-64' || fail "not a 64-bit GUI program: $(file "$exe")"
resources=$(wrestool -l "$exe")
echo "$resources" | grep -q -- "--type=14 --name='IDI_ICON1' --language=1033" || fail "no icon group IDI_ICON1: $resources"
if echo "$resources" | grep -v -e '--type=14 ' -e '--type=3 ' | grep -q .; then
    fail "resources other than the icon: $resources"
fi
log "tessaro.exe: PE32+ GUI x86-64, resources: icon group IDI_ICON1 (1033) and its images only"

# 1b. Hardened: ASLR with high entropy and NX in the PE header, and the
#     stack protector compiled in (the deployed executable keeps its symbol
#     table; the packages' copies are stripped).
objdump=x86_64-w64-mingw32-objdump
characteristics=$($objdump -p "$exe" | sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-fA-F]*\).*/\1/p')
[ -n "$characteristics" ] || fail "objdump shows no DllCharacteristics"
for flag in 0x20:HIGH_ENTROPY_VA 0x40:DYNAMIC_BASE 0x100:NX_COMPAT; do
    [ $(( 0x$characteristics & ${flag%%:*} )) -ne 0 ] || fail "tessaro.exe lacks ${flag#*:} (DllCharacteristics $characteristics)"
done
# (grep -c reads all of objdump's output: -q would stop it half-way.)
[ "$($objdump -t "$exe" | grep -c '__stack_chk_fail')" -gt 0 ] \
    || fail "tessaro.exe has no stack protector (__stack_chk_fail)"
[ "$($objdump -p "$exe" | grep -ci 'DLL Name: libssp')" -eq 0 ] \
    || fail "tessaro.exe needs libssp, which is not deployed"
log "tessaro.exe: DllCharacteristics $characteristics (HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT), stack protector"

# 2. The deploy folder holds exactly what the program loads.
expected="Qt6Core.dll Qt6Gui.dll Qt6Svg.dll Qt6Widgets.dll libgcc_s_seh-1.dll
libstdc++-6.dll libwinpthread-1.dll plugins/iconengines/qsvgicon.dll
plugins/platforms/qwindows.dll plugins/styles/qmodernwindowsstyle.dll qt.conf
tessaro.exe translations/qtbase_es.qm"
actual=$(cd "$deploy" && find . -type f ! -path './LICENSES/*' ! -name THIRD-PARTY-NOTICES.txt \
    | sed 's,^\./,,' | LC_ALL=C sort | tr '\n' ' ')
[ "$actual" = "$(echo $expected | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')" ] \
    || fail "deploy folder holds: $actual"
[ -f "$installer" ] || fail "no installer $installer"
zip=$package/tessaro-$version-win64.zip
[ -f "$zip" ] || fail "no portable .zip"
log "deploy folder, installer and .zip as expected"

# The .zip made a second time from the same build is the same bytes.
again=$win_build/package-again/$(basename "$zip")
[ -f "$again" ] || fail "no second .zip $again"
sha256sum "$zip" "$again"
cmp "$zip" "$again" || fail "two packings of the .zip differ"
log ".zip reproducible: two packings identical"

# 3. The licences of everything shipped: in the deploy folder and the .zip
#    (the installed folder is checked once installed, below). A DLL that
#    came in without its part's notice, or a licence file gone, must be
#    caught: the check is first shown to catch both.
check_notices=$here/tests/support/check_notices.sh
bash "$check_notices" "$deploy" || fail "the deploy folder lacks notices"
unzipped=$win_build/unzipped
rm -rf "$unzipped" && mkdir -p "$unzipped"
unzip -q "$zip" -d "$unzipped"
zip_root=$(find "$unzipped" -mindepth 1 -maxdepth 1)
[ "$(echo "$zip_root" | wc -l)" -eq 1 ] || fail "the .zip holds more than one folder: $zip_root"
bash "$check_notices" "$zip_root" || fail "the .zip lacks notices"
# The same files; the .zip's executable is stripped.
[ "$(cd "$deploy" && find . -type f | LC_ALL=C sort)" = "$(cd "$zip_root" && find . -type f | LC_ALL=C sort)" ] \
    || fail "the .zip holds other files than the deploy folder"
probe=$win_build/notices-probe
rm -rf "$probe" && cp -r "$deploy" "$probe"
cp "$probe/Qt6Core.dll" "$probe/Qt6Network.dll"
if bash "$check_notices" "$probe" >/dev/null; then fail "a DLL without a notice passed"; fi
rm "$probe/Qt6Network.dll" "$probe/LICENSES/LGPL-3.0-only.txt"
if bash "$check_notices" "$probe" >/dev/null; then fail "a missing licence text passed"; fi
rm -rf "$probe" "$unzipped"
grep -q 'relabelled' "$deploy/THIRD-PARTY-NOTICES.txt" || fail "the notices do not say what the qtsvg source is"
log "deploy folder and .zip: every file with its notice; an unnoticed DLL and a missing text are caught"

export WINEPREFIX=$win_build/wineprefix-user WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM TESSARO_WIN_QT
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$WINEPREFIX"
drive_c=$WINEPREFIX/drive_c

cat > "$win_build/user.sh" <<'USER'
set -euo pipefail
# A step that fails without a word of its own still says which it was.
set -E
trap 'status=$?; echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with $status"' ERR
deploy=$1; installer=$2; drive_c=$3; out=$4; shots=$5; check_notices=$6
fail() { echo "FAIL: $*"; exit 1; }
log() { echo "[$(date +%T)] $*"; }
window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# Wine sets the icon a moment after the window maps.
has_icon() {
    for _ in $(seq 50); do
        xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q 'CARDINAL' && return 0
        sleep 0.2
    done
    return 1
}
# Wine takes a click only with a pause between press and release, as a
# hand makes it: the pause is the click's own, not a wait for the program.
click_at() {
    xdotool mousemove --sync "$1" "$2"
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}
# Waits until the keyboard goes to window $1 (Wine gives it a moment after
# the window shows or a dialog over it closes).
has_focus() {
    local _
    for _ in $(seq 300); do
        [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# Gives window $1 the keyboard, and waits until it has it.
focus_on() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    has_focus "$1" || fail "the keyboard never went to window $1 ($(xdotool getwindowname "$1" 2>/dev/null))"
}
# Waits until no window on screen has a title that matches.
closed() {
    local _
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "$1" >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
# A picture of the screen where window $1 is, into $2.
shoot_window() {
    local G_X G_Y G_WIDTH G_HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/G_/')"
    import -window root -crop "${G_WIDTH}x${G_HEIGHT}+${G_X}+${G_Y}" +repage "$2"
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# Alike but for a caret, which blinks: a few dozen pixels.
alike() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" -le 64 ] 2>/dev/null; }
# Whether two pictures of the installer show the same picture down their
# left side (the welcome and the finish page do).
same_side() {
    convert "$1" -crop 100x200+10+40 +repage "$pictures/side-1.png"
    convert "$2" -crop 100x200+10+40 +repage "$pictures/side-2.png"
    [ "$(compare -metric AE -fuzz 10% "$pictures/side-1.png" "$pictures/side-2.png" null: 2>&1)" -le 200 ] \
        2>/dev/null
}
# Waits until window $1 is drawn (more than a few colours) and has stopped
# changing, but for a blinking caret, for longer than the caret's blink (half
# a second), and leaves its picture in $2. With a picture $3, the window must
# first differ from it: the input just sent has been taken. After thirty
# seconds the last picture is kept.
settled() {
    local wid=$1 now=$2 before=${3:-} next=$pictures/next.png since deadline=$((SECONDS + 30))
    shoot_window "$wid" "$now"
    while [ "$SECONDS" -lt "$deadline" ] && [ -n "$before" ] && same "$now" "$before"; do
        sleep 0.1
        shoot_window "$wid" "$now"
    done
    since=$(date +%s%N)
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        shoot_window "$wid" "$next"
        if ! alike "$now" "$next" || [ "$(convert "$next" -format '%k' info:)" -le 16 ]; then
            mv "$next" "$now"
            since=$(date +%s%N)
        elif [ $(( $(date +%s%N) - since )) -gt 600000000 ]; then
            rm -f "$next"
            return 0
        fi
    done
    rm -f "$next"
}
# Pictures the steps wait on.
pictures=$(dirname "$deploy")/pictures
rm -rf "$pictures" && mkdir -p "$pictures"
# Under this Wine, Qt's GDI font engine leaves line-edit text unpainted; Wine
# passes no QT_* variable on, so the font engine is chosen on the command line.
platform=(-platform windows:fontengine=freetype)

wineboot -i >/dev/null 2>&1
# A new prefix of this Wine says Windows 7; Qt 6 is made for Windows 10 on.
wine winecfg /v win10 >/dev/null 2>&1

# The deployed program, with nothing on its DLL path but its own folder.
wine "$deploy/tessaro.exe" "${platform[@]}" >/dev/null 2>&1 &
wid=$(window '^Tessaro$') || fail "the deployed program shows no window"
has_icon "$wid" || fail "the deployed program's window has no icon"
log "deployed program: window $wid titled Tessaro, with an icon"
wineserver -k; wineserver -w || true

# Installed silently, per machine.
wineboot -i >/dev/null 2>&1
wine "$installer" /S
wineserver -w
program="$drive_c/Program Files/Tessaro"
[ -f "$program/tessaro.exe" ] || fail "nothing installed in Program Files"
shortcut=$(find "$drive_c/ProgramData" -name 'Tessaro.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null \
    | tr -d '\r' | grep -q 'DisplayName.*Tessaro' || fail "no uninstaller listed in Apps"
log "installed: Program Files/Tessaro, shortcut ${shortcut#$drive_c/}, listed in Apps"
bash "$check_notices" "$program" || fail "the installed folder lacks notices"

# The installed program: a build driven by keys and clicks, into the output
# folder $1, photographed into $2 (filled in) and $3 (built); the rest are
# options for the program.
build_through_window() {
    local out=$1 filled=$2 built=$3
    shift 3
    wine 'C:\Program Files\Tessaro\tessaro.exe' "${platform[@]}" "$@" >/dev/null 2>>"$loads" &
    wid=$(window '^Tessaro$') || fail "the installed program shows no window"
    has_icon "$wid" || fail "the installed program's window has no icon"
    eval "$(xdotool getwindowgeometry --shell "$wid")"   # WIDTH, HEIGHT
    log "installed program: window $wid, ${WIDTH}x${HEIGHT}, with an icon"
    focus_on "$wid"
    settled "$wid" "$pictures/shown.png"
    # The empty lower part of the browser takes the keyboard; two tabs on is
    # "Add from JSON…".
    eval "$(xdotool getwindowgeometry --shell "$wid" | sed 's/^/W_/')"
    click_at $((W_X + WIDTH / 5)) $((W_Y + HEIGHT * 4 / 5))
    xdotool key Tab Tab space
    dialog=$(window '^Paste JSON array') || fail "no JSON dialog"
    focus_on "$dialog"
    settled "$dialog" "$pictures/dialog.png"
    xdotool type --delay 20 '["C:/tessaro-e2e/notes.txt", "C:/tessaro-e2e/\u00f1and\u00fa.txt", "C:/tessaro-e2e/windows.txt"]'
    xdotool key Tab Return                         # OK, pressed
    closed '^Paste JSON array' || fail "the JSON dialog is still open"
    focus_on "$wid"
    xdotool key Tab Tab Tab ctrl+a                 # Remove, Clear, output folder
    xdotool type --delay 20 "$out"
    xdotool key Tab Tab ctrl+a                     # Browse, output name
    xdotool type --delay 20 'joined.txt'
    # Off the name field, whose caret blinks, for a picture that settles.
    xdotool key Tab                                # Group
    settled "$wid" "$pictures/filled.png" "$pictures/shown.png"
    [ -z "$filled" ] || cp "$pictures/filled.png" "$filled"
    xdotool key Tab Tab space                      # Include, Build Output
    done_box=$(window '^Done') || fail "no Done box"
    log "Done box: $(xdotool getwindowname "$done_box")"
    focus_on "$done_box"
    xdotool key Return
    closed '^Done' || fail "the Done box is still open"
    settled "$wid" "$built" "$pictures/filled.png"
    wineserver -k; wineserver -w || true
}

# Every DLL the installed program loads while it shows its window, its
# dialogs and boxes, and builds; Wine's loader tells them.
loads=$(dirname "$deploy")/loaddll.log
: >"$loads"
WINEDEBUG=+loaddll build_through_window "$out" "$(dirname "$deploy")/windows-filled.png" \
    "$(dirname "$deploy")/windows-built.png"
loads=/dev/null
if [ -n "$shots" ]; then
    cp "$(dirname "$deploy")/windows-built.png" "$shots/screenshot-windows.png"
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
        /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    build_through_window "$out-dark" "" "$shots/screenshot-windows-dark.png"
fi

# Uninstalled silently: nothing of it left. What is left decides, not the
# uninstaller's exit code, which is only shown.
wineboot -i >/dev/null 2>&1
status=0
wine 'C:\Program Files\Tessaro\Uninstall.exe' /S || status=$?
wineserver -w
[ "$status" -eq 0 ] || log "the uninstaller ended with exit code $status"
[ ! -e "$program" ] || fail "left in Program Files: $(ls -A "$program")"
[ -z "$(find "$drive_c/ProgramData" -name 'Tessaro.lnk')" ] || fail "the shortcut is left"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null \
    | tr -d '\r' | grep -q 'DisplayName.*Tessaro'; then
    fail "still listed in Apps"
fi
log "uninstalled: nothing left in Program Files, no shortcut, not listed"

# The installer as a person sees it, page by page (Enter takes the default
# button: Next, I Agree, Install, Finish), photographed into the shots.
if [ -n "$shots" ]; then
    wineboot -i >/dev/null 2>&1
    wine "$installer" >/dev/null 2>&1 &
    # Each page is photographed once it differs from the page before and
    # has settled (its texts and pictures are drawn a moment after it).
    previous=
    for page in welcome licence folder start-menu finish; do
        setup=$(window '^Tessaro.* Setup') || fail "no installer window on the $page page"
        focus_on "$setup"
        if [ "$page" = finish ]; then
            # Installing takes the files page by itself on to the finish
            # page, which shows the welcome page's picture down its side.
            for _ in $(seq 600); do
                shoot_window "$setup" "$pictures/installer.png"
                same_side "$pictures/installer.png" "$shots/installer-welcome.png" && break
                sleep 0.1
            done
            same_side "$pictures/installer.png" "$shots/installer-welcome.png" \
                || fail "the installer never reached its finish page"
        fi
        settled "$setup" "$shots/installer-$page.png" "$previous"
        log "installer: $page page photographed"
        [ "$page" = finish ] && break
        previous=$shots/installer-$page.png
        xdotool key Return
    done
    # Finish; a program it starts ends with the Wine server.
    xdotool key Return
    closed '^Tessaro.* Setup' || fail "the installer did not close"
    wineserver -k; wineserver -w || true
    wineboot -i >/dev/null 2>&1
    wine 'C:\Program Files\Tessaro\Uninstall.exe' /S
    wineserver -w
fi
wineserver -k || true
USER

# The three files of the build, in C:\tessaro-e2e.
mkdir -p "$drive_c" 2>/dev/null || true
xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'wineboot -i >/dev/null 2>&1; wineserver -k' || true
e2e=$drive_c/tessaro-e2e
mkdir -p "$e2e"
printf 'first note\nsecond line\n' > "$e2e/notes.txt"
printf 'ma\xc3\xb1ana sin salto' > "$e2e/ñandú.txt"
printf 'windows\r\nline ends\r\n' > "$e2e/windows.txt"

# -noreset: an X server that resets when its last client leaves refuses a
# client that comes meanwhile (the program between two probes of xdotool).
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
    bash "$win_build/user.sh" "$deploy" "$installer" "$drive_c" 'C:\tessaro-e2e\out' "$shots" \
    "$check_notices"
wineserver -w 2>/dev/null || true

# What it loaded from its own folder is the deploy folder's every DLL, and
# nothing came from anywhere but that folder and Wine's system folder.
loaded=$(grep -o 'Loaded L"[^"]*"' "$win_build/loaddll.log" | sed 's/^Loaded L"//; s/"$//; s/\\\\/\//g' \
    | grep -i '\.dll$' | LC_ALL=C sort -u)
[ -n "$loaded" ] || fail "Wine's loader told nothing: $(head -c 500 "$win_build/loaddll.log")"
elsewhere=$(echo "$loaded" | grep -vi -e '^C:/windows/' -e '^C:/Program Files/Tessaro/' || true)
[ -z "$elsewhere" ] || fail "DLLs loaded from elsewhere: $elsewhere"
from_folder=$(echo "$loaded" | sed -n 's,^C:/Program Files/Tessaro/,,Ip' | LC_ALL=C sort)
in_folder=$(cd "$deploy" && find . -name '*.dll' | sed 's,^\./,,' | LC_ALL=C sort)
missing=$(LC_ALL=C comm -23 <(echo "$from_folder") <(echo "$in_folder"))
unused=$(LC_ALL=C comm -13 <(echo "$from_folder") <(echo "$in_folder"))
[ -z "$missing$unused" ] || fail "loaded but not deployed: [$missing]; deployed but not loaded: [$unused]"
if grep -E 'err:module' "$win_build/loaddll.log"; then
    fail "Wine's loader reported failures"
fi
log "loaded from the program's folder: exactly its $(echo "$in_folder" | wc -l) DLLs: $(echo $in_folder)"

# Grouped by folder, then by name with case ignored: notes, windows, ñandú.
expected=$(mktemp)
trap 'rm -f "$expected"' EXIT
printf 'first note\nsecond line\n\nwindows\r\nline ends\r\n\nma\xc3\xb1ana sin salto\n\n' > "$expected"
for out in "$e2e"/out*; do
    cmp "$out/joined.txt" "$expected" || fail "output differs: $(od -c "$out/joined.txt" | head)"
    [ "$(ls -A "$out")" = joined.txt ] || fail "the output folder holds: $(ls -A "$out")"
done
log "output of $(wc -c < "$e2e/out/joined.txt") bytes matches"
echo "PASS"
