// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Cursor rows, folder states and command results, said to screen readers.
#include "screenreadersupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// How long the browser's model must be still after a folder opens or closes
// before its row is named again.
constexpr std::chrono::milliseconds FolderSettleInterval { 150 };

// The accessible row under a view's cursor, or null when there is none.
QAccessibleInterface *cursorRowInterface(QAbstractItemView *view, int *child = nullptr)
{
    QAccessibleInterface *viewInterface = QAccessible::queryAccessibleInterface(view);
    if (!viewInterface || !view->currentIndex().isValid())
        return nullptr;
    QAccessibleInterface *row = viewInterface->focusChild();
    if (row && child)
        *child = viewInterface->indexOfChild(row);
    return row;
}

} // namespace

ScreenReaderSupport::ScreenReaderSupport(QTreeView *browser, QListWidget *list, QWidget *window)
    : QObject(window)
    , m_browser(browser)
    , m_list(list)
    , m_window(window)
    , m_folderSettled(new QTimer(this))
{
#ifndef Q_OS_WIN
    // Orca names the view entered, not its row: the row is named after it.
    // Windows' automation bridge names the row for the view itself, so
    // there it would be named twice. Each view listens for itself: focus
    // also moves while the window is being taken down, when this object
    // may no longer be there to ask.
    for (QAbstractItemView *view :
         { static_cast<QAbstractItemView *>(browser), static_cast<QAbstractItemView *>(list) }) {
        connect(qApp, &QApplication::focusChanged, view, [view](QWidget *, QWidget *now) {
            if (now == view)
                tellCursorRowSoon(view);
        });
    }
#endif
    connect(browser, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { tellFolderState(index, true); });
    connect(browser, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { tellFolderState(index, false); });

    // The row is named once the model has settled: a folder's contents come
    // in after it opens, and the model sorts them later still, and each time
    // the tree renews its accessible rows, losing the screen reader its row.
    m_folderSettled->setSingleShot(true);
    m_folderSettled->setInterval(FolderSettleInterval);
    connect(m_folderSettled, &QTimer::timeout, this, &ScreenReaderSupport::tellFolderRowAgain);
    QTimer *timer = m_folderSettled;
    const auto settling = [timer] {
        if (timer->isActive())
            timer->start();
    };
    connect(browser->model(), &QAbstractItemModel::rowsInserted, timer, settling);
    connect(browser->model(), &QAbstractItemModel::layoutChanged, timer, settling);

    list->viewport()->installEventFilter(this);
    browser->installEventFilter(this);
    list->installEventFilter(this);
}

