// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the bytes of one file go into another.
#ifndef BYTECOPY_H
#define BYTECOPY_H

#include <QtGlobal>

namespace ByteCopy {

// Every byte of from (size bytes long) into the empty file to, from the
// start of both, holes left as holes: a shared extent where the file
// system has them, else in the kernel, else through a buffer.
bool copyAll(int from, int to, qint64 size);

} // namespace ByteCopy

#endif // BYTECOPY_H
