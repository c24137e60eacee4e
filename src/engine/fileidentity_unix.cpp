// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File identity on Unix: device and inode.
#include "fileidentity.h"

#include "filenames.h"

#include <QFileDevice>

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>

namespace {

bool statOf(const QString &path, struct stat *st)
{
    const QByteArray name = FileNames::systemName(path);
    return !name.isEmpty() && ::stat(name.constData(), st) == 0;
}

bool sameTimes(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// An overlay shows its layers' files under a device number of its own, and
// so may a FUSE file system (bindfs shows another folder's files with
// their inode numbers).
constexpr decltype(statfs::f_type) OverlayMagic = 0x794c7630;
constexpr decltype(statfs::f_type) FuseMagic = 0x65735546;

bool showsOtherFiles(const struct statfs &fs)
{
    return fs.f_type == OverlayMagic || fs.f_type == FuseMagic;
}

bool onOverlay(const QString &path)
{
    struct statfs fs = {};
    const QByteArray name = FileNames::systemName(path);
    return !name.isEmpty() && ::statfs(name.constData(), &fs) == 0 && showsOtherFiles(fs);
}

// Across devices, only a file an overlay or a FUSE file system shows can be
// another file system's file: two other file systems never hold one file,
// however alike two of their files look (copies of one disk image, say).
bool sameFile(const struct stat &a, const struct stat &b, bool bLayered, const QString &aPath)
{
    if (a.st_dev == b.st_dev || a.st_ino != b.st_ino)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return a.st_size == b.st_size && sameTimes(a.st_mtim, b.st_mtim)
            && sameTimes(a.st_ctim, b.st_ctim) && (bLayered || onOverlay(aPath));
}

} // namespace

bool FileIdentity::ofPath(const QString &path, quint64 *device, quint64 *index, quint32 *names)
{
    struct stat st = {};
    if (!statOf(path, &st))
        return false;
    *device = quint64(st.st_dev);
    *index = quint64(st.st_ino);
    if (names)
        *names = quint32(st.st_nlink);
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

bool FileIdentity::anyIsOpenFile(const QFileDevice &file, const QStringList &paths)
{
    struct stat target = {};
    return file.handle() >= 0 && ::fstat(file.handle(), &target) == 0
            && anyIsFile(target, isLayered(file.handle()), paths);
}

bool FileIdentity::isLayered(int fd)
{
    struct statfs fs = {};
    return ::fstatfs(fd, &fs) == 0 && showsOtherFiles(fs);
}

bool FileIdentity::anyIsFile(const struct stat &target, bool layered, const QStringList &paths)
{
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QString &path) {
        struct stat st = {};
        return statOf(path, &st) && sameFile(st, target, layered, path);
    });
}
