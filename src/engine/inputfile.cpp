// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What opening an input says on every platform.
#include "inputfile.h"

#include <QCoreApplication>

#include <cerrno>

bool InputFile::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool InputFile::isMachineFault(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

QString InputFile::notRegularFile()
{
    return QCoreApplication::translate("MainWindow", "Not a regular file");
}

QString InputFile::boundReached()
{
    return QCoreApplication::translate("MainWindow",
                                       "Only the first %1 MiB were read: the system gives this "
                                       "file no size of its own, so it may have no end")
            .arg(UnsizedBound / (Q_INT64_C(1024) * 1024));
}
