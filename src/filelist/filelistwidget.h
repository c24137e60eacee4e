#ifndef FILELISTWIDGET_H
#define FILELISTWIDGET_H

#include <QListWidget>

// The ordered list of files to join. Rows are reordered by dragging inside
// the list; files dragged in from outside (any drag carrying URLs) are
// appended through addPaths().
class FileListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListWidget(QWidget *parent = nullptr);

    void addPaths(const QStringList &paths);

signals:
    // After every addPaths(), whether or not a row was added: how many
    // paths became rows and how many were passed over.
    void pathsAdded(int added, int passedOver);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

#endif // FILELISTWIDGET_H
