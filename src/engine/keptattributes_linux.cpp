// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What a replaced output keeps, on Unix.
#include "keptattributes.h"

#include "unixcalls_p.h"

#include <QFile>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>

namespace {

using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;
using UnixCalls::procName;

// The extended attributes of the earlier output, through a descriptor that
// only names it: by its /proc entry.
struct AttributeSource
{
    QByteArray path;

    // False where they cannot be told; none where the file system has none.
    bool names(QByteArray *list) const
    {
        for (ssize_t size = 1024;; size *= 2) {
            list->resize(size);
            const ssize_t n = ::listxattr(path.constData(), list->data(), size_t(size));
            if (n >= 0) {
                list->resize(n);
                return true;
            }
            if (errno == ENOTSUP) {
                list->clear();
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    bool value(const char *name, QByteArray *out) const
    {
        for (ssize_t size = 256;; size *= 2) {
            out->resize(size);
            const ssize_t n = ::getxattr(path.constData(), name, out->data(), size_t(size));
            if (n >= 0) {
                out->resize(n);
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }
};

constexpr char AccessAcl[] = "system.posix_acl_access";

// A file capability is a set-user-ID bit in all but name, never carried.
bool carried(const char *name)
{
    return qstrcmp(name, "security.capability") != 0;
}

} // namespace

// What a file made by this process gets where nothing else decides.
mode_t KeptAttributes::defaultMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

namespace {

// What the builder's rights or the file system refuse, as against what the
// machine could not do at that moment (no descriptor, no memory).
bool refusal(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP || error == EROFS
            || error == EINVAL || error == ENODATA || error == ENOENT || error == ESTALE;
}

} // namespace

KeptAttributes::Given KeptAttributes::giveTo(int fd, int folder, const QByteArray &leaf,
                                             const struct stat &looked)
{
    const auto failed = [] { return Given { false, refusal(errno) ? 0 : errno }; };
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return failed();
    if ((made.st_uid != looked.st_uid || made.st_gid != looked.st_gid)
        && ::fchown(fd, looked.st_uid, looked.st_gid) != 0)
        return failed();
    if (::fchmod(fd, looked.st_mode & 0777) != 0)
        return failed();

    int named = openRetrying(folder, leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0)
        return failed();
    const auto letGo = qScopeGuard([&named] { closeAndForget(named); });
    struct stat st = {};
    if (::fstat(named, &st) != 0)
        return failed();
    // Another file in its place meanwhile: nothing of it is carried.
    if (st.st_dev != looked.st_dev || st.st_ino != looked.st_ino)
        return Given {};
    const AttributeSource source { procName(named) };
    QByteArray names;
    const bool listed = source.names(&names);
    bool done = listed;
    bool hadAcl = false;
    QByteArray value;
    for (qsizetype at = 0; done && at < names.size();) {
        const char *name = names.constData() + at;
        at += qstrlen(name) + 1;
        const bool acl = qstrcmp(name, AccessAcl) == 0;
        hadAcl = hadAcl || acl;
        if (!carried(name))
            continue;
        const bool set = source.value(name, &value)
                && ::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0) == 0;
        // Other attributes are kept where the file system and the
        // builder's rights take them; the ACL decides who may read.
        if (acl && !set)
            done = false;
    }
    // An ACL the folder gave the new file by default is not the earlier
    // output's.
    // A file system without ACLs has none to remove; any other failure
    // leaves the folder's list on the file, which may be wider.
    if (done && !hadAcl && ::fremovexattr(fd, AccessAcl) != 0 && errno != ENODATA
        && errno != ENOTSUP)
        done = false;
    return done ? Given { true, 0 } : failed();
}
