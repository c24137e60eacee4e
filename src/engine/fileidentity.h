// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Which file a path or an open file is, whatever leads to it.
#ifndef FILEIDENTITY_H
#define FILEIDENTITY_H

#include <QStringList>

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// Which file a path or an open file is, whatever spelling, link or mount led
// to it: device and inode on Unix, volume serial number and file index on
// Windows (fileidentity_unix.cpp, fileidentity_win.cpp). Two names are one
// file exactly when both numbers agree.
namespace FileIdentity {

// The identity of the existing file at path, links followed, without
// opening it for reading or writing. False when there is no such file.
bool ofPath(const QString &path, quint64 *device, quint64 *index);

// The identity of a file open in a QFile or QSaveFile.
bool ofOpenFile(const QFileDevice &file, quint64 *device, quint64 *index);

// Whether any of paths names the existing file at file. Only paths of the
// file's size are asked for their identity.
bool listed(const QString &file, const QStringList &paths);

} // namespace FileIdentity

#endif // FILEIDENTITY_H
