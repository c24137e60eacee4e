#!/bin/sh
# Remakes docs/screenshot.png: the end-to-end test drives the real window
# under Xvfb and photographs it with files listed and an output built.
# With "windows", after tools/windows.sh: docs/screenshot-windows.png and
# docs/screenshot-windows-dark.png, the installed Windows program under Wine
# after a build, with the system light and dark.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = windows ]; then
    exec bash "$here/tests/tst_windows.sh" "${FORKY_ROOT:-/var/tmp/tessaro-forky}/win" "$here/docs"
fi
"$here/tools/build.sh"
bash "$here/tests/tst_e2e.sh" "${BUILD_DIR:-$here/build}" "$here/docs/screenshot.png"
