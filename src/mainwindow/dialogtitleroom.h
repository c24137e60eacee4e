// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Dialogs wide enough for the window manager to show their whole title.
#ifndef DIALOGTITLEROOM_H
#define DIALOGTITLEROOM_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// A message box sizes itself to its text and buttons, and a short text
// makes a box too narrow for its title: the window manager cuts the title
// ("Inv…aro"). Created with the window, this widens each dialog the
// application shows, as it is shown, to the width its title needs in the
// title bar: the title with the application's name after it, in a bold
// font, and room for the frame's icon and buttons. Widths are in logical
// pixels, so the rule holds at every scale factor.
class DialogTitleRoom : public QObject
{
public:
    explicit DialogTitleRoom(QObject *parent);

    // The width, frame excluded, at which the dialog's title is shown whole.
    static int widthFor(const QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_showing = false;
};

#endif // DIALOGTITLEROOM_H
