// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The one way paths become file list entries.
#ifndef ADDFILESTOLIST_H
#define ADDFILESTOLIST_H

#include <QStringList>

QT_BEGIN_NAMESPACE
class QListWidget;
QT_END_NAMESPACE

// The one way paths become file list entries: existing regular files only,
// stored as absolute paths, never the same path twice, appended in order.
void addFilesToList(QListWidget *list, const QStringList &paths);

#endif // ADDFILESTOLIST_H
