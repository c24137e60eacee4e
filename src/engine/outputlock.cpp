// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the output's lock says on every platform.
#include "outputlock.h"

#include <QCoreApplication>

QString OutputLock::anotherBuildWriting()
{
    return QCoreApplication::translate("MainWindow",
                                       "Another build is writing the output at this moment, so "
                                       "it was left as that build leaves it. Build again once "
                                       "that build has ended.");
}

QString OutputLock::anotherBuildOrProgramWriting()
{
    return QCoreApplication::translate("MainWindow",
                                       "Another build, or another program, has the output open "
                                       "at this moment, so it was left as it was. Build again "
                                       "once it has let the output go.");
}
