// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Key repeats that a held key sends faster than a command keeps up with.
#include "heldkeyrepeats.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace {

// Later than this, a repeat was sent while an earlier one was still being
// worked on; a key repeats some 25 to 40 times a second.
constexpr qint64 LateMs = 40;

} // namespace

HeldKeyRepeats::HeldKeyRepeats(QWidget *widget, const QList<QKeySequence> &keys)
    : QObject(widget)
    , m_keys(keys)
{
    m_clock.start();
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
    if (!isWatched(key) || !isLate(key))
        return QObject::eventFilter(watched, event);
    event->accept();
    return true;
}

bool HeldKeyRepeats::isWatched(const QKeyEvent *key) const
{
    return std::any_of(m_keys.cbegin(), m_keys.cend(), [key](const QKeySequence &keys) {
        return keys.count() == 1 && keys[0] == key->keyCombination();
    });
}

bool HeldKeyRepeats::isLate(const QKeyEvent *key)
{
    const qint64 delay = m_clock.elapsed() - qint64(key->timestamp());
    // A new press is never late; it sets the clocks' difference anew, as
    // does any key that came sooner than any before it.
    if (!key->isAutoRepeat() || !m_hasOffset || delay < m_offset) {
        m_offset = delay;
        m_hasOffset = true;
        return false;
    }
    return delay - m_offset > LateMs;
}
