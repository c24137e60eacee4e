// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Key repeats that a held key sends faster than a command keeps up with.
#ifndef HELDKEYREPEATS_H
#define HELDKEYREPEATS_H

#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QObject>

QT_BEGIN_NAMESPACE
class QKeyEvent;
class QWidget;
QT_END_NAMESPACE

// A key held down repeats at the system's rate. Where each repeat starts
// a command that takes longer than the time between repeats (a move on a
// very long list), the repeats pile up, and the command went on long after
// the key was let go. On the given widget, a repeat of one of the given
// keys that comes later than its time stamp says, by more than a repeat's
// interval, is dropped, so that the command stops when the key is let go.
// A key pressed, rather than repeated, always reaches the command.
class HeldKeyRepeats : public QObject
{
public:
    HeldKeyRepeats(QWidget *widget, const QList<QKeySequence> &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isWatched(const QKeyEvent *key) const;
    bool isLate(const QKeyEvent *key);

    QList<QKeySequence> m_keys;
    QElapsedTimer m_clock;
    // The least delay seen from a key's time stamp to its delivery: the
    // difference between the two clocks when nothing waits.
    qint64 m_offset = 0;
    bool m_hasOffset = false;
};

#endif // HELDKEYREPEATS_H
