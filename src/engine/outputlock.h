// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// One build at a time writes an output in place.
#ifndef OUTPUTLOCK_H
#define OUTPUTLOCK_H

#include <QString>

// A lock on the output, held from the moment its earlier bytes are copied
// aside until that copy is removed: a second build of the same output (a
// second window, a second instance) waits a moment for the first, and is
// refused if the first has not finished by then, so the output always
// holds exactly one build's bytes. On Linux an open-file-description lock
// on the whole file, dropped with the descriptor it was taken on, whatever
// else this process opens or closes (outputlock_linux.cpp).
namespace OutputLock {

// Takes the lock on fd (open for writing). False, with why, where another
// build holds it still after the wait, or the lock cannot be taken.
bool take(int fd, QString *why);

QString anotherBuildWriting();

} // namespace OutputLock

#endif // OUTPUTLOCK_H
