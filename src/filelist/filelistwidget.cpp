#include "filelistwidget.h"

#include "addfilestolist.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

FileListWidget::FileListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setMinimumHeight(220);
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
    addPaths(paths);
    event->acceptProposedAction();
}

void FileListWidget::addPaths(const QStringList &paths)
{
    const int before = count();
    addFilesToList(this, paths);
    const int added = count() - before;
    emit pathsAdded(added, int(paths.size()) - added);
}
