// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// One build at a time writes an output in place.
#ifndef OUTPUTLOCK_H
#define OUTPUTLOCK_H

#include <QString>

#include <string>

// A lock on the output, held from the moment its earlier bytes are copied
// aside until that copy is removed: a second build of the same output (a
// second window, a second instance) waits a moment for the first, and is
// refused if the first has not finished by then, so the output always
// holds exactly one build's bytes. On Linux an open-file-description lock
// on the whole file, dropped with the descriptor it was taken on, whatever
// else this process opens or closes (outputlock_linux.cpp); on Windows a
// handle that shares no writing (outputlock_win.cpp).
namespace OutputLock {

#ifdef Q_OS_WIN
// Opens the output, by its literal name, for reading and writing, sharing
// reading alone, so that nothing else writes it while the handle is open.
// INVALID_HANDLE_VALUE, with why, where another build or program still
// has it open for writing after the wait.
void *openAlone(const std::wstring &name, QString *why);
#else
// Takes the lock on fd (open for writing). False, with why, where another
// build holds it still after the wait, or the lock cannot be taken.
bool take(int fd, QString *why);
#endif

QString anotherBuildWriting();
// Windows cannot tell another build from another program that holds the
// output open without letting others write it.
QString anotherBuildOrProgramWriting();

// Long enough for another build to copy a large output in, short enough
// that a build waiting on one that hangs says so soon.
constexpr int WaitMs = 5000;
constexpr int PollMs = 20;

} // namespace OutputLock

#endif // OUTPUTLOCK_H
