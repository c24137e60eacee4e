// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The window: it builds and wires its widgets, and its commands hand the
// work to the list, the JSON reader and the build, then report the result.
#include "mainwindow.h"

#include "addfilestolist.h"
#include "browsermodel.h"
#include "busycursor.h"
#include "dialogtitleroom.h"
#include "filelistwidget.h"
#include "folderdialog.h"
#include "heldkeyrepeats.h"
#include "jsonpastedialog.h"
#include "jsonpaths.h"
#include "markednamedelegate.h"
#include "outputbuild.h"
#include "pendingclose.h"
#include "screenreadersupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSizePolicy>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a split window, with a file browser on the left and the file list and output settings on
// the right, and ties buttons and keys to commands. Paths from the browser's commands and the JSON
// dialog go through addToList(), which works out from the list's row count what to announce.
// onBuild() reads the paths back from the rows, hands them with the output settings to an
// OutputBuild and turns its outcome into a message box. The handlers reach the widgets through the
// members, which the constructor has set before events arrive.
constexpr QDir::Filters BrowserFilter = QDir::AllEntries | QDir::NoDotAndDotDot;

// Every way of adding ends here, so that each says what it did.
void addToList(QWidget *window, FileListWidget *list, const QStringList &paths)
{
    // The number added is measured on the list itself, since not every path need become a row:
    // five paths that take it from 10 rows to 13 are announced as 3 added, 2 not added and 13 in
    // all.
    const int before = list->count();
    addFilesToList(list, paths);
    const int added = list->count() - before;
    ScreenReaderSupport::announceAdded(window, added, int(paths.size()) - added, list->count());
}

// Shared by double-click and Enter. Folders add nothing here, nor does an invalid index, which is
// what currentIndex() gives when the view has no current row.
void addBrowserFile(QWidget *window, const QFileSystemModel *model, FileListWidget *list,
                    const QModelIndex &index)
{
    if (index.isValid() && !model->isDir(index))
        addToList(window, list, { model->filePath(index) });
}

// Only the stretching widget gets a factor of 1 and so the spare width; without one, an empty
// stretch at the end takes it and keeps the widgets together at the start. The row has no parent
// yet: the caller's addLayout() takes ownership of it and puts its widgets into the window's tree.
QHBoxLayout *rowOf(std::initializer_list<QWidget *> widgets, QWidget *stretching = nullptr)
{
    auto *row = new QHBoxLayout;
    for (QWidget *widget : widgets)
        row->addWidget(widget, widget == stretching ? 1 : 0);
    if (!stretching)
        row->addStretch(1);
    return row;
}

