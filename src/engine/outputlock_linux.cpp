// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output's lock on Linux: an open-file-description lock.
#include "outputlock.h"

#include "buildstops.h"

#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <cerrno>

// Polled rather than waited on, so that a stop asked for meanwhile ends the
// wait at once.
bool OutputLock::take(int fd, QString *why)
{
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const QDeadlineTimer deadline(WaitMs);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES) {
            // A file system that keeps no locks (some network ones) cannot
            // tell two builds apart: the build goes on, as it would have
            // without the lock.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
                return true;
            *why = qt_error_string(errno);
            return false;
        }
        if (deadline.hasExpired() || BuildStops::requested()) {
            *why = BuildStops::requested() ? BuildStops::stopped() : anotherBuildWriting();
            return false;
        }
        QThread::msleep(PollMs);
    }
}
