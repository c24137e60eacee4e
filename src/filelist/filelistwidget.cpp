// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The file list: its construction, drops onto it and the edits of its rows.
#include "filelistwidget.h"

#include "addfilestolist.h"
#include "filelistitem.h"
#include "filenames.h"
#include "widestrowdelegate.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace {

// Row pointers the list may shift to take rows out one by one (a few
// milliseconds) before a sort of the whole list is the cheaper way.
constexpr qint64 FewRowMoves = qint64(1) << 24;

// Moved rows, and runs of them, that the model moves in less time than a
// sort of a long list takes.
constexpr qsizetype FewMovedRows = 4096;
constexpr qsizetype FewRuns = 16;

// The selected rows that move, in the order they are moved one place each:
// every selected row moves by step unless it is at the edge or held back
// by a selected row in front of it that stays, so a block keeps its shape.
QList<int> oneByOneMoves(const QList<bool> &selected, int step)
{
    const auto total = int(selected.size());
    QList<int> moves;
    int barrier = step < 0 ? -1 : total;
    const int first = step < 0 ? 0 : total - 1;
    for (int row = first; row >= 0 && row < total; row -= step) {
        if (!selected.at(row))
            continue;
        if (row + step == barrier) {
            barrier = row;
            continue;
        }
        moves.append(row);
        barrier = row + step;
    }
    return moves;
}

// The rows' order after the move: the old row of each new place, or an
// empty list when no row moves.
QList<int> movedOrder(const QList<bool> &selected, int step)
{
    const QList<int> moves = oneByOneMoves(selected, step);
    if (moves.isEmpty())
        return {};
    QList<int> order(selected.size());
    std::iota(order.begin(), order.end(), 0);
    // Each move trades places with the row next to it, which rows moved
    // before it have left where it was.
    for (const int row : moves)
        std::swap(order[row], order[row + step]);
    return order;
}

// Puts the rows in the given order with one sort, which keeps each row's
// selection and the cursor with it; false, with nothing changed, when a
// row cannot be ranked.
bool placeRows(QListWidget *list, const QList<int> &order)
{
    QList<FileListItem *> entries;
    entries.reserve(order.size());
    for (const int row : order) {
        auto *entry = FileListItem::exactly(list->item(row));
        if (!entry)
            return false;
        entries.append(entry);
    }
    for (qsizetype place = 0; place < entries.size(); ++place)
        entries.at(place)->setRank(int(place));
    list->sortItems(Qt::AscendingOrder);
    return true;
}

// Rows moved one place by the model itself, run by run: each run of rows
// that move together trades places with the row beside it, which costs
// the run and keeps the selection and the cursor with their rows. False,
// with nothing changed, when the runs are too many for that to be cheaper
// than one sort of the list.
bool moveRuns(QAbstractItemModel *model, const QList<int> &moves, int step)
{
    if (moves.size() > FewMovedRows)
        return false;
    QList<std::pair<int, int>> runs; // first and last row, top to bottom
    for (const int row : moves) {
        if (!runs.isEmpty() && runs.last().second + 1 == row)
            runs.last().second = row;
        else if (!runs.isEmpty() && runs.last().first - 1 == row)
            runs.last().first = row;
        else
            runs.append({ row, row });
        if (runs.size() > FewRuns)
            return false;
    }
    for (const auto &[first, last] : std::as_const(runs)) {
        if (step < 0)
            model->moveRows({}, first - 1, 1, {}, last + 1);
        else
            model->moveRows({}, last + 1, 1, {}, first);
    }
    return true;
}

// Rows of another kind have no rank to sort by: they move one by one, and
// take their selection along by hand.
void moveOneByOne(QListWidget *list, const QList<bool> &selected, int step,
                  QListWidgetItem *current)
{
    const QList<QListWidgetItem *> chosen = list->selectedItems();
    const QList<int> moves = oneByOneMoves(selected, step);
    for (const int row : moves)
        list->insertItem(row + step, list->takeItem(row));
    for (QListWidgetItem *item : chosen)
        item->setSelected(true);
    if (current)
        list->setCurrentItem(current, QItemSelectionModel::NoUpdate);
}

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
    // Where only a few rows stay, they are taken out, the list is cleared
    // and they are put back: the rows that go are not even ranked.
    if (qint64(total - going) * total <= FewRowMoves) {
        QList<QListWidgetItem *> kept;
        auto goingRow = rows.crbegin();
        for (int row = total - 1; row >= 0; --row) {
            if (goingRow != rows.crend() && *goingRow == row)
                ++goingRow;
            else
                kept.prepend(takeItem(row));
        }
        clear();
        for (QListWidgetItem *item : std::as_const(kept))
            addItem(item);
        return;
    }
    qsizetype next = 0;
    int kept = going;
    for (int row = 0; row < total; ++row) {
        auto *entry = FileListItem::exactly(item(row));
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
    const int total = count();
    QList<bool> selected(total, false);
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected[row] = true;
    }
    const QList<int> moves = oneByOneMoves(selected, step);
    if (moves.isEmpty())
        return;

    QListWidgetItem *current = currentItem();
    const int currentBefore = currentRow();
    if (!moveRuns(model(), moves, step) && !placeRows(this, movedOrder(selected, step))) {
        moveOneByOne(this, selected, step, current);
        return;
    }
    // The selection and the cursor went along with their rows. A cursor row
    // that moved is set again, so that the view follows it and a screen
    // reader is told where it went.
    if (current && current->isSelected() && currentRow() != currentBefore) {
        const QModelIndex index = currentIndex();
        selectionModel()->clearCurrentIndex();
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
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
        paths.append(FileNames::localFile(url));
    addFilesToList(this, paths);
    event->acceptProposedAction();
}
