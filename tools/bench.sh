#!/bin/sh
# Builds Tessaro and runs its benchmark; any options go to the benchmark
# program (see --help: sizes, runs, scenarios, data folder).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
BUILD_TYPE=Release BUILD_DIR=${BUILD_DIR:-$here/build-release} "$here/tools/build.sh" >/dev/null
exec "${BUILD_DIR:-$here/build-release}/bench/bench_tessaro" "$@"
