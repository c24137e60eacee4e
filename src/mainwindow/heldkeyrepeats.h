// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Key repeats that a held key sends faster than a command keeps up with.
#ifndef HELDKEYREPEATS_H
#define HELDKEYREPEATS_H

#include <QKeySequence>
#include <QList>
#include <QObject>

QT_BEGIN_NAMESPACE
class QKeyEvent;
class QTimer;
class QWidget;
QT_END_NAMESPACE

// A key held down repeats at the system's rate. Where each repeat starts
// a command that takes longer than the time between repeats (a move on a
// very long list), the repeats pile up in the event queue, and the command
// went on long after the key was let go. On the given widget, a repeat of
// one of the given keys (on the main keys or the keypad) that was already
// waiting when the command for the one before it finished is dropped: only
// once the event loop has come round to its timers again does a repeat
// reach the command. A key pressed, rather than repeated, always reaches it.
//
// Letting go of the modifier ends the command: the key goes on repeating,
// and its repeats reach neither the command nor the widget, which would
// take them for the plain key (moving its cursor, replacing its
// selection), until a key is pressed anew.
//
// The rules read no modifiers stamped on a repeat: platforms stamp repeats
// differently (Qt's Wayland client gives each the time of the first press,
// and Qt 6.4's its modifiers too). Whether the modifier is still held is
// asked of the keyboard itself, on each repeat and when a modifier key is
// let go. The one time stamp read is the X server's: it sends a repeat as a
// release and a press of one time, which Qt marks as a repeat only where
// the press had already arrived when it read the release; on a busy machine
// the two come apart, and the pair is then known by its one time alone.
class HeldKeyRepeats : public QObject
{
public:
    HeldKeyRepeats(QWidget *widget, const QList<QKeySequence> &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isWatched(const QKeyEvent *key) const;
    bool decide(const QKeyEvent *key);
    bool drops(bool repeat);
    bool continuesLetGoCommand(const QKeyEvent *key, bool repeat);
    bool isRepeat(const QKeyEvent *key) const;
    void released(const QKeyEvent *key);
    void noteModifiersLetGo();

    QList<QKeySequence> m_keys;
    // Runs once the event loop has handled what was waiting.
    QTimer *m_caughtUp;
    // The decision taken on a key's ShortcutOverride, kept for the key
    // press that follows it.
    bool m_decided = false;
    bool m_dropping = false;
    // The key that started the command being held, and its modifiers;
    // none once a key is pressed anew or let go.
    int m_heldKey = 0;
    Qt::KeyboardModifiers m_heldModifiers;
    bool m_modifiersLetGo = false;
    // The held key's last release, until the next key press: the first half
    // of a repeat, if a press of the same time follows.
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};

#endif // HELDKEYREPEATS_H
