// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File identity on Linux: device and inode, on the file system that holds
// the file.
#include "fileidentity.h"

#include "filenames.h"
#include "mountbacking.h"
#include "unixcalls_p.h"

#include <QFileDevice>

#include <sys/stat.h>
#include <climits>
#include <cstdlib>

#include <algorithm>

namespace {

bool statOf(const QString &path, struct stat *st)
{
    const QByteArray name = FileNames::systemName(path);
    return !name.isEmpty() && ::stat(name.constData(), st) == 0;
}

struct Identity
{
    dev_t device = 0;
    ino_t index = 0;
    friend bool operator==(const Identity &a, const Identity &b)
    {
        return a.device == b.device && a.index == b.index;
    }
};

// Stacks deeper than this are not followed to the bottom.
constexpr int MostLayers = 8;

// The file on the file system that holds it, where an overlay or a
// mirroring FUSE file system shows it under a device of its own (and, for
// bindfs, under an inode number that another file system may have too).
// Where the mount table does not say what is shown, the file is only
// itself.
Identity heldFile(const MountBacking &mounts, struct stat st, QByteArray real)
{
    for (int depth = 0; depth < MostLayers && mounts.showsOtherFiles(st.st_dev); ++depth) {
        const QByteArray behind = mounts.backing(st.st_dev, real);
        char resolved[PATH_MAX];
        struct stat next = {};
        if (behind.isEmpty() || !::realpath(behind.constData(), resolved)
            || ::stat(resolved, &next) != 0)
            break;
        st = next;
        real = resolved;
    }
    return { st.st_dev, st.st_ino };
}

Identity identityOf(const MountBacking &mounts, const QString &path, const struct stat &st)
{
    if (!mounts.showsOtherFiles(st.st_dev))
        return { st.st_dev, st.st_ino };
    const QByteArray name = FileNames::systemName(path);
    char resolved[PATH_MAX];
    if (name.isEmpty() || !::realpath(name.constData(), resolved))
        return { st.st_dev, st.st_ino };
    return heldFile(mounts, st, resolved);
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
    return file.handle() >= 0 && anyIsFile(file.handle(), paths);
}

// One stat per path; the mount table is asked only about paths on a file
// system that shows others' files.
bool FileIdentity::anyIsFile(int fd, const QStringList &paths)
{
    struct stat target = {};
    if (::fstat(fd, &target) != 0)
        return false;
    const MountBacking mounts;
    const QByteArray real = UnixCalls::readLink(AT_FDCWD, UnixCalls::procName(fd).constData());
    const Identity wanted = mounts.showsOtherFiles(target.st_dev) && real.startsWith('/')
            ? heldFile(mounts, target, real)
            : Identity { target.st_dev, target.st_ino };
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QString &path) {
        struct stat st = {};
        return statOf(path, &st) && identityOf(mounts, path, st) == wanted;
    });
}
