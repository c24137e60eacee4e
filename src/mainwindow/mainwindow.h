#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class QAbstractItemView;
class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;
QT_END_NAMESPACE

class FileListWidget;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

private slots:
    void onAddSelectedFromBrowser();
    void onAddFromJson();
    void onRemoveSelected();
    void onBrowseOutDir();
    static bool byFolderThenName(const QString &a, const QString &b);
    void onBuild();

private:
    void addKeyboardCommands();
    void tellScreenReadersAboutCursorRows();
    static void tellCursorRowSoon(QAbstractItemView *view);
    static void tellCursorRow(QAbstractItemView *view);
    void tellFolderState(const QModelIndex &index, bool expanded);
    void addBrowserFile(const QModelIndex &index);
    void moveSelectedRows(int step);
    void selectCursorRowIfNoneSelected();
    bool askForJson(QString *text);
    void removeWithKey();
    void moveWithKey(int step);
    int firstSelectedRow() const;
    void announce(const QString &text);
    void announceAdded(int added, int passedOver);
    void announceRemoved(int removed);
    void refuseListedOutput();
    void reportWriteFailure(const QString &description);

    QFileSystemModel *fsModel;
    QTreeView *browserView;
    QPushButton *addSelectedButton;
    QCheckBox *showHiddenCheck;
    FileListWidget *fileList;
    QLineEdit *outDirEdit;
    QLineEdit *outNameEdit;
    QCheckBox *groupByFolderCheck;
    QCheckBox *includeHeaderCheck;
    QProgressBar *progressBar;
    QLabel *statusLabel;
    QTimer *folderRowTimer = nullptr;
};

#endif // MAINWINDOW_H
