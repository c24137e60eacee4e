// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A close the window was asked for while a command kept it busy.
#ifndef PENDINGCLOSE_H
#define PENDINGCLOSE_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// A command that works without coming back to the event loop (a build)
// leaves the window's close request (Alt+F4, the title bar's button)
// waiting in the queue; Qt would hand it over only once the box with the
// command's result is up, and drop it there, since a window under a modal
// box is not closed. Made as the work ends, this takes the close requests
// already waiting, holds them while the result is shown, and closes the
// window as it goes. The keys and clicks that waited with them are passed
// over, as the box would pass them over.
class PendingClose : public QObject
{
public:
    explicit PendingClose(QWidget *window);
    ~PendingClose() override;
    PendingClose(const PendingClose &) = delete;
    PendingClose &operator=(const PendingClose &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inWindow(const QObject *object) const;

    QWidget *m_window;
    bool m_taking = true;
    bool m_asked = false;
};

#endif // PENDINGCLOSE_H
