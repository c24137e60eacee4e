#!/bin/bash

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# What the Orca screen reader says over a short keyboard walk through
# Tessaro: the built program on a virtual X server with the AT-SPI bus and
# a window manager, Orca logging its speech, and a table of what was spoken
# after each key printed at the end. Run by hand (root or sudo); installs
# Orca and speech-dispatcher the first time.
# Usage: tools/orca-transcript.sh [BUILD_DIR] [TRANSCRIPT_OUT]
#        FORKY_ROOT=/var/tmp/tessaro-forky tools/orca-transcript.sh
#        (the Qt 6.11 build that tools/forky.sh left in its root, walked
#        inside that root with forky's Orca, which hears announcements)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
transcript_out=${2:-}
packages="orca speech-dispatcher speech-dispatcher-espeak-ng alsa-utils at-spi2-core openbox
dbus xvfb xauth xdotool x11-utils"

# Where the walk runs: on this machine, or inside the forky root (Qt 6.11,
# a newer Orca), which tools/forky.sh enters and fills with the packages.
if [ -n "${FORKY_ROOT:-}" ]; then
    [ -x "$FORKY_ROOT/work/build/src/tessaro" ] \
        || { echo "orca-transcript: no Qt 6.11 build in $FORKY_ROOT; run tools/forky.sh first" >&2; exit 1; }
    program=/work/build/src/tessaro
    prefix=$FORKY_ROOT
    run() { FORKY_ROOT=$FORKY_ROOT FORKY_EXTRA_PACKAGES="$packages" "$here/tools/forky.sh" --run "$@"; }
else
    program=$build/src/tessaro
    [ -x "$program" ] || { echo "orca-transcript: no $program; build first" >&2; exit 1; }
    prefix=
    run() { "$@"; }
    missing=""
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        echo "orca-transcript: installing$missing"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
    fi
fi
mkdir -p "$prefix/tmp"
chmod 1777 "$prefix/tmp"

