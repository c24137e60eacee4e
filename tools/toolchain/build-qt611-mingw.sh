#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Rebuilds qt-6.11.2-mingw-w64.tar.xz: Qt 6.11.2 (qtbase + qtsvg) for 64-bit
# Windows, cross-compiled inside a Debian forky root with forky's MinGW-w64
# (GCC 16, POSIX threads) and forky's own Qt 6.11.2 host tools (moc, rcc,
# uic). Run it INSIDE a forky root (tools/forky.sh makes one; enter it with
# `tools/forky.sh --run sh /path/to/this/script WORKDIR QTSVG_TARBALL` after
# copying both in). Most of an hour on 2 cores.
#
# The sources, each checked against its checksum before use:
#   qtbase  Debian's source package qt6-base, version 6.11.2+dfsg-5 (needs a
#           deb-src line for forky): its upstream tarball
#           qt6-base_6.11.2+dfsg.orig.tar.xz, the Qt Company's qtbase 6.11.2
#           release less the files Debian leaves out, built without
#           Debian's patches.
#   qtsvg   not a release: a snapshot of the dev branch of the Qt project's
#           public qtsvg repository (code.qt.io/qt/qtsvg.git) of October
#           2024, module version 6.9.0-alpha1, whose dependencies.yaml pins
#           qtbase at commit defd1549de9a26607e888fae8d82029633ca6d17; the
#           snapshot's own commit was not recorded with it, so the tarball
#           qtsvg-dev-2024-10-src.tar.xz is named by its checksum. It is
#           kept beside the prebuilt archive in the project's shared
#           toolchain folder (../shared/toolchains), because Debian's
#           qt6-svg source package is not reachable from the machines that
#           build Tessaro. It is relabelled 6.11.2 so that CMake pairs it
#           with qtbase 6.11.2, and the bundles' notices say so.
# Where the Qt Company's release archives can be reached, use instead
# qtbase-everywhere-src-6.11.2.tar.xz and qtsvg-everywhere-src-6.11.2.tar.xz
# from Qt's official_releases/qt/6.11/6.11.2/submodules/ folder, checked
# against the .sha256 files published beside them (docs/building.md).
# Tablet input is off (Debian's source leaves out the Wintab header).
# Usage (inside the root): build-qt611-mingw.sh WORKDIR [QTSVG_TARBALL]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(realpath -m "${1:?work folder}")
mkdir -p "$work" && cd "$work"
v=6.11.2

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    cmake ninja-build perl python3 xz-utils dpkg-dev \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools
qtsvg=$(realpath "${2:-$here/qtsvg-dev-2024-10-src.tar.xz}")
qtbase_debian=6.11.2+dfsg-5
qtbase_sha256=4f2626c53e325546d3591e57605605c5dbd31b07404de2e4e235e97d2ca9b0dd
qtsvg_sha256=e2b2a15ead1aab1f5781414f79ace91d849ed858694188599fea62714dd66b31
[ -f qt6-base_$v+dfsg.orig.tar.xz ] || apt-get source --download-only qt6-base=$qtbase_debian
echo "$qtbase_sha256  qt6-base_$v+dfsg.orig.tar.xz" | sha256sum -c -
echo "$qtsvg_sha256  $qtsvg" | sha256sum -c -
rm -rf qtbase-everywhere-src-$v qtsvg-src build-base build-svg prefix
tar xf qt6-base_$v+dfsg.orig.tar.xz
mkdir qtsvg-src && tar xf "$qtsvg" -C qtsvg-src
sed -i -e "s/^set(QT_REPO_MODULE_VERSION .*/set(QT_REPO_MODULE_VERSION \"$v\")/" \
    -e '/QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT/d' qtsvg-src/.cmake.conf

# The project's cmake/mingw-w64-x86_64.cmake, written out here because
# this recipe is shipped alone, as the Windows bundle's rebuild notice.
cat > toolchain.cmake <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
TC

prefix=$work/prefix
cmake -S qtbase-everywhere-src-$v -B build-base -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DINPUT_opengl=no
cmake --build build-base --parallel "$(nproc)"
cmake --install build-base

cmake -S qtsvg-src -B build-svg -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
cmake --build build-svg --parallel "$(nproc)"
cmake --install build-svg

x86_64-w64-mingw32-strip --strip-unneeded "$prefix"/bin/*.dll "$prefix"/plugins/*/*.dll
tar -C "$work" -cf - prefix --transform "s,^prefix,qt-$v-mingw-w64," | xz -T0 -9 > "$work/qt-$v-mingw-w64.tar.xz"
echo "written: $work/qt-$v-mingw-w64.tar.xz"
