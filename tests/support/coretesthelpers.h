// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Helpers for the tests of the Qt Core rooms, which run without a
// QApplication: files in and out, the process's memory, shared tables.
#ifndef CORETESTHELPERS_H
#define CORETESTHELPERS_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TestHelpers {

// Makes the folders on the way.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
QStringList filesIn(const QString &folder);

#ifdef Q_OS_WIN
// The same through "\\?\", which hands each name to the file system as it
// is written: names that end in dots or spaces, which plain paths lose.
bool writeLiteralFile(const QString &path, const QByteArray &bytes);
QByteArray readLiteralFile(const QString &path);
bool literalExists(const QString &path);
// Removes a folder and everything in it by those names, which Qt cannot
// reach where they end in a dot.
void removeLiteralTree(const QString &path);
// A shortcut (.lnk) to the target, made as the shell makes it; false where
// the shell makes none.
bool makeShortcut(const QString &at, const QString &target);
#endif

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1.
qint64 statusKiB(const char *field);
// Resets the kernel's resident high-water mark, so that VmHWM afterwards is
// the peak of what runs in between. Returns false where that is not possible.
bool resetPeakMemory();

// The rows of the folder-then-name order (columns "input" and "expected",
// both QStringList), which the build's sort and the window's predicate
// must both give.
void addFolderThenNameRows();

} // namespace TestHelpers

#endif // CORETESTHELPERS_H
