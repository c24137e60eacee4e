// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The user's own folder for what a build keeps where the output's folder
// is no place for it.
#ifndef PRIVATEFOLDER_H
#define PRIVATEFOLDER_H

#include <QString>

// A folder of the user's own on the disk, which survives a reboot and which
// nobody else can reach, and never the temporary folder (often in memory,
// and shared by everybody): on Linux $XDG_STATE_HOME/tessaro (by default
// ~/.local/state/tessaro), made if missing and kept mode 0700, reached
// through no link another user owns (privatefolder_linux.cpp); on Windows
// %LOCALAPPDATA%\Tessaro, its access list the user's alone
// (privatefolder_win.cpp).
namespace PrivateFolder {

#ifdef Q_OS_WIN
// The folder's literal ("\\?\") name, made if missing, or empty with why.
QString make(QString *why);
#else
// A descriptor of the folder (O_PATH), or -1 with why.
int open(QString *why);
#endif

// Where it is, for messages and the folder's own description.
QString path();

} // namespace PrivateFolder

#endif // PRIVATEFOLDER_H
