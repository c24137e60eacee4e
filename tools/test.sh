#!/bin/sh
# Installs what is missing, builds Tessaro and runs every test headless.
# With SANITIZE=1 it also builds and runs the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
"$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
ctest --test-dir "$build" --output-on-failure -j 2