// Hands back the same pointer with its own type, so that a widget can be made, named and assigned
// in one expression.
template<typename Widget>
Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// The label names the field for screen readers and gives it a mnemonic.
QLabel *labelFor(const QString &text, QWidget *field, const QString &name)
{
    auto *label = named(new QLabel(text), name);
    label->setBuddy(field);
    return label;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Tessaro"));
    resize(1040, 640);

    // Every control is named, so that each has an automation id of its
    // own that says what it is.
    auto *central = named(new QWidget(this), u"central"_s);
    setCentralWidget(central);
    auto *rootLayout = new QVBoxLayout(central);

    const QString hint = tr("Browse on the left, add to the list on the right. "
                            "Double-click a file or press “Add Selected →”");
    rootLayout->addWidget(named(new QLabel(hint), u"hintLabel"_s), 0);

    auto *splitter = named(new QSplitter(Qt::Horizontal, this), u"splitter"_s);
    rootLayout->addWidget(splitter, 1);

    // Left pane: the file browser, rooted at the home folder.
    auto *leftPane = named(new QWidget(this), u"browserPane"_s);
    auto *leftLayout = new QVBoxLayout(leftPane);

    auto *browserRow = new QHBoxLayout;
    addSelectedButton = named(new QPushButton(tr("Add Selected →")), u"addSelectedButton"_s);
    browserRow->addWidget(addSelectedButton);
    browserRow->addStretch(1);
    showHiddenCheck = named(new QCheckBox(tr("Show hidden")), u"showHiddenCheck"_s);
    browserRow->addWidget(showHiddenCheck);
    leftLayout->addLayout(browserRow, 0);

    fsModel = named(new BrowserModel(this), u"fsModel"_s);
    fsModel->setFilter(BrowserFilter);
    fsModel->setRootPath(QDir::homePath());

    browserView = named(new QTreeView(this), u"browserView"_s);
    browserView->setModel(fsModel);
    // No two names look alike there either. The other columns are the
    // locale's sizes, types and dates, whose spaces (a narrow no-break
    // space before "PM") are no one's name.
    browserView->setItemDelegateForColumn(0, new MarkedNameDelegate(browserView));
    browserView->setRootIndex(fsModel->index(QDir::homePath()));
    browserView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    browserView->setSortingEnabled(true);
    browserView->sortByColumn(0, Qt::AscendingOrder);
    browserView->setAlternatingRowColors(true);
    browserView->setAllColumnsShowFocus(true);
    browserView->header()->setStretchLastSection(true);
    browserView->setColumnWidth(0, 320);
    browserView->setColumnWidth(1, 100);
    browserView->setColumnWidth(2, 120);
    browserView->setColumnWidth(3, 160);
    browserView->setAccessibleName(tr("File browser"));
    // A screen reader never reaches the line above the panes: the browser,
    // where the work starts, says it.
    browserView->setAccessibleDescription(hint);
    // Files dragged from here reach the list as URLs, like a drop from a
    // file manager.
    browserView->setDragEnabled(true);
    leftLayout->addWidget(browserView, 0);

    splitter->addWidget(leftPane);

    connect(browserView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { addBrowserFile(this, fsModel, fileList, index); });
    connect(showHiddenCheck, &QAbstractButton::toggled, this, [this](bool checked) {
        fsModel->setFilter(checked ? BrowserFilter | QDir::Hidden : BrowserFilter);
    });
    connect(addSelectedButton, &QAbstractButton::clicked, this,
            &MainWindow::onAddSelectedFromBrowser);

    // Right pane: the list, its commands, the output target and the build.
    auto *rightPane = named(new QWidget(this), u"listPane"_s);
    auto *rightLayout = new QVBoxLayout(rightPane);

    fileList = named(new FileListWidget, u"fileList"_s);
    fileList->setAccessibleName(tr("Files to join"));
    rightLayout->addWidget(fileList, 0);

    auto *addFromJsonButton = named(new QPushButton(tr("Add from JSON…")), u"addFromJsonButton"_s);
    connect(addFromJsonButton, &QAbstractButton::clicked, this, &MainWindow::onAddFromJson);
    auto *removeSelectedButton =
            named(new QPushButton(tr("Remove Selected")), u"removeSelectedButton"_s);
    connect(removeSelectedButton, &QAbstractButton::clicked, this, &MainWindow::onRemoveSelected);
    auto *clearButton = named(new QPushButton(tr("Clear")), u"clearButton"_s);
    connect(clearButton, &QAbstractButton::clicked, fileList, [this] {
        const int removed = fileList->count();
        fileList->clear();
        ScreenReaderSupport::announceRemoved(this, removed, 0);
    });
    rightLayout->addLayout(rowOf({ addFromJsonButton, removeSelectedButton, clearButton }), 0);

    outDirEdit = named(new QLineEdit(QDir::homePath()), u"outDirEdit"_s);
    auto *browseButton = named(new QPushButton(tr("Browse…")), u"browseButton"_s);
    connect(browseButton, &QAbstractButton::clicked, this, &MainWindow::onBrowseOutDir);
    rightLayout->addLayout(rowOf({ labelFor(tr("Output folder:"), outDirEdit, u"outDirLabel"_s),
                                   outDirEdit, browseButton },
                                 outDirEdit),
                           0);

    outNameEdit = named(new QLineEdit(u"output.txt"_s), u"outNameEdit"_s);
    rightLayout->addLayout(
            rowOf({ labelFor(tr("Output filename:"), outNameEdit, u"outNameLabel"_s), outNameEdit },
                  outNameEdit),
            0);

    groupByFolderCheck = named(new QCheckBox(tr("Group by folder (sort by directory)")),
                               u"groupByFolderCheck"_s);
    groupByFolderCheck->setChecked(true);
    rightLayout->addLayout(rowOf({ groupByFolderCheck }), 0);

    includeHeaderCheck =
            named(new QCheckBox(tr("Include file path header")), u"includeHeaderCheck"_s);
    includeHeaderCheck->setToolTip(
            tr("When enabled, each file’s absolute path is written above its contents."));
    rightLayout->addLayout(rowOf({ includeHeaderCheck }), 0);

    progressBar = named(new QProgressBar, u"progressBar"_s);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setAccessibleName(tr("Build progress"));
    auto *buildButton = named(new QPushButton(tr("Build Output")), u"buildButton"_s);
    connect(buildButton, &QAbstractButton::clicked, this, &MainWindow::onBuild);
    rightLayout->addLayout(rowOf({ progressBar, buildButton }, progressBar), 0);

    statusLabel = named(new QLabel(QString()), u"statusLabel"_s);
    // A long output path must not widen the window: the line is cut at the
    // pane's edge and its tool tip carries the whole text.
    statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rightLayout->addWidget(statusLabel, 0);

    splitter->addWidget(rightPane);
    // The splitter moves each pane it takes to the front of its children,
    // the order screen readers read in: the browser pane goes first again,
    // as it is seen and tabbed through.
    leftPane->stackUnder(rightPane);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    // Keys for what the mouse does by double-click and buttons.
    const auto onKeys = [this](QWidget *widget, const QKeySequence &keys, auto &&handler) {
        auto *shortcut = new QShortcut(keys, widget);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
        onKeys(browserView, QKeySequence(key),
               [this] { addBrowserFile(this, fsModel, fileList, browserView->currentIndex()); });
    onKeys(fileList, QKeySequence(QKeySequence::Delete), [this] {
        ScreenReaderSupport::cursorToRowTakingPlace(fileList);
        const int removed = fileList->removeSelectedOrCursorRow();
        if (removed > 0)
            ScreenReaderSupport::announceRemoved(this, removed, fileList->count());
    });
    QList<QKeySequence> moveKeys;
    for (const int step : { -1, 1 }) {
        moveKeys.append(QKeySequence(Qt::CTRL | (step < 0 ? Qt::Key_Up : Qt::Key_Down)));
        onKeys(fileList, moveKeys.last(), [this, step] {
            const int row = fileList->moveSelectedOrCursorRows(step);
            if (row >= 0)
                ScreenReaderSupport::announcePlace(this, row, fileList->count());
        });
    }
    // A held key moves the row only while it is held.
    new HeldKeyRepeats(fileList, moveKeys);
    // Enter presses a focused button, as on Windows; without it only Space
    // does outside a dialog.
    const auto buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setAutoDefault(true);

    new ScreenReaderSupport(browserView, fileList, this);
    new DialogTitleRoom(this);
}

// selectedRows(0) gives one index for each selected row, so a file is named once although its row
// has several columns. With nothing selected, an empty list still goes to addToList().
void MainWindow::onAddSelectedFromBrowser()
{
    // Folders go in too, to be passed over and counted as such.
    const QModelIndexList rows = browserView->selectionModel()->selectedRows(0);
    QStringList paths;
    paths.reserve(rows.size());
    for (const QModelIndex &index : rows)
        paths.append(fsModel->filePath(index));
    addToList(this, fileList, paths);
}

void MainWindow::onAddFromJson()
{
    // After the box that says what is wrong, the dialog opens again with
    // the text as it was, so that a list typed by hand can be mended.
    QString text;
    qsizetype cursorAt = 0;
    // Each turn opens the dialog with the text and cursor left by the turn before. The loop ends
    // on cancel, on blank text or once the parsed paths have been added.
    for (;;) {
        if (!JsonPasteDialog::ask(this, &text, cursorAt) || text.trimmed().isEmpty())
            return;
        const JsonPaths json = JsonPaths::parse(text);
        switch (json.problem()) {
        case JsonPaths::Problem::NotJson:
            QMessageBox::critical(this, tr("Invalid JSON"), json.errorString(), QMessageBox::Ok);
            // The parser's stopping place becomes the cursor position, so the dialog reopens at
            // the error.
            cursorAt = json.errorPosition();
            // Inside the switch, continue goes on to the next turn of the loop, while the break
            // under None leaves only the switch and reaches addToList().
            continue;
        case JsonPaths::Problem::WrongShape:
            QMessageBox::critical(this, tr("Invalid JSON"),
                                  tr("Must be an array of paths or {\"files\": [...]}."),
                                  QMessageBox::Ok);
            // This problem carries no position, so the cursor goes back to the start instead of
            // staying at an earlier syntax error.
            cursorAt = 0;
            continue;
        case JsonPaths::Problem::None:
            break;
        }
        addToList(this, fileList, json.paths());
        return;
    }
}

void MainWindow::onRemoveSelected()
{
    const int removed = fileList->removeSelectedRows();
    ScreenReaderSupport::announceRemoved(this, removed, fileList->count());
}

void MainWindow::onBrowseOutDir()
{
    const QString folder =
            FolderDialog::choose(this, tr("Choose output folder"), outDirEdit->text());
    // An empty answer keeps the folder already in the field.
    if (!folder.isEmpty())
        outDirEdit->setText(folder);
}

bool MainWindow::byFolderThenName(const QString &a, const QString &b)
{
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    const int folder =
            QString::compare(infoA.absolutePath(), infoB.absolutePath(), Qt::CaseInsensitive);
    if (folder != 0)
        return folder < 0;
    return QString::compare(infoA.fileName(), infoB.fileName(), Qt::CaseInsensitive) < 0;
}

void MainWindow::onBuild()
{
    QStringList paths;
    paths.reserve(fileList->count());
    for (int row = 0; row < fileList->count(); ++row)
        paths.append(fileList->item(row)->data(Qt::UserRole).toString());

    OutputBuild build(paths,
                      { outDirEdit->text(), outNameEdit->text(), groupByFolderCheck->isChecked(),
                        includeHeaderCheck->isChecked() });
    // A build that fails leaves the bar as it found it.
    const int oldMinimum = progressBar->minimum();
    const int oldMaximum = progressBar->maximum();
    const int oldValue = progressBar->value();
    BusyCursor busy;
    const OutputBuild::Outcome outcome = build.run([this](int done, int total) {
        if (done == 0)
            progressBar->setRange(0, total);
        progressBar->setValue(done);
    });
    busy.restore();
    // Asked for while the window was busy, a close comes once the result
    // has been shown.
    const PendingClose closeAfterwards(this);
    if (outcome != OutputBuild::Outcome::Written) {
        progressBar->setRange(oldMinimum, oldMaximum);
        progressBar->setValue(oldValue);
    }

    switch (outcome) {
    case OutputBuild::Outcome::NoFiles:
        QMessageBox::warning(this, tr("No files"), tr("Add some files first."), QMessageBox::Ok);
        return;
    case OutputBuild::Outcome::FolderNotCreated:
        QMessageBox::critical(this, tr("Cannot create folder"), build.errorString(),
                              QMessageBox::Ok);
        return;
    case OutputBuild::Outcome::NameHasSeparator:
        QMessageBox::warning(this, tr("Invalid name"),
                             tr("Filename must not contain path separators."), QMessageBox::Ok);
        return;
    case OutputBuild::Outcome::NameEndsWithDot:
        QMessageBox::warning(
                this, tr("Invalid name"),
                tr("Filename must not end with a dot: Windows would leave the dot out."),
                QMessageBox::Ok);
        return;
    case OutputBuild::Outcome::OutputListed:
        QMessageBox::warning(this, tr("Output in list"),
                             tr("The output file is one of the listed files. "
                                "Remove it from the list or choose another name."),
                             QMessageBox::Ok);
        return;
    case OutputBuild::Outcome::WriteFailed:
        QMessageBox::critical(this, tr("Write failed"), build.errorString(), QMessageBox::Ok);
        return;
    case OutputBuild::Outcome::Written:
        break;
    }

    const QString status = tr("Wrote %1 files to %2").arg(build.count()).arg(build.outputPath());
    statusLabel->setText(status);
    statusLabel->setToolTip(status);
    ScreenReaderSupport::announce(this, status);
    QMessageBox::information(this, tr("Done"), tr("Output written to:\n%1").arg(build.outputPath()),
                             QMessageBox::Ok);
}
