# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Sourced by the scripts a newcomer runs (tools/setup.sh, tools/build.sh):
# a step's whole output goes to a log, the terminal gets a line or two of
# what is being done and where the log is, and a failure shows the log's
# last lines.

# The folder for the logs: $TESSARO_LOG_DIR, or logs/ in the build folder.
log_dir() {
    dir=${TESSARO_LOG_DIR:-${BUILD_DIR:-$here/build}/logs}
    mkdir -p "$dir"
    echo "$dir"
}

# Shows the end of log FILE after STEP failed with STATUS, and exits with it.
fail_with_log() {
    echo "$1: failed (exit $3); the last lines of $2:" >&2
    tail -n 40 "$2" | sed 's/^/    /' >&2
    exit "$3"
}

# Runs COMMAND... with its output in log FILE; STEP names it in messages.
run_logged() {
    step=$1 file=$2
    shift 2
    status=0
    "$@" >>"$file" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail_with_log "$step" "$file" "$status"
}
