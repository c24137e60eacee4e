// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Key repeats that a held key sends faster than a command keeps up with.
#include "heldkeyrepeats.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Up and Down on the keypad with NumLock off are the same keys.
Qt::KeyboardModifiers withoutKeypad(Qt::KeyboardModifiers modifiers)
{
    return modifiers & ~Qt::KeypadModifier;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
            || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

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
    if (type == QEvent::KeyRelease)
        released(static_cast<QKeyEvent *>(event));
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    bool drop = false;
    if (type == QEvent::ShortcutOverride) {
        drop = m_dropping = decide(key);
        m_decided = true;
    } else {
        // A press with no override before it was sent to the widget alone.
        drop = m_decided ? m_dropping : decide(key);
        m_decided = false;
    }
    if (!drop)
        return QObject::eventFilter(watched, event);
    event->accept();
    return true;
}

bool HeldKeyRepeats::isWatched(const QKeyEvent *key) const
{
    const QKeyCombination pressed(withoutKeypad(key->modifiers()), Qt::Key(key->key()));
    return std::any_of(m_keys.cbegin(), m_keys.cend(), [pressed](const QKeySequence &keys) {
        return keys.count() == 1 && keys[0] == pressed;
    });
}

bool HeldKeyRepeats::decide(const QKeyEvent *key)
{
    // A key is asked about more than once (shortcut, then widget): the
    // release stays known for as long as the presses have its time.
    const bool repeat = isRepeat(key);
    if (repeat && !key->isAutoRepeat())
        m_heldKey = m_releasedKey;
    else if (!repeat)
        m_releasedKey = 0;
    if (continuesLetGoCommand(key, repeat))
        return true;
    // A modifier pressed while the key is held is no fresh press of it.
    if (isModifierKey(key->key()))
        return false;
    if (!repeat) {
        const bool watched = isWatched(key);
        m_heldKey = watched ? key->key() : 0;
        m_heldModifiers = withoutKeypad(key->modifiers());
        m_modifiersLetGo = false;
        if (!watched)
            return false;
    }
    return isWatched(key) && drops(repeat);
}

bool HeldKeyRepeats::isRepeat(const QKeyEvent *key) const
{
    return key->isAutoRepeat()
            || (m_releasedKey != 0 && key->key() == m_releasedKey && key->timestamp() != 0
                && key->timestamp() == m_releasedAt);
}

void HeldKeyRepeats::released(const QKeyEvent *key)
{
    if (key->isAutoRepeat() || m_heldKey == 0)
        return;
    if (key->key() == m_heldKey) {
        m_releasedKey = m_heldKey;
        m_releasedAt = key->timestamp();
        m_heldKey = 0;
    } else if (isModifierKey(key->key())) {
        noteModifiersLetGo();
    }
}

bool HeldKeyRepeats::continuesLetGoCommand(const QKeyEvent *key, bool repeat)
{
    if (!repeat || m_heldKey == 0 || key->key() != m_heldKey)
        return false;
    noteModifiersLetGo();
    return m_modifiersLetGo;
}

void HeldKeyRepeats::noteModifiersLetGo()
{
    // Once let go, the modifier pressed again does not start the command
    // again: the key has to be pressed anew. The repeats that were waiting
    // when it was let go were made while it was held, and stamped so.
    if (m_modifiersLetGo)
        return;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    m_modifiersLetGo = (held & m_heldModifiers) != m_heldModifiers;
}

bool HeldKeyRepeats::drops(bool repeat)
{
    const bool queuedBehind = repeat && m_caughtUp->isActive();
    m_caughtUp->start();
    return queuedBehind;
}
