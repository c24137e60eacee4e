// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Fitting the window to its screen, with scrolling only where it cannot fit.
#include "windowfitter.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

using namespace Qt::StringLiterals;

WindowFitter::WindowFitter(QWidget *window)
    : QObject(window)
    , window(window)
{
    setObjectName(u"windowFitter"_s);
    // The native window must exist for its screen and frame to be known.
    window->winId();
    window->installEventFilter(this);
    if (QWindow *handle = window->windowHandle()) {
        handle->installEventFilter(this);
        connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
            followScreen(screen);
            fit();
        });
    }
    followScreen(window->screen());
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { scrollIntoView(now); });
}

void WindowFitter::fit()
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize room = this->room();
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window)) {
        const QSize needed = contentsMinimum();
        const bool cramped = needed.width() > room.width() || needed.height() > room.height();
        if (cramped && !scroller)
            wrapContents(mainWindow);
        else if (!cramped && scroller)
            unwrapContents(mainWindow);
    }
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    keepOnScreen(available);
}

QScrollArea *WindowFitter::scrollArea() const
{
    return scroller;
}

bool WindowFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Show) {
        placedSinceShown = false;
    } else if (watched == window->windowHandle() && event->type() == QEvent::Expose
               && !placedSinceShown && window->windowHandle()->isExposed()) {
        // Most window managers tell the size of their frame only once the
        // window is on screen: the window is fitted again with it, once.
        placedSinceShown = true;
        QMetaObject::invokeMethod(this, &WindowFitter::fit, Qt::QueuedConnection);
    } else if (scroller && watched == scroller->viewport() && event->type() == QEvent::Resize) {
        // The focused control stays in view as the window changes size; the
        // scroll bars know the new size only once the view has handled it.
        QMetaObject::invokeMethod(
                this, [this] { scrollIntoView(QApplication::focusWidget()); },
                Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void WindowFitter::followScreen(QScreen *screen)
{
    disconnect(screenConnection);
    if (screen)
        screenConnection =
                connect(screen, &QScreen::availableGeometryChanged, this, &WindowFitter::fit);
}

void WindowFitter::keepOnScreen(const QRect &available)
{
    // Left where it is unless part of it, frame and all, is off the area.
    if (available.contains(window->frameGeometry()))
        return;
    window->move(available.topLeft());
}

QSize WindowFitter::room() const
{
    const QScreen *screen = window->screen();
    if (!screen)
        return window->size();
    // Where the platform knows the frame it says so once the native window
    // exists or once it is on screen; until then room is left for at least
    // a title bar, so that the bottom row stays on screen.
    const QWindow *handle = window->windowHandle();
    QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (frame.isNull())
        frame.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // Scaled, a frame of one screen pixel can round down to none.
    if (window->devicePixelRatio() != 1.0)
        frame += QMargins(1, 1, 1, 1);
    return screen->availableGeometry().size().shrunkBy(frame);
}

// The smallest size the window's own layout allows its contents, whether
// or not they are in the scroll area at the moment.
QSize WindowFitter::contentsMinimum() const
{
    const auto *mainWindow = qobject_cast<const QMainWindow *>(window);
    const QWidget *contents = scroller ? scroller->widget()
            : mainWindow               ? mainWindow->centralWidget()
                                       : nullptr;
    if (!contents)
        return window->minimumSizeHint().expandedTo(window->minimumSize());
    return contents->minimumSizeHint().expandedTo(contents->minimumSize());
}

void WindowFitter::scrollIntoView(QWidget *focused)
{
    if (!scroller || !focused || !scroller->widget()->isAncestorOf(focused))
        return;
    // The whole control with a little room around it; the middle of it
    // where it is larger than the view.
    const QRect control(focused->mapTo(scroller->widget(), QPoint(0, 0)), focused->size());
    const QSize view = scroller->viewport()->size();
    const int spacing = scroller->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    scroller->ensureVisible(control.center().x(), control.center().y(),
                            qMin(control.width() / 2 + spacing, view.width() / 2),
                            qMin(control.height() / 2 + spacing, view.height() / 2));
    // Of a control larger than the view, where it has one, its text cursor
    // or current item is what must be seen.
    const bool larger = control.width() > view.width() || control.height() > view.height();
    if (larger && !focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().isNull())
        scroller->ensureWidgetVisible(focused, spacing, spacing);
}

void WindowFitter::wrapContents(QMainWindow *mainWindow)
{
    QWidget *focused = mainWindow->focusWidget();
    QWidget *contents = mainWindow->takeCentralWidget();
    if (!contents)
        return;
    auto *area = new QScrollArea(mainWindow);
    area->setObjectName(u"fitScrollArea"_s);
    // Only the scroll bars show; the Tab order stays the contents' own.
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(contents);
    area->viewport()->installEventFilter(this);
    mainWindow->setCentralWidget(area);
    scroller = area;
    // The window's minimum follows its new contents before it is resized.
    mainWindow->layout()->activate();
    if (focused)
        focused->setFocus();
}

void WindowFitter::unwrapContents(QMainWindow *mainWindow)
{
    QWidget *focused = mainWindow->focusWidget();
    QWidget *contents = scroller->takeWidget();
    scroller = nullptr;
    if (!contents)
        return;
    // The scroll area painted the contents' background; the window does.
    contents->setAutoFillBackground(false);
    // Replacing the central widget deletes the now empty scroll area.
    mainWindow->setCentralWidget(contents);
    contents->show();
    mainWindow->layout()->activate();
    if (focused)
        focused->setFocus();
}
