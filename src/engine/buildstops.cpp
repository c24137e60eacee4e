// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What a stopped build says on every platform.
#include "buildstops.h"

#include <QCoreApplication>

QString BuildStops::stopped()
{
    return QCoreApplication::translate(
            "MainWindow", "The program was asked to stop, so the build was cancelled.");
}
