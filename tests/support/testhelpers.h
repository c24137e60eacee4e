// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Helpers for the tests that drive the window: modal boxes, rows, slots.
#ifndef TESTHELPERS_H
#define TESTHELPERS_H

#include "coretesthelpers.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

QT_BEGIN_NAMESPACE
class QListWidget;
class QWidget;
QT_END_NAMESPACE

class MainWindow;

// Answers the modal dialogs that a command opens through Qt's static
// functions: a timer looks for QApplication::activeModalWidget(), records
// its title and text, and hands it to the next queued answer (or presses
// OK / closes it when none is queued).
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    struct Seen
    {
        QString className;
        QString title;
        QString text;
        std::chrono::steady_clock::time_point at;
        bool overBusyCursor = false; // an application override cursor was still set
    };

    explicit ModalAnswerer(QObject *parent = nullptr);

    void queue(Answer answer) { m_answers.append(std::move(answer)); }
    void setInterval(int msec) { m_timer.setInterval(msec); }
    const QList<Seen> &seen() const { return m_seen; }

    static Answer typeText(const QString &text);
    static Answer cancel();
    static Answer chooseFolder(const QString &folder);

private:
    void poll();

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<Seen> m_seen;
};

namespace TestHelpers {

QStringList rows(const QListWidget *list);

// For a benchmark's main() before its QApplication: the offscreen platform
// unless another is set, and none of its notes that every window shown
// cannot pass on size hints.
void prepareHeadless();

// Invokes a private slot of the window by name, as a connected signal would.
void invoke(MainWindow *window, const char *slot);

} // namespace TestHelpers

#endif // TESTHELPERS_H
