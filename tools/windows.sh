#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Tessaro for 64-bit Windows on current Qt, made and checked on Debian 12:
# cross-builds the program and the whole Qt Test suite with MinGW-w64 against
# the prebuilt Qt 6.11.2 in ../shared/toolchains, inside the Debian forky root
# that tools/forky.sh makes (Qt's host tools there are the same 6.11.2, and
# the compiler and its runtime DLLs are forky's), runs the suite under the
# host's Wine on a virtual X server, makes the deploy folder, the installer
# and a portable .zip, and checks the deployed program, the installer and a
# build through the installed program under Wine (tests/tst_windows.sh).
#
# Everything is made in the root, in $FORKY_ROOT/win: the unpacked Qt, the
# source copy, build/, deploy/ and package/. Inside the root the same
# absolute path leads there (a link from the root's own path back to its /),
# so the paths CMake writes hold on the host, where Wine runs.
# Needs root, or sudo. With --prepare, it only makes the root and unpacks Qt.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
root=${FORKY_ROOT:-/var/tmp/tessaro-forky}
if [ "$(id -u)" -ne 0 ]; then
    exec sudo FORKY_ROOT="$root" "$0" "$@"
fi
root=$(realpath -m "$root")
toolchains=${TESSARO_TOOLCHAINS:-$here/../shared/toolchains}
qt_version=6.11.2
qt_archive=$toolchains/qt-$qt_version-mingw-w64.tar.xz
work=$root/win
qt=$work/qt-$qt_version-mingw-w64
build=$work/build

started=$(date +%s)
stage_start=$started
stage() {
    now=$(date +%s)
    echo "windows: $1 took $((now - stage_start)) s"
    stage_start=$now
}

TESSARO_EXTRA_PACKAGES="wine wine64 locales unzip" "$here/tools/setup.sh"
export FORKY_ROOT="$root" FORKY_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix nsis"
forky() { "$here/tools/forky.sh" --run "$@"; }
# Makes the root if it is missing and adds the compiler and NSIS to it.
forky true
mkdir -p "$root$(dirname "$root")"
ln -sfn "$(dirname "$root" | sed 's,[^/][^/]*,..,g; s,^/,,')" "$root$root"
stage "the forky root"

mkdir -p "$work"
if [ ! -f "$qt/.unpacked" ]; then
    rm -rf "$qt"
    tar -C "$work" -xJf "$qt_archive"
    touch "$qt/.unpacked"
fi
# --prepare: the root and Qt only, ready for a run that follows (CI
# prepares while it builds something else).
if [ "${1:-}" = --prepare ]; then
    stage "unpacking Qt $qt_version"
    exit 0
fi
# The source as it is now; unchanged files keep their times, so the build
# only redoes what changed.
rm -rf "$work/src"
mkdir -p "$work/src"
(cd "$here" && tar --exclude=./.git --exclude='./build*' --exclude='./_build*' -cf - .) \
    | tar -C "$work/src" -xf -
stage "unpacking Qt $qt_version and copying the source"

# The licence texts of everything the bundles ship besides Tessaro, taken
# from where each part itself comes from: Qt's licences and bill of
# materials from the Qt that is unpacked, its recipe and the qtsvg snapshot
# from beside it, and from the root the copyright files Debian keeps for
# the same qtbase source, Qt's catalogues, the compiler's runtime, the
# MinGW-w64 libraries and NSIS.
notices=$work/notices
rm -rf "$notices" && mkdir -p "$notices"
cp "$root/usr/share/common-licenses/LGPL-3" "$notices/LGPL-3.0-only.txt"
cp "$root/usr/share/common-licenses/GPL-3" "$notices/GPL-3.0-only.txt"
# Qt's copyright file names the Apache License (Apache Tika's MIME type
# data in Qt6Core) without holding its text.
cp "$root/usr/share/common-licenses/Apache-2.0" "$notices/Apache-2.0.txt"
cp "$qt/sbom/qtbase-$qt_version.spdx" "$qt/sbom/qtsvg-$qt_version.spdx" "$notices/"
cp "$here/tools/toolchain/build-qt611-mingw.sh" "$notices/qt-build-recipe.txt"
tar -xJOf "$toolchains/qtsvg-dev-2024-10-src.tar.xz" ./src/svg/XSVG_LICENSE.txt >"$notices/qtsvg-XSVG.txt"
tar -xJOf "$toolchains/qtsvg-dev-2024-10-src.tar.xz" ./LICENSES/Qt-GPL-exception-1.0.txt \
    >"$notices/Qt-GPL-exception-1.0.txt"
# Debian's record is of its own qt6-base: it speaks for the Windows Qt only
# when that was made from the same upstream version.
root_qt=$(forky dpkg-query -W -f='${Version}' libqt6core6t64 | tail -n 1)
case $root_qt in
    "$qt_version"+dfsg-*) ;;
    *) echo "windows: the root's qt6-base is $root_qt, not $qt_version: its copyright file does not describe the Windows Qt" >&2
       exit 1 ;;
esac
cp "$root/usr/share/doc/libqt6core6t64/copyright" "$notices/qtbase-copyright.txt"
cp "$root/usr/share/doc/qt6-translations-l10n/copyright" "$notices/qttranslations-copyright.txt"
cp "$root/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright" "$notices/gcc-runtime-copyright.txt"
cp "$root/usr/share/doc/mingw-w64-x86-64-dev/copyright" "$notices/mingw-w64-copyright.txt"
cp "$root/usr/share/doc/nsis/copyright" "$notices/nsis-copyright.txt"
debian_version() { forky dpkg-query -W -f='${source:Package} ${Version}' "$1" | tail -n 1; }
qtbase_source="Debian's source package qt6-base of upstream version $qt_version+dfsg (\`apt-get source qt6-base\` \
on Debian forky, which has $root_qt): its upstream tarball qt6-base_$qt_version+dfsg.orig.tar.xz, the Qt Company's qtbase $qt_version release \
less the files Debian leaves out, built as it is, without Debian's patches, by the recipe in qt-build-recipe.txt."
qtsvg_source="Not a qtsvg release: a snapshot of the Qt project's development branch (dev) of October 2024 \
from the Qt project's public mirror of qtsvg, \
module version 6.9.0-alpha1, relabelled $qt_version so that it builds against qtbase $qt_version \
(tarball qtsvg-dev-2024-10-src.tar.xz, built by the recipe in qt-build-recipe.txt)."

