#ifndef FILELISTWIDGET_H
#define FILELISTWIDGET_H

#include <QFontMetricsF>
#include <QListWidget>

// The ordered list of files to join. Rows are reordered by dragging inside
// the list; files dragged in from outside (any drag carrying URLs) are
// appended through addPaths().
//
// Every row has the height of one line, so the list lays its rows out as
// one uniform size, which keeps adding, moving and removing rows from
// measuring each of them. That size is as wide as the widest row, which the
// list keeps track of, so the horizontal scroll bar reaches the end of the
// longest path.
class FileListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListWidget(QWidget *parent = nullptr);
    ~FileListWidget() override;

    // Takes the given rows out of the list, in time in proportion to the
    // rows the list holds, however they are spread.
    void removeRows(QList<int> rows);

    // The text of the widest row, as far as the list knows.
    QString widestText() const;

    void addPaths(const QStringList &paths);

signals:
    // After every addPaths(), whether or not a row was added: how many
    // paths became rows and how many were passed over.
    void pathsAdded(int added, int passedOver);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rowsAdded(int first, int last);
    void rowsGoing(int first, int last);
    void considerRow(int row) const;
    qreal estimatedWidth(const QString &text) const;

    QFontMetricsF m_metrics;
    mutable QList<qreal> m_advances;
    mutable QString m_widest;
    mutable const QListWidgetItem *m_widestItem = nullptr;
    mutable qreal m_widestWidth = 0;
    mutable bool m_widestKnown = true;
};

#endif // FILELISTWIDGET_H
