#ifndef FILELISTWIDGET_H
#define FILELISTWIDGET_H

#include <QListWidget>

// The ordered list of files to join. Rows are reordered by dragging inside
// the list; files dragged in from outside (any drag carrying URLs) are
// appended through addFilesToList().
class FileListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListWidget(QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

#endif // FILELISTWIDGET_H
