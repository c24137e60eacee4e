// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output's lock on Windows: a handle that shares no writing.
#include "outputlock.h"

#include "buildstops.h"

#include <QDeadlineTimer>
#include <QThread>

#include <windows.h>

// Polled rather than waited on, so that a stop asked for meanwhile ends the
// wait at once.
void *OutputLock::openAlone(const std::wstring &name, QString *why)
{
    const QDeadlineTimer deadline(WaitMs);
    for (;;) {
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        if (GetLastError() != ERROR_SHARING_VIOLATION) {
            *why = qt_error_string(int(GetLastError()));
            return INVALID_HANDLE_VALUE;
        }
        if (deadline.hasExpired() || BuildStops::requested()) {
            *why = BuildStops::requested() ? BuildStops::stopped() : anotherBuildOrProgramWriting();
            return INVALID_HANDLE_VALUE;
        }
        QThread::msleep(PollMs);
    }
}
