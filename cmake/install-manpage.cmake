# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# Run by `cmake --install` (and so by CPack): fills the documents' folder
# under the prefix of this very installation into the man page, compresses
# it as Debian wants man pages (gzip -9, no name or time inside) and
# installs it. Takes TESSARO_MAN_SOURCE (the configured page),
# TESSARO_MAN_WORK (a folder for the filled copy), TESSARO_GZIP,
# TESSARO_DOC_DIR_RELATIVE and TESSARO_MAN_DIR_RELATIVE.
set(doc_dir "${CMAKE_INSTALL_PREFIX}/${TESSARO_DOC_DIR_RELATIVE}")
# A hyphen in a path is a character to copy, not a break.
string(REPLACE "-" "\\-" TESSARO_DOC_DIR "${doc_dir}")
# Installations into several prefixes at once each fill their own copy.
string(MD5 prefix_hash "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(page_dir "${TESSARO_MAN_WORK}/${prefix_hash}")
configure_file("${TESSARO_MAN_SOURCE}" "${page_dir}/tessaro.1" @ONLY)
execute_process(COMMAND "${TESSARO_GZIP}" -9 -n -f "${page_dir}/tessaro.1"
    COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${page_dir}/tessaro.1.gz"
    DESTINATION "${CMAKE_INSTALL_PREFIX}/${TESSARO_MAN_DIR_RELATIVE}")
