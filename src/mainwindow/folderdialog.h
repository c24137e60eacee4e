// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The folder chooser behind "Browse…", kept within its screen.
#ifndef FOLDERDIALOG_H
#define FOLDERDIALOG_H

#include <QString>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// The folder chooser of QFileDialog::getExistingDirectory(), set up as that
// function sets it up: the platform's own dialog where it has one. Where Qt
// draws the dialog itself, the dialog is fitted to its screen as the window
// is, so that at a large scale factor on a small screen its buttons are not
// left below the screen's edge.
namespace FolderDialog {

// The folder chosen, or an empty string when the dialog was cancelled.
QString choose(QWidget *parent, const QString &caption, const QString &start);

} // namespace FolderDialog

#endif // FOLDERDIALOG_H
