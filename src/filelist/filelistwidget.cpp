// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The file list: its construction, drops onto it and the edits of its rows.
#include "filelistwidget.h"

#include "addfilestolist.h"
#include "filelistitem.h"
#include "widestrowdelegate.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Row pointers the list may shift to take rows out one by one (a few
// milliseconds) before a sort of the whole list is the cheaper way.
constexpr qint64 FewRowMoves = qint64(1) << 24;

} // namespace

FileListWidget::FileListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setMinimumHeight(220);
    setUniformItemSizes(true);
    setItemDelegate(new WidestRowDelegate(this));
}

void FileListWidget::removeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    const auto takeOneByOne = [&] {
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            delete takeItem(*it);
    };
    // The list takes rows out one by one, each time closing the gap behind
    // it, except at the front. A few rows are taken out so; otherwise the
    // rows that go are sorted to the front, the others keep their order
    // behind them, and the front is cut off.
    const int total = count();
    const auto going = int(rows.size());
    if (going == total) {
        clear();
        return;
    }
    if (qint64(going) * total <= FewRowMoves) {
        takeOneByOne();
        return;
    }
    qsizetype next = 0;
    int kept = going;
    for (int row = 0; row < total; ++row) {
        auto *entry = dynamic_cast<FileListItem *>(item(row));
        if (!entry) {
            // Rows of another kind have no rank to sort by.
            takeOneByOne();
            return;
        }
        if (next < rows.size() && rows.at(next) == row) {
            entry->setRank(int(next));
            ++next;
        } else {
            entry->setRank(kept++);
        }
    }
    sortItems(Qt::AscendingOrder);
    model()->removeRows(0, going);
}

int FileListWidget::removeSelectedRows()
{
    // The rows come from the selection's ranges: asking each selected item
    // for its row can mean a search of the whole list per item.
    QList<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    if (rows.isEmpty())
        return 0;
    selectionModel()->clearSelection();
    const int before = count();
    removeRows(rows);
    return before - count();
}

int FileListWidget::removeSelectedOrCursorRow()
{
    selectCursorRowIfNoneSelected();
    const int first = firstSelectedRow();
    if (first < 0)
        return 0;
    const int removed = removeSelectedRows();
    if (count() > 0)
        setCurrentRow(std::min(first, count() - 1), QItemSelectionModel::ClearAndSelect);
    return removed;
}

void FileListWidget::moveSelectedRows(int step)
{
    // The selection model knows the rows; asking the list for each item's
    // row can mean a search of the whole list per item.
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return;
    const QList<QListWidgetItem *> selected = selectedItems();
    QList<int> rows;
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    if (step > 0)
        std::reverse(rows.begin(), rows.end());

    QListWidgetItem *current = currentItem();
    int barrier = step < 0 ? -1 : count();
    for (const int row : std::as_const(rows)) {
        const int target = row + step;
        if (target == barrier) {
            barrier = row;
            continue;
        }
        insertItem(target, takeItem(row));
        barrier = target;
    }
    for (QListWidgetItem *item : selected)
        item->setSelected(true);
    if (current)
        setCurrentItem(current, QItemSelectionModel::NoUpdate);
}

int FileListWidget::moveSelectedOrCursorRows(int step)
{
    selectCursorRowIfNoneSelected();
    if (firstSelectedRow() < 0)
        return -1;
    moveSelectedRows(step);
    const QListWidgetItem *current = currentItem();
    return current && current->isSelected() ? currentRow() : firstSelectedRow();
}

int FileListWidget::firstSelectedRow() const
{
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    int first = -1;
    for (const QModelIndex &index : indexes) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

void FileListWidget::selectCursorRowIfNoneSelected()
{
    QListWidgetItem *current = currentItem();
    if (current && !selectionModel()->hasSelection())
        current->setSelected(true);
}

void FileListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QAbstractItemView::dragEnterEvent(event);
}

void FileListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListView::dragMoveEvent(event);
}

void FileListWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        QListWidget::dropEvent(event);
        return;
    }

    // Every URL is handed on, empty local paths included: addFilesToList
    // is the one place that decides what becomes a row.
    const QList<QUrl> urls = event->mimeData()->urls();
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    addFilesToList(this, paths);
    event->acceptProposedAction();
}