# The packages' file times: the commit's (the copy in the root has no git).
epoch=$(git -C "$here" log -1 --format=%ct 2>/dev/null || true)

log=$work/build.log
status=0
forky sh -c '
    set -e
    src=$1/src build=$1/build
    cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$2" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_BENCH=OFF \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$src/tools/wine-run.sh" \
        -DTESSARO_WINDOWS_NOTICES="$1/notices" \
        -DTESSARO_QTBASE_SOURCE="$3" -DTESSARO_QTSVG_SOURCE="$4" \
        -DTESSARO_QTTRANSLATIONS_SOURCE="$5" -DTESSARO_GCC_SOURCE="$6" \
        -DTESSARO_MINGW_SOURCE="$7" -DTESSARO_NSIS_SOURCE="$8" \
        -DTESSARO_SOURCE_DATE_EPOCH="$9"
    cmake --build "$build" --parallel 2
    # The MinGW runtime the tests run with, the one the deploy folder gets.
    rm -rf "$1/runtime" && mkdir "$1/runtime"
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        cp "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")" "$1/runtime/"
    done' sh "$work" "$qt" "$qtbase_source" "$qtsvg_source" \
    "Debian forky's $(debian_version qt6-translations-l10n)." \
    "Debian forky's $(debian_version gcc-mingw-w64-x86-64-posix-runtime)." \
    "Debian forky's $(debian_version mingw-w64-x86-64-dev)." \
    "Debian forky's $(debian_version nsis)." "$epoch" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -i 'warning' "$log"; then
    cat "$log"
    echo "windows: the build failed or printed warnings" >&2
    exit 1
fi
stage "building the program and the suite"

# The test programs find Qt's plugins beside them, as a deployed program
# does (Wine passes no QT_PLUGIN_PATH, nor any QT_* variable, on to them).
for kind in platforms styles iconengines imageformats; do
    rm -rf "${build:?}/$kind"
    cp -r "$qt/plugins/$kind" "$build/$kind"
done

# Wine takes a Windows user locale from the Unix one, which must exist.
if ! locale -a 2>/dev/null | grep -qi '^es_ES.utf-\?8$'; then
    localedef -i es_ES -f UTF-8 es_ES.UTF-8
fi

# No Mono or Gecko: nothing here needs them, and a new prefix would offer
# to download them in a dialog no one answers.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TESSARO_WIN_QT="$qt" TESSARO_WIN_RUNTIME="$work/runtime"

# The suite in two lanes at once, each with a Wine prefix and a virtual X
# display of its own: under Wine the tests mostly wait on Wine and X rather
# than use a core, and two tests' windows on one display would take the
# keyboard from each other. The first lane runs the tests named here, about
# half of the suite's time under Wine, and the second the rest.
# A new prefix of this Wine says Windows 7; Qt 6 is made for Windows 10 on.
first_lane='^tst_(jsonimport|filelist|startup|windowfitter)$'
lane() {
    WINEPREFIX=$work/wineprefix-$1 xvfb-run -a -n "$((100 * $1))" \
        -s "-screen 0 1280x800x24 -noreset" sh -c '
        wineboot -i >/dev/null 2>&1
        wine winecfg /v win10 >/dev/null 2>&1
        ctest --test-dir "$1" --output-on-failure "$2" "$3"
        status=$?
        wineserver -k
        exit $status' sh "$build" "$2" "$first_lane" >"$work/suite-$1.log" 2>&1
}
for n in 1 2; do
    WINEPREFIX=$work/wineprefix-$n wineserver -k 2>/dev/null || true
    WINEPREFIX=$work/wineprefix-$n wineserver -w 2>/dev/null || true
    rm -rf "$work/wineprefix-$n"
done
status=0
lane 1 -R &
first=$!
lane 2 -E &
second=$!
wait "$first" || status=$?
wait "$second" || status=$?
cat "$work/suite-1.log" "$work/suite-2.log"
for n in 1 2; do WINEPREFIX=$work/wineprefix-$n wineserver -w 2>/dev/null || true; done
[ "$status" -eq 0 ] || { echo "windows: the suite failed under Wine" >&2; exit 1; }
stage "the suite under Wine"

# The deploy folder, the installer and the portable .zip, made with the
# root's CMake, which knows the root's compiler and its runtime.
forky sh -c '
    set -e
    rm -rf "$1/deploy" "$1/package"
    cmake --install "$1/build" --prefix "$1/deploy" >/dev/null
    cd "$1/build" && cpack -G "NSIS;ZIP" -B "$1/package" >/dev/null
    # Once more, a second later: the .zip must come out the same.
    sleep 1
    rm -rf "$1/package-again"
    cpack -G ZIP -B "$1/package-again" >/dev/null
    rm -rf "$1/package/_CPack_Packages" "$1/package-again/_CPack_Packages"' sh "$work"
ls -l "$work/package"
stage "the deploy folder, the installer and the .zip"

bash "$here/tests/tst_windows.sh" "$work"
stage "the installed program"
echo "windows: done in $(( $(date +%s) - started )) s"
