#!/bin/sh
# The code follows .clang-format, and clang-tidy (.clang-tidy) finds nothing
# in the program's sources. Needs a build folder with compile_commands.json.
# Usage: tools/lint.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cd "$here"
for tool in clang-format clang-tidy; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    src/app/*.cpp src/filelist/*.cpp src/mainwindow/*.cpp
echo "PASS: formatted, and clang-tidy is quiet"
