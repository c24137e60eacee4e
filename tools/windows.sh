#!/bin/sh
# Tessaro for 64-bit Windows, made and checked on Debian 12: installs what is
# missing, cross-builds the program and the whole Qt Test suite with
# MinGW-w64 against the prebuilt Qt in ../shared/toolchains, runs the suite
# under Wine on a virtual X server, makes the installer and a portable .zip
# (build-win/package), and checks the deployed program, the installer and a
# build through the installed program under Wine.
# Needs root, or sudo, for the packages.
set -eu
started=$(date +%s)
here=$(cd "$(dirname "$0")/.." && pwd)
work=${WIN_BUILD_DIR:-$here/build-win}
toolchains=${TESSARO_TOOLCHAINS:-$here/../shared/toolchains}
qt_archive=$toolchains/qt-6.4.2-mingw-w64.tar.xz
qt=$work/qt-6.4.2-mingw-w64

"$here/tools/setup.sh"
TESSARO_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix wine wine64 nsis locales" \
    "$here/tools/setup.sh"

mkdir -p "$work"
if [ ! -f "$qt/.unpacked" ]; then
    echo "windows: unpacking $(basename "$qt_archive")"
    rm -rf "$qt"
    tar -C "$work" -xJf "$qt_archive"
    touch "$qt/.unpacked"
fi

cmake -S "$here" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/tools/wine-run.sh" >/dev/null
cmake --build "$work/build"

# The test programs find Qt's plugins beside them, as a deployed program
# does (Wine passes no QT_PLUGIN_PATH, nor any QT_* variable, on to them).
for kind in platforms styles iconengines imageformats; do
    rm -rf "$work/build/$kind"
    cp -r "$qt/plugins/$kind" "$work/build/$kind"
done

# Wine takes a Windows user locale from the Unix one, which must exist.
if ! locale -a 2>/dev/null | grep -qi '^es_ES.utf-\?8$'; then
    localedef -i es_ES -f UTF-8 es_ES.UTF-8
fi

# No Mono or Gecko: nothing here needs them, and a new prefix would offer
# to download them in a dialog no one answers.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all TESSARO_WIN_QT="$qt" WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$WINEPREFIX"

status=0
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    wineboot -i >/dev/null 2>&1
    ctest --test-dir "$1" --output-on-failure
    status=$?
    wineserver -k
    exit $status' sh "$work/build" || status=$?
wineserver -w 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "windows: the suite failed under Wine" >&2; exit 1; }

# The deploy folder, the installer and the portable .zip.
rm -rf "$work/deploy" "$work/package"
cmake --install "$work/build" --prefix "$work/deploy" >/dev/null
(cd "$work/build" && cpack -G "NSIS;ZIP" -B "$work/package" >/dev/null)
rm -rf "$work/package/_CPack_Packages"
ls -l "$work/package"

bash "$here/tests/tst_windows.sh" "$work"
echo "windows: done in $(( $(date +%s) - started )) s"
