// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the written output takes the output's name, on Unix.
#include "outputswap.h"

#include "stopsdeferred.h"
#include "unixcalls_p.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

QByteArray OutputSwap::temporaryName()
{
    return QByteArrayLiteral(".tessaro-")
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

bool OutputSwap::takeName(int fd, bool unnamed, bool replacing, int folder, const QByteArray &leaf,
                          QByteArray &temporary)
{
    const QByteArray source = unnamed ? UnixCalls::procName(fd) : QByteArray();
    if (unnamed && !replacing
        && ::linkat(AT_FDCWD, source.constData(), folder, leaf.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const StopsDeferred stops;
    while (unnamed && temporary.isEmpty()) {
        const QByteArray name = temporaryName();
        if (::linkat(AT_FDCWD, source.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            temporary = name;
        else if (errno != EEXIST)
            return false;
    }
    if (::renameat(folder, temporary.constData(), folder, leaf.constData()) != 0) {
        // The unnamed file is still there through its descriptor.
        if (unnamed) {
            const int saved = errno;
            if (::unlinkat(folder, temporary.constData(), 0) == 0)
                temporary.clear();
            errno = saved;
        }
        return false;
    }
    temporary.clear();
    return true;
}
