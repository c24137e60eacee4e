// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The few Unix calls the engine's halves make the same way.
#ifndef UNIXCALLS_P_H
#define UNIXCALLS_P_H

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

} // namespace UnixCalls

#endif // UNIXCALLS_P_H
