#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Runs one cross-built Windows program under Wine; CTest calls it for every
# test of the Windows build (CMAKE_CROSSCOMPILING_EMULATOR). Qt's DLLs and the
# MinGW runtime go on the program's DLL path, and a Qt Test program writes
# its log to a file, shown afterwards. Wine passes no QT_* variable on to
# Windows programs, so the tests' QT_QPA_PLATFORM=offscreen (which would hang
# at start-up under Wine) does not reach them: they run on Qt's real windows
# platform.
# Needs TESSARO_WIN_QT (the unpacked Qt for Windows), TESSARO_WIN_RUNTIME (a
# folder with the compiler's runtime DLLs) and WINEPREFIX; run it inside an X
# server (xvfb-run).
set -u
exe=$1
shift
win() { printf 'Z:%s' "$1" | tr / '\\'; }

export WINEPATH="$(win "$TESSARO_WIN_QT/bin");$(win "$TESSARO_WIN_RUNTIME")"
export WINEDEBUG=-all

case "$(basename "$exe")" in
tst_*)
    log=$(mktemp "${TMPDIR:-/tmp}/tessaro-wine-XXXXXX")
    wine "$exe" "$@" -o "$(win "$log"),txt" </dev/null >/dev/null 2>&1
    status=$?
    cat "$log"
    rm -f "$log"
    exit "$status"
    ;;
*)
    exec wine "$exe" "$@"
    ;;
esac
