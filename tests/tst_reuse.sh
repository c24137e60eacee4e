#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kestrin
# SPDX-License-Identifier: MIT
#
# Every file of the source tree says under what licence and whose copyright
# it is, in a header or in .reuse/dep5, and every licence named has its text
# in LICENSES/: the REUSE tool's own check. The checkout's files are what
# git tracks, so build folders and a developer's scratch files stay out.
# Usage: tst_reuse.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$(dirname "$0")/support/common.sh"
require reuse git
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || skip "$src is not a git checkout"
# reuse checks files in parallel, with Python's semaphores, which live in
# shared memory (/dev/shm).
python3 -c 'import multiprocessing; multiprocessing.Lock()' 2>/dev/null \
    || skip "shared memory is not usable here (/dev/shm missing or not writable), and reuse needs it"
reuse --root "$src" lint
