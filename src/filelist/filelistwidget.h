// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The ordered list of files to join, and the operations that edit it.
#ifndef FILELISTWIDGET_H
#define FILELISTWIDGET_H

#include <QListWidget>

// The ordered list of files to join. Rows are reordered by dragging inside
// the list; files dragged in from outside (any drag carrying URLs) are
// appended through addFilesToList().
//
// Every row has the height of one line, so the list lays its rows out as
// one uniform size, which keeps adding, moving and removing rows from
// measuring each of them; its delegate makes that size as wide as the
// widest row.
//
// The editing operations act on the selected rows or, when none is
// selected, on the row under the cursor: tabbing into the list puts the
// cursor on a row without selecting it, and a key command then acts on that
// row rather than doing nothing.
class FileListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListWidget(QWidget *parent = nullptr);

    // Takes the given rows out of the list, in time in proportion to the
    // rows the list holds, however they are spread.
    void removeRows(QList<int> rows);

    // Takes the selected rows out; returns how many went.
    int removeSelectedRows();

    // Takes the selected rows, or the cursor row, out; the row that moves
    // into the first removed row's place becomes current and selected, so
    // that the command can be repeated. Returns how many went.
    int removeSelectedOrCursorRow();

    // Moves the selected rows, or the cursor row, one place up (step -1) or
    // down (step 1); a block of rows keeps its shape. Returns the row
    // the cursor is on afterwards, or -1 when there was nothing to move.
    int moveSelectedOrCursorRows(int step);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Moves every selected row one place up (step -1) or down (step 1). A
    // selected row at the edge, or held back by selected rows in front of
    // it, stays where it is, so the block keeps its shape.
    void moveSelectedRows(int step);
    // The topmost selected row, or -1 when none is selected.
    int firstSelectedRow() const;
    void selectCursorRowIfNoneSelected();
};

#endif // FILELISTWIDGET_H
