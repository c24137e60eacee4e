// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The program's one window: its widgets, their wiring and its commands.
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

// Declares the window, whose constructor makes the widgets and whose slots then use them to read
// the user's choices and show results.
QT_BEGIN_NAMESPACE
class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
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
    // The constructor assigns these pointers, which have no initial value before that. Qt's
    // parent-child tree owns the objects, so the class needs no destructor to delete them.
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
};

#endif // MAINWINDOW_H
