// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A close asked for during a command, carried out when it is done.
#include "pendingclose.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// What a user does with the keyboard, the mouse, a pen or a finger.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        return false;
    }
}

} // namespace

PendingClose::PendingClose(QWidget *window)
    : m_window(window)
{
    // Qt counts a window manager's close request as input, queued with the
    // keys and clicks that came during the work. Those are passed over
    // here, as they are while the result box is up: a click that waited
    // must not reach the window before the result is shown (a second
    // "Build Output").
    qApp->installEventFilter(this);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    m_taking = false;
}

PendingClose::~PendingClose()
{
    if (m_asked)
        m_window->close();
}

bool PendingClose::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_taking)
        return QObject::eventFilter(watched, event);
    if (watched == m_window && event->type() == QEvent::Close && event->spontaneous()) {
        m_asked = true;
        event->ignore();
        return true;
    }
    if (!isInput(event->type()) || !inWindow(watched))
        return QObject::eventFilter(watched, event);
    // Taken, so that no shortcut runs; left unhandled for the system,
    // which closes a window on Alt+F4 only for a key no one took.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        event->ignore();
    return true;
}

bool PendingClose::inWindow(const QObject *object) const
{
    if (object == m_window->windowHandle())
        return true;
    for (; object; object = object->parent()) {
        if (object == m_window)
            return true;
    }
    return false;
}
