// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Which file a path or an open file is, whatever leads to it.
#ifndef FILEIDENTITY_H
#define FILEIDENTITY_H

#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// Which file a path or an open file is, whatever spelling, link or mount led
// to it: device and inode on Unix, volume serial number and file index on
// Windows (fileidentity_linux.cpp, fileidentity_win.cpp). Two names are one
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

// Whether any of paths names the file open in file, in any spelling or
// view the system can name: the same device and inode, after an overlay's
// or a mirroring FUSE file system's file (bindfs) is traced, through the
// mount table, to the file it shows. Two files that only look alike
// (clones of one disk image: the same inode number, size and times) are
// two files; where the table does not say what a view shows, its file is
// only itself.
bool anyIsOpenFile(const QFileDevice &file, const QStringList &paths);

#ifdef Q_OS_LINUX
// The same for the file open as fd (O_PATH will do).
bool anyIsFile(int fd, const QStringList &paths);
#endif

#ifdef Q_OS_WIN
// The identity in what GetFileInformationByHandle answered, for a caller
// that asked it already: the handle is not asked again.
void ofInformation(const BY_HANDLE_FILE_INFORMATION &information, quint64 *device, quint64 *index);
#endif

} // namespace FileIdentity

#endif // FILEIDENTITY_H
