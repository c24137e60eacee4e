// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Dialogs wide enough for the window manager to show their whole title.
#include "dialogtitleroom.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A title bar holds the window's icon and three buttons, each about as
// wide as the bar is high, and margins around the title.
constexpr int ControlsInBar = 5;
// The bar's height around its line of text.
constexpr int BarPadding = 8;

} // namespace

DialogTitleRoom::DialogTitleRoom(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

int DialogTitleRoom::widthFor(const QWidget *dialog)
{
    QString title = dialog->windowTitle();
    // As Qt hands the title to the window system.
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && !title.endsWith(application))
        title += (title.isEmpty() ? QString() : u" \u2014 "_s) + application;
    QFont font = dialog->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + ControlsInBar * (metrics.height() + BarPadding);
}

bool DialogTitleRoom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || m_showing || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow())
        return QObject::eventFilter(watched, event);
    // The dialog sizes itself as it is shown (a message box fixes its
    // size then): it is widened after that, before it reaches the screen.
    m_showing = true;
    QCoreApplication::sendEvent(dialog, event);
    m_showing = false;
    // Never wider than the screen, where the title is cut whatever is done.
    int needed = widthFor(dialog);
    if (const QScreen *screen = dialog->screen())
        needed = std::min(needed, screen->availableGeometry().width());
    const int extra = needed - dialog->width();
    if (extra <= 0)
        return true;
    if (dialog->minimumWidth() == dialog->maximumWidth()) {
        // A message box fixes its size to its layout's minimum whenever it
        // lays itself out again: its buttons' row asks for the room.
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            buttons->setMinimumWidth(buttons->width() + extra);
        dialog->setFixedWidth(needed);
    } else {
        dialog->setMinimumWidth(needed);
    }
    dialog->resize(needed, dialog->height());
    return true;
}