# Short paths: every character typed is echoed and passed through Orca.
# $work is the folder as the walk sees it, $prefix$work as this script does.
work=$(mktemp -d "$prefix/tmp/orcaXXXX")
work=${work#"$prefix"}
# ORCA_KEEP=1 keeps the folder with Orca's whole log.
trap '[ -n "${ORCA_KEEP:-}" ] && echo "orca-transcript: kept $prefix$work" || rm -rf "$prefix$work"' EXIT
home=$work/h
mkdir -p "$prefix$home/s" "$prefix$work/out" "$prefix$work/run"
chmod 700 "$prefix$work/run"
printf 'first note\n' > "$prefix$home/notes.txt"
printf 'inner\n' > "$prefix$home/s/i.txt"
printf 'listed by mistake\n' > "$prefix$home/u.txt"

# Without a sound card speech-dispatcher's default output blocks and Orca
# freezes: it is sent to ALSA, and ALSA to a null device.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$prefix$home/.asoundrc"
mkdir -p "$prefix$home/.config"
cp -r "$prefix/etc/speech-dispatcher" "$prefix$home/.config/speech-dispatcher"
printf '\nAudioOutputMethod "alsa"\n' >> "$prefix$home/.config/speech-dispatcher/speechd.conf"

cat > "$prefix$work/walk.sh" <<'WALK'
set -u
program=$1; work=$2; home=$3
log=$work/orca.log
step() { printf '%s\t%s\n' "$(date +%s.%N)" "$*" >> "$work/steps"; }
# Orca is slow to take each key (Qt waits for it): go on once its log has
# been still for a while. Newer Orcas log a cache clearing every two
# seconds, which does not count.
settle() {
    local last=-1 still=0 size
    for _ in $(seq 400); do
        size=$(grep -cv 'AXCacheManager' "$log" 2>/dev/null || echo 0)
        if [ "$size" = "$last" ]; then
            still=$((still + 1))
            [ "$still" -ge 30 ] && return
        else
            still=0; last=$size
        fi
        sleep 0.1
    done
}
keys() { for k in "$@"; do sleep 0.5; xdotool key "$k"; settle; done; }
typed() { xdotool type --delay 150 "$1"; settle; }
/usr/libexec/at-spi-bus-launcher --launch-immediately &
openbox --sm-disable >/dev/null 2>&1 &
sleep 1
orca --replace --debug-file="$log" >/dev/null 2>&1 &
orca_pid=$!
sleep 5; settle
step "the window opens"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANGUAGE= "$program" \
    2>/dev/null &
app=$!
xdotool search --sync --name '^Tessaro$' windowactivate >/dev/null 2>&1
settle
step "Tab (from “Add Selected →”)";           keys Tab
step "Tab";                                   keys Tab
step "Tab";                                   keys Tab
step "Tab";                                   keys Tab
step "Enter on “Add from JSON…”";             keys Return
step "typing [\"~/u.txt\", \"~/s/i.txt\", \"~/m.txt\"]"
typed "[\"$home/u.txt\", \"$home/s/i.txt\", \"$home/m.txt\"]"
step "Tab (out of the field)";                keys Tab
step "Enter on OK";                           keys Return
step "Shift+Tab (into the list)";             keys shift+Tab
step "Delete (cursor row, nothing selected)"; keys Delete
step "Ctrl+Down";                             keys ctrl+Down
step "Shift+Tab (into the browser)";          keys shift+Tab
step "typing “notes”";                        typed notes
step "Enter (adds notes.txt)";                keys Return
step "typing “s” (a folder)";               typed s
step "Right (opens the folder)";              keys Right
step "Left (closes it)";                      keys Left
step "Tab ×5";                                keys Tab Tab Tab Tab Tab
step "Ctrl+A, typing the output folder";      keys ctrl+a; typed "$work/out"
step "Tab ×5";                                keys Tab Tab Tab Tab Tab
step "Enter on “Build Output”";               keys Return
step "Enter on OK";                           keys Return
step "end"
kill "$app"
# Orca writes the last of its log as it exits.
orca --quit >/dev/null 2>&1 || kill "$orca_pid"
for _ in $(seq 50); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.2; done
kill %1 %2 2>/dev/null
exit 0
WALK

run env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/run" \
    xvfb-run -a -n 150 -s "-screen 0 1280x800x24" dbus-run-session -- \
    bash "$work/walk.sh" "$program" "$work" "$home"

[ -s "$prefix$work/out/output.txt" ] || echo "orca-transcript: no output was built (the walk went astray)" >&2

/usr/bin/python3 - "$prefix" "$work" "$home" "$transcript_out" <<'PY'
import datetime, re, sys
prefix, work, home, out = sys.argv[1:5]
steps = []
with open(f"{prefix}{work}/steps") as f:
    for line in f:
        at, name = line.rstrip("\n").split("\t", 1)
        steps.append((datetime.datetime.fromtimestamp(float(at)).time(), name))
with open(f"{prefix}{work}/orca.log", errors="replace") as f:
    log = f.read()
spoken = [[] for _ in steps]
for m in re.finditer(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'\s*(\{'established[^}]*\})",
                     log, re.S | re.M):
    at = datetime.time.fromisoformat(m.group(1))
    text, voice = m.group(2), m.group(3)
    # Key echo ends in a space (Orca 43) or names its voice family (Orca 51);
    # what Orca says about the window does neither.
    if text.endswith(" ") or "'family'" in voice or not text.strip():
        continue
    for i in reversed(range(len(steps))):
        if steps[i][0] <= at:
            text = re.sub(r"\s+", " ", text.replace(home, "~").replace(work, "…"))
            spoken[i].append(text.replace("|", "\\|"))
            break
rows = ["| key | Orca says |", "|---|---|"]
for (_, name), said in zip(steps[:-1], spoken):
    rows.append(f"| {name} | {' / '.join(said) or '—'} |")
table = "\n".join(rows)
print(table)
if out:
    with open(out, "w") as f:
        f.write(table + "\n")
PY
