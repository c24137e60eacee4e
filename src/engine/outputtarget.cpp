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

QString OutputTarget::notCarried()
{
    return QCoreApplication::translate(
            "MainWindow",
            "The output's owner, group or access list cannot be given to a new file, and the "
            "output cannot be written in place either, so it was left as it was.");
}

QString OutputTarget::earlierUnreadable()
{
    return QCoreApplication::translate(
            "MainWindow",
            "The earlier output cannot be read, so it cannot be copied aside before it is "
            "written over; it was left as it was.");
}

QString OutputTarget::earlierOutputNote() const
{
    const QString kept = earlierCopyPath();
    if (kept.isEmpty())
        return earlierOutputLost();
    return QCoreApplication::translate("MainWindow",
                                       "The output was written in place, and its earlier bytes "
                                       "are kept in %1.")
            .arg(kept);
}
