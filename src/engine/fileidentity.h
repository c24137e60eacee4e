// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Which file a path or an open file is, whatever leads to it.
#ifndef FILEIDENTITY_H
#define FILEIDENTITY_H

#include <QStringList>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// Which file a path or an open file is, whatever spelling, link or mount led
// to it: device and inode on Unix, volume serial number and file index on
// Windows (fileidentity_unix.cpp, fileidentity_win.cpp). Two names are one
// file exactly when both numbers agree.
namespace FileIdentity {

// The identity of the existing file at path, links followed, without
// opening it for reading or writing, and where asked how many names (hard
// links) it has. False when there is no such file.
bool ofPath(const QString &path, quint64 *device, quint64 *index, quint32 *names = nullptr);

// The identity of a file open in a QFile or QSaveFile.
bool ofOpenFile(const QFileDevice &file, quint64 *device, quint64 *index);

// Whether any of paths names the existing file at file. Only paths of the
// file's size are asked for their identity.
bool listed(const QString &file, const QStringList &paths);

// Whether any of paths names the file open in file. Where a stacked file
// system (an overlay) shows one of its layers' files under a device number
// of its own, the file is recognised by what the system reports for both:
// the same inode, size and times to the nanosecond. Only where one of the
// two is an overlay's: two other file systems never hold one file.
bool anyIsOpenFile(const QFileDevice &file, const QStringList &paths);

#ifdef Q_OS_UNIX
// The same for the file the system described in target; layered: that file
// is an overlay's (isLayered() of a descriptor of it).
bool anyIsFile(const struct stat &target, bool layered, const QStringList &paths);
bool isLayered(int fd);
#endif

} // namespace FileIdentity

#endif // FILEIDENTITY_H
