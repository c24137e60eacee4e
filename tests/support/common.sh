# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Shared by the script tests (sourced). A test that lacks a tool says SKIP
# and exits 77, which CTest counts as skipped.
skip() { echo "SKIP: $*"; exit 77; }

require() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (tools/setup.sh installs it)"
    done
}

# A scratch folder in $work, removed when the test ends.
make_scratch() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# `cmake --install` of the build folder into $prefix inside the scratch folder.
install_program() {
    prefix=$work/prefix
    cmake --install "$1" --prefix "$prefix" >/dev/null
}

# Whether the build in $1 has fortified libc calls (_FORTIFY_SOURCE): only an
# optimised build does, and never one with the sanitizers.
build_is_fortified() {
    local build_type sanitized
    build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$1/CMakeCache.txt")
    sanitized=$(sed -n 's/^TESSARO_SANITIZE:BOOL=//p' "$1/CMakeCache.txt")
    case $build_type in
        Release | RelWithDebInfo | MinSizeRel) [ "$sanitized" != ON ] ;;
        *) return 1 ;;
    esac
}