void ScreenReaderSupport::announce(QWidget *from, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(from, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    Q_UNUSED(from);
    Q_UNUSED(text);
#endif
}

void ScreenReaderSupport::announceAdded(QWidget *from, int added, int passedOver, int listed)
{
    QString text =
            QCoreApplication::translate("MainWindow", "Files added: %1. Files in the list: %2.")
                    .arg(added)
                    .arg(listed);
    if (passedOver > 0)
        text += u' '
                + QCoreApplication::translate("MainWindow", "Paths passed over: %1.")
                          .arg(passedOver);
    announce(from, text);
}

void ScreenReaderSupport::announceRemoved(QWidget *from, int removed, int left)
{
    announce(from,
             QCoreApplication::translate("MainWindow", "Files removed: %1. Files left: %2.")
                     .arg(removed)
                     .arg(left));
}

void ScreenReaderSupport::announcePlace(QWidget *from, int row, int listed)
{
    //: A row's place in the file list after a move, as in "2 of 5".
    announce(from, QCoreApplication::translate("MainWindow", "%1 of %2").arg(row + 1).arg(listed));
}

void ScreenReaderSupport::cursorToRowTakingPlace(QListWidget *list)
{
    // The list puts its cursor on that row itself once the rows are gone;
    // it goes there first only so that a screen reader hears of no other
    // row, and reading a long selection's ranges costs milliseconds.
    if (!QAccessible::isActive())
        return;
    QItemSelectionModel *selection = list->selectionModel();
    if (!selection->hasSelection()) {
        const QModelIndex current = list->currentIndex();
        if (!current.isValid())
            return;
        selection->select(current, QItemSelectionModel::Select);
    }
    // From the ranges, not from every selected row: a long list may have
    // most of its rows selected.
    const QItemSelection chosen = selection->selection();
    QList<std::pair<int, int>> ranges;
    ranges.reserve(chosen.size());
    for (const QItemSelectionRange &range : chosen)
        ranges.append({ range.top(), range.bottom() });
    // Ranges mostly come in the order of their rows (a Shift or Ctrl
    // selection down the list): they are sorted only where they do not.
    if (!std::is_sorted(ranges.cbegin(), ranges.cend()))
        std::sort(ranges.begin(), ranges.end());
    const int first = ranges.constFirst().first;
    int end = first;
    for (const auto &[top, bottom] : std::as_const(ranges)) {
        if (top > end + 1)
            break;
        end = std::max(end, bottom);
    }
    // The first row left after the first removed one, or else the last
    // row left, which is the one just before it.
    const int taking = end + 1 < list->count() ? end + 1 : first - 1;
    if (taking >= 0)
        selection->setCurrentIndex(list->model()->index(taking, 0), QItemSelectionModel::NoUpdate);
}

// A drop of files is handed on to the list here and counted when the list
// is done with it, so that it is said like every other way of adding.
bool ScreenReaderSupport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_browser || watched == m_list)) {
        placeFirstCursor(static_cast<QAbstractItemView *>(watched),
                         static_cast<QFocusEvent *>(event)->reason());
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::Drop || m_inDrop || watched != m_list->viewport())
        return QObject::eventFilter(watched, event);
    const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
    if (!data || !data->hasUrls())
        return QObject::eventFilter(watched, event);
    const auto offered = int(data->urls().size());
    const int before = m_list->count();
    m_inDrop = true;
    QCoreApplication::sendEvent(watched, event);
    m_inDrop = false;
    const int added = m_list->count() - before;
    announceAdded(m_window, added, offered - added, m_list->count());
    return true;
}

// Entered by key with no cursor row yet, a view puts its cursor on its
// first row and names that row, before the view itself is named; the row
// is then named again after it (tellCursorRowSoon()), as Orca needs. The
// cursor is put there first, quietly, so that the row is named once.
void ScreenReaderSupport::placeFirstCursor(QAbstractItemView *view, Qt::FocusReason reason)
{
    QItemSelectionModel *selection = view->selectionModel();
    if (!QAccessible::isActive() || reason == Qt::MouseFocusReason || !selection
        || view->currentIndex().isValid())
        return;
    const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
    if (!first.isValid())
        return;
    const QSignalBlocker quiet(selection);
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// Once the view has handled what is under way (its own focus handling may
// first place the cursor; opening a folder lays the tree out again), and
// only while the view has the focus.
void ScreenReaderSupport::tellCursorRowSoon(QAbstractItemView *view)
{
    if (!QAccessible::isActive())
        return;
    QTimer::singleShot(0, view, [view] {
        if (!view->hasFocus())
            return;
        // Until a view has laid out its rows it cannot say which accessible
        // row is the cursor's; scrollTo() lays them out now.
        view->scrollTo(view->currentIndex());
        tellCursorRow(view);
    });
}

void ScreenReaderSupport::tellCursorRow(QAbstractItemView *view)
{
    int child = -1;
    if (!cursorRowInterface(view, &child) || child < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void ScreenReaderSupport::tellFolderState(const QModelIndex &index, bool expanded)
{
    if (!QAccessible::isActive() || index.row() != m_browser->currentIndex().row()
        || index.parent() != m_browser->currentIndex().parent())
        return;
    QAccessibleInterface *row = cursorRowInterface(m_browser);
    if (!row)
        return;
    QAccessible::State changed;
    changed.expanded = expanded;
    changed.collapsed = !expanded;
    QAccessibleStateChangeEvent event(row, changed);
    QAccessible::updateAccessibility(&event);
    m_folderSettled->start();
}

void ScreenReaderSupport::tellFolderRowAgain()
{
    if (!m_browser->hasFocus())
        return;
    // Orca says nothing of a row it is already on, and Qt passes no change
    // of a row's expanded state on to AT-SPI: the tree's accessible rows
    // are renewed, so that the row named is a new one, read whole.
    QAccessibleTableModelChangeEvent renewed(m_browser,
                                             QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&renewed);
    tellCursorRowSoon(m_browser);
}
