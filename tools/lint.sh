#!/bin/sh

# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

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
# The sources this build compiles: the other platform's halves are not in
# its compile database.
sources=$(git ls-files 'src/*.cpp' | while read -r f; do
    if grep -qF "\"file\": \"$here/$f\"" "$build/compile_commands.json"; then echo "$f"; fi
done)
# One clang-tidy per core, a few files each: it is the slowest check of all.
printf '%s\n' $sources | xargs -P "$(nproc)" -n 3 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    || { echo "FAIL: clang-tidy found something (above)"; exit 1; }
echo "PASS: formatted, and clang-tidy is quiet"
