// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the window tells screen readers beyond what Qt's widgets tell them.
#ifndef SCREENREADERSUPPORT_H
#define SCREENREADERSUPPORT_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QAbstractItemView;
class QListWidget;
class QModelIndex;
class QTimer;
class QTreeView;
class QWidget;
QT_END_NAMESPACE

// Qt's views tell a screen reader of their cursor row only when it moves,
// and of a folder opened or closed by key not at all. Created by the window
// with the browser and the list, this names the cursor row on entering
// either view and says when the folder there opens or closes. It also says
// what a drop onto the list added. None of it happens while no assistive
// technology listens.
//
// The announcements that follow the window's commands are static: they need
// nothing but the widget they come from.
class ScreenReaderSupport : public QObject
{
public:
    ScreenReaderSupport(QTreeView *browser, QListWidget *list, QWidget *window);

    // Spoken, politely, by a screen reader; the window itself stays quiet.
    static void announce(QWidget *from, const QString &text);
    static void announceAdded(QWidget *from, int added, int passedOver, int listed);
    static void announceRemoved(QWidget *from, int removed, int left);
    static void announcePlace(QWidget *from, int row, int listed);

    // Before the selected rows, or the cursor row when none is selected,
    // are taken out of the list: the row that will take the first one's
    // place becomes the cursor row now. The view would otherwise hand the
    // cursor, and the screen reader's focus, to the row before the removed
    // one first, and only then to the right one.
    static void cursorToRowTakingPlace(QListWidget *list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void placeFirstCursor(QAbstractItemView *view, Qt::FocusReason reason);
    static void tellCursorRowSoon(QAbstractItemView *view);
    static void tellCursorRow(QAbstractItemView *view);
    void tellFolderState(const QModelIndex &index, bool expanded);
    void tellFolderRowAgain();

    QTreeView *m_browser;
    QListWidget *m_list;
    QWidget *m_window;
    QTimer *m_folderSettled;
    bool m_inDrop = false;
};

#endif // SCREENREADERSUPPORT_H
