#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# The two commands a newcomer runs (tools/run.sh, tools/test.sh) through
# their steps, on a scratch project beside copies of the scripts: apt's and
# the compiler's output go to logs and the terminal gets a few lines, the
# warnings and, on a failure, the log's last lines; and the hint tools/run.sh
# gives where there is no display works as printed.
# Usage: tst_tools.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$(dirname "$0")/support/common.sh"
require cmake ninja awk xvfb-run xdpyinfo
make_scratch
proj=$work/project
mkdir -p "$proj/tools" "$work/bin"
cp "$src"/tools/{setup,build,run,logsupport}.sh "$proj/tools/"
fail() { echo "FAIL: $*"; exit 1; }
lines() { wc -l <"$1"; }

# apt: a package that is missing, installed by an apt-get that talks a lot.
if [ "$(id -u)" -eq 0 ]; then
    cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
case "$*" in *tessaro-test-package*) exit 1 ;; esac
exec /usr/bin/dpkg-query "$@"
FAKE
    cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
[ "$1" = install ] || exit 0
for i in $(seq 600); do echo "Unpacking package-$i ..."; echo "Setting up package-$i ..."; done
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
[ -z "${APT_FAILS:-}" ] || { echo "E: Unable to locate package tessaro-test-package"; exit 100; }
FAKE
    chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
    PATH=$work/bin:$PATH TESSARO_EXTRA_PACKAGES=tessaro-test-package TESSARO_LOG_DIR=$work/logs \
        "$proj/tools/setup.sh" run >"$work/setup.out" 2>&1 || fail "setup.sh failed: $(cat "$work/setup.out")"
    [ "$(lines "$work/setup.out")" -le 3 ] || fail "setup.sh printed $(lines "$work/setup.out") lines"
    grep -q "log: $work/logs/setup.log" "$work/setup.out" || fail "setup.sh does not say where its log is"
    grep -q '^setup: 600 packages set up' "$work/setup.out" || fail "setup.sh does not say what it set up"
    [ "$(grep -c '^Setting up' "$work/logs/setup.log")" -eq 600 ] || fail "apt's output is not in the log"
    status=0
    PATH=$work/bin:$PATH APT_FAILS=1 TESSARO_EXTRA_PACKAGES=tessaro-test-package TESSARO_LOG_DIR=$work/logs \
        "$proj/tools/setup.sh" run >"$work/setup.out" 2>&1 || status=$?
    [ "$status" -eq 100 ] || fail "a failed apt-get made setup.sh exit $status"
    grep -q 'Unable to locate package' "$work/setup.out" || fail "a failed apt-get's error is not shown"
    [ "$(lines "$work/setup.out")" -le 45 ] || fail "a failed apt-get showed $(lines "$work/setup.out") lines"
    echo "setup: 3 lines for 1 200 of apt's, its error shown when it fails"
else
    echo "setup's case left out: it stands in for apt-get, which needs root here"
fi

# The build: sixteen sources, one of them with a warning; the program is a
# script that tells whether it has a display.
cat >"$proj/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(scratch LANGUAGES CXX)
option(BROKEN "" OFF)
foreach(i RANGE 15)
    file(WRITE ${CMAKE_BINARY_DIR}/s${i}.cpp "int f${i}() { return ${i}; }\n")
    list(APPEND sources ${CMAKE_BINARY_DIR}/s${i}.cpp)
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/main.cpp "int main() { int unused = BROKEN_CODE; return 0; }\n")
add_executable(scratch ${sources} ${CMAKE_BINARY_DIR}/main.cpp)
target_compile_options(scratch PRIVATE -Wall)
if(BROKEN)
    target_compile_definitions(scratch PRIVATE BROKEN_CODE=undeclared_name)
else()
    target_compile_definitions(scratch PRIVATE BROKEN_CODE=0)
endif()
file(COPY ${CMAKE_SOURCE_DIR}/app.sh DESTINATION ${CMAKE_BINARY_DIR}/src)
file(RENAME ${CMAKE_BINARY_DIR}/src/app.sh ${CMAKE_BINARY_DIR}/src/tessaro)
CMAKE
printf '#!/bin/sh\nxdpyinfo >/dev/null && echo "a display: $DISPLAY"\n' >"$proj/app.sh"
chmod +x "$proj/app.sh"
BUILD_DIR=$work/build "$proj/tools/build.sh" >"$work/build.out" 2>&1 || fail "build.sh failed: $(cat "$work/build.out")"
[ "$(lines "$work/build.out")" -le 7 ] || fail "build.sh printed $(lines "$work/build.out") lines: $(cat "$work/build.out")"
grep -q "log: $work/build/logs/build.log" "$work/build.out" || fail "build.sh does not say where its log is"
grep -q 'warning: unused variable' "$work/build.out" || fail "build.sh hid the compiler's warning"
grep -q 'steps done' "$work/build.out" || fail "build.sh does not say how far it is"
grep -q 'Building CXX object' "$work/build/logs/build.log" || fail "the build's output is not in the log"
status=0
BUILD_DIR=$work/build "$proj/tools/build.sh" -DBROKEN=ON >"$work/build.out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a failed build made build.sh succeed"
grep -q "undeclared_name" "$work/build.out" || fail "a failed build's error is not shown"
echo "build: $(lines "$work/build.out") lines for a failed build, the error among them"
BUILD_DIR=$work/build "$proj/tools/build.sh" -DBROKEN=OFF >"$work/build.out" 2>&1 || fail "build.sh failed: $(cat "$work/build.out")"

# No display: the hint, run as printed.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR=$work/build \
    TESSARO_EXTRA_PACKAGES= "$proj/tools/run.sh" >"$work/run.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "run.sh without a display exited $status: $(cat "$work/run.out")"
hint=$(sed -n 's/.*to run it anyway on a virtual one: //p' "$work/run.out")
[ -n "$hint" ] || fail "run.sh gave no hint: $(cat "$work/run.out")"
env -u DISPLAY sh -c "timeout 60 $hint" >"$work/hint.out" 2>&1 || fail "the hint \"$hint\" failed: $(cat "$work/hint.out")"
grep -q '^a display: :' "$work/hint.out" || fail "the hint's program had no display: $(cat "$work/hint.out")"
echo "run: the hint \"$hint\" gives the program a display"
echo "PASS"
