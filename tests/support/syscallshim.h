// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#ifndef SYSCALLSHIM_H
#define SYSCALLSHIM_H

#include <QByteArray>
#include <QList>

#include <functional>

// Steps in between the program and a few system calls (stat, open, openat,
// copy_file_range, renameat) of the test process, to change a file at the worst
// moment for the code under test. Defined in the test program itself, the
// calls of the statically linked code under test come here first and go on
// to the C library; nothing is changed unless a test asks. Linux only.
namespace SyscallShim {

// Runs action once, right after the first call that looks at or opens the
// path whose last name is leaf (a stat, or an open of any kind).
void afterFirstLook(const QByteArray &leaf, std::function<void()> action);

// Runs action once, right after the first copy_file_range that copied
// anything; where leaf is given, anything into a file whose last name is
// leaf.
void afterKernelCopy(std::function<void()> action, const QByteArray &leaf = {});

// Runs action once, right after the first open that made a file (named or
// unnamed), with its descriptor.
void afterCreate(std::function<void(int fd)> action);

// Runs action once, right before the next renameat.
void beforeRename(std::function<void()> action);

// Every open of a path whose last name is leaf fails with error, without
// reaching the system, until reset().
void failOpens(const QByteArray &leaf, int error);

// How many opens for reading have opened a named pipe since the last
// reset().
int pipesOpened();

// How many opens for reading have opened a device since the last reset().
int devicesOpened();

// From now until reset(), the name handed to every open (of any kind).
void recordOpens();
QList<QByteArray> openedNames();

// Forgets every action and count.
void reset();

} // namespace SyscallShim

#endif // SYSCALLSHIM_H
