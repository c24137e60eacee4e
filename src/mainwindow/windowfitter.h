// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Keeps the window on its screen at any size and scale factor.
#ifndef WINDOWFITTER_H
#define WINDOWFITTER_H

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>

QT_BEGIN_NAMESPACE
class QMainWindow;
class QRect;
class QScreen;
class QScrollArea;
class QWidget;
QT_END_NAMESPACE

// Keeps a top-level window within the available area of its screen, at
// start-up and whenever that area changes or the window moves to another
// screen. Where the area is smaller even than the window's minimum size (a
// small screen, or large text at a high scale factor), a main window's
// contents go into a scroll area that follows the keyboard focus, so that
// every control can still be seen and reached; where they fit again, they
// come back out. While the contents fit, the window is left as it is.
class WindowFitter : public QObject
{
    Q_OBJECT

public:
    explicit WindowFitter(QWidget *window);

    void fit();

    // The scroll area around the contents while they need one.
    QScrollArea *scrollArea() const;

    // The largest size the window may take on its screen, frame excluded.
    QSize room() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followScreen(QScreen *screen);
    void keepOnScreen(const QRect &available);
    QSize contentsMinimum() const;
    void scrollIntoView(QWidget *focused);
    void wrapContents(QMainWindow *mainWindow);
    void unwrapContents(QMainWindow *mainWindow);

    QWidget *window;
    QPointer<QScrollArea> scroller;
    QMetaObject::Connection screenConnection;
    bool placedSinceShown = false;
};

#endif // WINDOWFITTER_H
