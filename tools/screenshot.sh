#!/bin/sh
# Remakes docs/screenshot.png: the end-to-end test drives the real window
# under Xvfb and photographs it with files listed and an output built.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/build.sh"
bash "$here/tests/tst_e2e.sh" "${BUILD_DIR:-$here/build}" "$here/docs/screenshot.png"
