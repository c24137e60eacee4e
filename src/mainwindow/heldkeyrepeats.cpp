// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Key repeats that a held key sends faster than a command keeps up with.
#include "heldkeyrepeats.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

HeldKeyRepeats::HeldKeyRepeats(QWidget *widget, const QList<QKeySequence> &keys)
    : QObject(widget)
    , m_keys(keys)
    , m_caughtUp(new QTimer(this))
{
    // A zero timer runs when the event loop next comes round to its timers,
    // after the input it had already read: a repeat that comes in while it
    // is pending was waiting behind the last command.
    m_caughtUp->setSingleShot(true);
    m_caughtUp->setInterval(0);
    widget->installEventFilter(this);
}

bool HeldKeyRepeats::eventFilter(QObject *watched, QEvent *event)
{
    // A shortcut is asked for first (ShortcutOverride): taken here, the
    // shortcut does not run, and the key press that follows goes to the
    // widget, which must not act on it either.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isWatched(key))
        return QObject::eventFilter(watched, event);
    bool drop = false;
    if (type == QEvent::ShortcutOverride) {
        drop = m_dropping = drops(key);
        m_decided = true;
    } else {
        // A press with no override before it was sent to the widget alone.
        drop = m_decided ? m_dropping : drops(key);
        m_decided = false;
    }
    if (!drop)
        return QObject::eventFilter(watched, event);
    event->accept();
    return true;
}

bool HeldKeyRepeats::isWatched(const QKeyEvent *key) const
{
    // Up and Down on the keypad with NumLock off are the same keys.
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    return std::any_of(m_keys.cbegin(), m_keys.cend(), [pressed](const QKeySequence &keys) {
        return keys.count() == 1 && keys[0] == pressed;
    });
}

bool HeldKeyRepeats::drops(const QKeyEvent *key)
{
    const bool queuedBehind = key->isAutoRepeat() && m_caughtUp->isActive();
    m_caughtUp->start();
    return queuedBehind;
}
