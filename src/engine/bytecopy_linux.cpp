// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the bytes of one file go into another.
#include "bytecopy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Bytes start to end of from into to at the same places: in the kernel
// where it can (a shared extent where the file system has them), else
// through a buffer that needs no allocation.
bool copyRange(int from, int to, loff_t start, loff_t end)
{
    loff_t in = start;
    loff_t out = start;
    while (in < end) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(end - in), 0);
        if (n == 0)
            return true; // cut short meanwhile: what there was is copied
        if (n > 0 || errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP
            && errno != EBADF)
            return false;
        break;
    }
    char buffer[64 * 1024];
    while (in < end) {
        const ssize_t n = ::pread(from, buffer, size_t(qMin<loff_t>(sizeof buffer, end - in)), in);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer + done, size_t(n - done), out);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
            out += w;
        }
        in += n;
    }
    return true;
}

} // namespace

// A sparse file costs only what it holds.
bool ByteCopy::copyAll(int from, int to, qint64 wholeSize)
{
    const auto size = loff_t(wholeSize);
    if (::ioctl(to, FICLONE, from) == 0)
        return true;
    for (loff_t data = 0; data < size;) {
        data = ::lseek(from, data, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        loff_t hole = data < 0 ? size : ::lseek(from, data, SEEK_HOLE);
        if (data < 0 && errno == EINVAL)
            data = 0; // a file system that cannot tell: one range
        else if (data < 0 || hole < 0)
            return false;
        hole = qMin(hole, size);
        if (!copyRange(from, to, data, hole))
            return false;
        data = hole;
    }
    return ::ftruncate(to, size) == 0;
}
