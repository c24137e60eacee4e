// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the output target says on every platform.
#include "outputtarget.h"

#include <QCoreApplication>

// Holds what both platform halves share: recording a failure's text, handing out the existing
// output's identity so inputs can be compared with it, and two messages.
OutputTarget::Result OutputTarget::fail(const QString &error)
{
    m_error = error;
    return Result::Failed;
}

bool OutputTarget::replacedFile(quint64 *device, quint64 *index) const
{
    // With no earlier output both out-parameters stay untouched, so callers must test the result
    // first.
    if (!m_exists)
        return false;
    *device = m_device;
    *index = m_index;
    return true;
}

QString OutputTarget::notRegularFile()
{
    return QCoreApplication::translate(
            "MainWindow",
            "The output is not a regular file (it is a folder, a device, a pipe or a socket), "
            "and only a regular file is ever written over.");
}

QString OutputTarget::earlierOutputLost()
{
    // Appended on a new line after the failure's reason, once earlierOutputKept() is false.
    return QCoreApplication::translate(
            "MainWindow",
            "The output was written in place, and the earlier output could not be kept.");
}
