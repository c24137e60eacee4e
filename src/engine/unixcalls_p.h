// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The few Unix calls the engine's halves make the same way.
#ifndef UNIXCALLS_P_H
#define UNIXCALLS_P_H

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>

namespace UnixCalls {

// openat() again for as long as a signal cuts it short.
inline int openRetrying(int folder, const char *name, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::openat(folder, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

inline void closeAndForget(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

inline QByteArray procName(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

// An unnamed file (O_TMPFILE) in folder that can be given a name later
// through /proc; -1 with errno, EOPNOTSUPP where the file system makes no
// unnamed file or this process may not go through its own /proc entries
// (its file accesses run as another user), so it could never be named.
inline int openUnnamed(int folder, mode_t mode)
{
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int fd = openRetrying(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL || errno == ENOENT))
        errno = EOPNOTSUPP;
    if (fd < 0)
        return -1;
    int probe = openRetrying(AT_FDCWD, procName(fd).constData(), O_PATH | O_CLOEXEC);
    if (probe < 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    ::close(probe);
    return fd;
}

// Twelve letters and digits from the system's random source: a name's tail
// that nobody else can guess and take first.
inline QByteArray randomTail()
{
    static constexpr char Letters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray tail(12, Qt::Uninitialized);
    for (char &c : tail)
        c = Letters[QRandomGenerator::system()->bounded(int(sizeof Letters) - 1)];
    return tail;
}

// The text of a link, however long; empty where it cannot be read.
inline QByteArray readLink(int folder, const char *name)
{
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        if (n < target.size()) {
            target.resize(n);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The real path of a folder's descriptor with a name in it, for messages.
inline QString pathIn(int folder, const QByteArray &leaf)
{
    QByteArray real = readLink(AT_FDCWD, procName(folder).constData());
    if (!real.startsWith('/'))
        return QFile::decodeName(leaf);
    if (!real.endsWith('/'))
        real += '/';
    return QFile::decodeName(real + leaf);
}

} // namespace UnixCalls

#endif // UNIXCALLS_P_H
