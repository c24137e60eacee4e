// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File identity on Unix: device and inode.
#include "fileidentity.h"

#include "filenames.h"

#include <QFileDevice>

#include <sys/stat.h>

#include <algorithm>

namespace {

bool statOf(const QString &path, struct stat *st)
{
    const QByteArray name = FileNames::systemName(path);
    return !name.isEmpty() && ::stat(name.constData(), st) == 0;
}

} // namespace

bool FileIdentity::ofPath(const QString &path, quint64 *device, quint64 *index)
{
    struct stat st = {};
    if (!statOf(path, &st))
        return false;
    *device = quint64(st.st_dev);
    *index = quint64(st.st_ino);
    return true;
}

bool FileIdentity::ofOpenFile(const QFileDevice &file, quint64 *device, quint64 *index)
{
    struct stat st = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0)
        return false;
    *device = quint64(st.st_dev);
    *index = quint64(st.st_ino);
    return true;
}

// One stat per path tells size and identity at once.
bool FileIdentity::listed(const QString &file, const QStringList &paths)
{
    struct stat target = {};
    if (!statOf(file, &target))
        return false;
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QString &path) {
        struct stat st = {};
        return statOf(path, &st) && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
    });
}
