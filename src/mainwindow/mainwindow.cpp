#include "mainwindow.h"

#include "addfilestolist.h"
#include "fileidentity.h"
#include "filelistwidget.h"
#include "filenames.h"
#include "outputwriter.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSizePolicy>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr QDir::Filters BrowserFilter = QDir::AllEntries | QDir::NoDotAndDotDot;
constexpr qint64 ProgressInterval = 40; // ms
// How long the browser's model must be still after a folder opens or closes
// before its row is named again.
constexpr std::chrono::milliseconds FolderSettleInterval { 150 };

// Whether the list holds the output path itself, spelt as the list spells
// its paths.
bool outputListedAsIs(const QString &outputPath, const QStringList &paths)
{
    return paths.contains(QDir::cleanPath(QFileInfo(outputPath).absoluteFilePath()),
                          FileNames::caseSensitivity());
}

// The wait cursor for as long as a build works; a message box must never
// show over it, so every report first calls restore().
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { restore(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void restore()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

// Sorts in the order of MainWindow::byFolderThenName, with each path's two
// keys taken once instead of at every comparison. A listed path that starts
// with a single slash is absolute and clean, so its folder and name are
// parts of it; only other spellings need QFileInfo to split them.
void sortByFolderThenName(QStringList &paths)
{
    struct Keyed
    {
        QStringView folder;
        QStringView name;
        qsizetype index;
    };
    QStringList split; // keys QFileInfo had to make, kept for the views
    QList<Keyed> keyed;
    keyed.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (path.startsWith(u'/') && !path.startsWith(u"//")) {
            const qsizetype slash = path.lastIndexOf(u'/');
            keyed.append({ QStringView(path).left(std::max<qsizetype>(slash, 1)),
                           QStringView(path).mid(slash + 1), i });
        } else {
            const QFileInfo info(path);
            split.append(info.absolutePath());
            split.append(info.fileName());
            keyed.append({ split.at(split.size() - 2), split.last(), i });
        }
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int folder = FileNames::compareIgnoringCase(a.folder, b.folder);
        if (folder != 0)
            return folder < 0;
        return FileNames::compareIgnoringCase(a.name, b.name) < 0;
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const Keyed &key : std::as_const(keyed))
        sorted.append(paths.at(key.index));
    paths = std::move(sorted);
}

// The accessible row under a view's cursor, or null when there is none.
QAccessibleInterface *cursorRowInterface(QAbstractItemView *view, int *child = nullptr)
{
    QAccessibleInterface *viewInterface = QAccessible::queryAccessibleInterface(view);
    if (!viewInterface || !view->currentIndex().isValid())
        return nullptr;
    QAccessibleInterface *row = viewInterface->focusChild();
    if (row && child)
        *child = viewInterface->indexOfChild(row);
    return row;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Tessaro"));
    resize(1040, 640);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *rootLayout = new QVBoxLayout(central);

    const QString hint = tr("Browse on the left, add to the list on the right. "
                            "Double-click a file or press “Add Selected →”");
    rootLayout->addWidget(new QLabel(hint), 0);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    rootLayout->addWidget(splitter, 1);

    // Left pane: the file browser, rooted at the home folder.
    auto *leftPane = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(leftPane);

    auto *browserRow = new QHBoxLayout;
    addSelectedButton = new QPushButton(tr("Add Selected →"));
    addSelectedButton->setObjectName(u"addSelectedButton"_s);
    browserRow->addWidget(addSelectedButton);
    browserRow->addStretch(1);
    showHiddenCheck = new QCheckBox(tr("Show hidden"));
    showHiddenCheck->setObjectName(u"showHiddenCheck"_s);
    browserRow->addWidget(showHiddenCheck);
    leftLayout->addLayout(browserRow, 0);

    fsModel = new QFileSystemModel(this);
    fsModel->setObjectName(u"fsModel"_s);
    fsModel->setFilter(BrowserFilter);
    fsModel->setRootPath(QDir::homePath());

    browserView = new QTreeView(this);
    browserView->setObjectName(u"browserView"_s);
    browserView->setModel(fsModel);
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
            [this](const QModelIndex &index) { addBrowserFile(index); });
    connect(showHiddenCheck, &QAbstractButton::toggled, this, [this](bool checked) {
        fsModel->setFilter(checked ? BrowserFilter | QDir::Hidden : BrowserFilter);
    });
    connect(addSelectedButton, &QAbstractButton::clicked, this,
            &MainWindow::onAddSelectedFromBrowser);

    // Right pane: the list, its commands, the output target and the build.
    auto *rightPane = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(rightPane);

    fileList = new FileListWidget;
    fileList->setObjectName(u"fileList"_s);
    fileList->setAccessibleName(tr("Files to join"));
    connect(fileList, &FileListWidget::pathsAdded, this, &MainWindow::announceAdded);
    rightLayout->addWidget(fileList, 0);

    auto *listRow = new QHBoxLayout;
    auto *addFromJsonButton = new QPushButton(tr("Add from JSON…"));
    connect(addFromJsonButton, &QAbstractButton::clicked, this, &MainWindow::onAddFromJson);
    listRow->addWidget(addFromJsonButton);
    auto *removeSelectedButton = new QPushButton(tr("Remove Selected"));
    connect(removeSelectedButton, &QAbstractButton::clicked, this, &MainWindow::onRemoveSelected);
    listRow->addWidget(removeSelectedButton);
    auto *clearButton = new QPushButton(tr("Clear"));
    connect(clearButton, &QAbstractButton::clicked, this, [this] {
        const int removed = fileList->count();
        fileList->clear();
        announceRemoved(removed);
    });
    listRow->addWidget(clearButton);
    listRow->addStretch(1);
    rightLayout->addLayout(listRow, 0);

    auto *folderRow = new QHBoxLayout;
    auto *folderLabel = new QLabel(tr("Output folder:"));
    folderRow->addWidget(folderLabel);
    outDirEdit = new QLineEdit(QDir::homePath());
    outDirEdit->setObjectName(u"outDirEdit"_s);
    folderLabel->setBuddy(outDirEdit);
    folderRow->addWidget(outDirEdit, 1);
    auto *browseButton = new QPushButton(tr("Browse…"));
    connect(browseButton, &QAbstractButton::clicked, this, &MainWindow::onBrowseOutDir);
    folderRow->addWidget(browseButton);
    rightLayout->addLayout(folderRow, 0);

    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(tr("Output filename:"));
    nameRow->addWidget(nameLabel);
    outNameEdit = new QLineEdit(u"output.txt"_s);
    outNameEdit->setObjectName(u"outNameEdit"_s);
    nameLabel->setBuddy(outNameEdit);
    nameRow->addWidget(outNameEdit, 1);
    rightLayout->addLayout(nameRow, 0);

    auto *groupRow = new QHBoxLayout;
    groupByFolderCheck = new QCheckBox(tr("Group by folder (sort by directory)"));
    groupByFolderCheck->setObjectName(u"groupByFolderCheck"_s);
    groupByFolderCheck->setChecked(true);
    groupRow->addWidget(groupByFolderCheck);
    groupRow->addStretch(1);
    rightLayout->addLayout(groupRow, 0);

    auto *headerRow = new QHBoxLayout;
    includeHeaderCheck = new QCheckBox(tr("Include file path header"));
    includeHeaderCheck->setObjectName(u"includeHeaderCheck"_s);
    includeHeaderCheck->setToolTip(
            tr("When enabled, each file’s absolute path is written above its contents."));
    headerRow->addWidget(includeHeaderCheck);
    headerRow->addStretch(1);
    rightLayout->addLayout(headerRow, 0);

    auto *buildRow = new QHBoxLayout;
    progressBar = new QProgressBar;
    progressBar->setObjectName(u"progressBar"_s);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setAccessibleName(tr("Build progress"));
    buildRow->addWidget(progressBar, 1);
    auto *buildButton = new QPushButton(tr("Build Output"));
    connect(buildButton, &QAbstractButton::clicked, this, &MainWindow::onBuild);
    buildRow->addWidget(buildButton);
    rightLayout->addLayout(buildRow, 0);

    statusLabel = new QLabel(QString());
    statusLabel->setObjectName(u"statusLabel"_s);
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

    addKeyboardCommands();
    tellScreenReadersAboutCursorRows();
}

void MainWindow::addKeyboardCommands()
{
    const auto onKeys = [this](QWidget *widget, const QKeySequence &keys, auto &&handler) {
        auto *shortcut = new QShortcut(keys, widget);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
        onKeys(browserView, QKeySequence(key),
               [this] { addBrowserFile(browserView->currentIndex()); });
    onKeys(fileList, QKeySequence(QKeySequence::Delete), [this] { removeWithKey(); });
    onKeys(fileList, QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { moveWithKey(-1); });
    onKeys(fileList, QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { moveWithKey(1); });

    // Enter presses a focused button, as on Windows; without it only Space
    // does outside a dialog.
    const auto buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setAutoDefault(true);
}

// Qt's views tell a screen reader of their cursor row only when it moves,
// and of a folder opened or closed by key not at all: entering a view names
// the row the cursor is on, and opening or closing the folder there says so.
// None of it happens without a screen reader.
void MainWindow::tellScreenReadersAboutCursorRows()
{
    // Each view listens for itself: focus also moves while the window is
    // being taken down, when its members are no longer there to ask.
    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(browserView),
                                     static_cast<QAbstractItemView *>(fileList) }) {
        connect(qApp, &QApplication::focusChanged, view, [view](QWidget *, QWidget *now) {
            if (now == view)
                tellCursorRowSoon(view);
        });
    }
    connect(browserView, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { tellFolderState(index, true); });
    connect(browserView, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { tellFolderState(index, false); });
    // The row is named once the model has settled: a folder's contents come
    // in after it opens, and the model sorts them later still, and each time
    // the tree renews its accessible rows, losing the screen reader its row.
    folderRowTimer = new QTimer(this);
    folderRowTimer->setSingleShot(true);
    folderRowTimer->setInterval(FolderSettleInterval);
    connect(folderRowTimer, &QTimer::timeout, this, [this] {
        if (!browserView->hasFocus())
            return;
        // Orca says nothing of a row it is already on, and Qt passes no change
        // of a row's expanded state on to AT-SPI: the tree's accessible rows
        // are renewed, so that the row named is a new one, read whole.
        QAccessibleTableModelChangeEvent renewed(browserView,
                                                 QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&renewed);
        tellCursorRowSoon(browserView);
    });
    QTimer *timer = folderRowTimer;
    const auto settling = [timer] {
        if (timer->isActive())
            timer->start();
    };
    connect(fsModel, &QAbstractItemModel::rowsInserted, timer, settling);
    connect(fsModel, &QAbstractItemModel::layoutChanged, timer, settling);
}

// Once the view has handled what is under way (its own focus handling may
// first place the cursor; opening a folder lays the tree out again), and
// only while the view has the focus.
void MainWindow::tellCursorRowSoon(QAbstractItemView *view)
{
    if (!QAccessible::isActive())
        return;
    QTimer::singleShot(0, view, [view] {
        if (!view->hasFocus())
            return;
        // Until a view has laid out its rows it cannot say which accessible
        // row is the cursor's; scrollTo() lays them out now.
        view->scrollTo(view->currentIndex());
        tellCursorRow(view);
    });
}

void MainWindow::tellCursorRow(QAbstractItemView *view)
{
    int child = -1;
    if (!cursorRowInterface(view, &child) || child < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void MainWindow::tellFolderState(const QModelIndex &index, bool expanded)
{
    if (!QAccessible::isActive() || index.row() != browserView->currentIndex().row()
        || index.parent() != browserView->currentIndex().parent())
        return;
    QAccessibleInterface *row = cursorRowInterface(browserView);
    if (!row)
        return;
    QAccessible::State changed;
    changed.expanded = expanded;
    changed.collapsed = !expanded;
    QAccessibleStateChangeEvent event(row, changed);
    QAccessible::updateAccessibility(&event);
    folderRowTimer->start();
}

// Tabbing into the list puts the cursor on a row without selecting it; a key
// command then acts on that row rather than doing nothing.
void MainWindow::selectCursorRowIfNoneSelected()
{
    QListWidgetItem *current = fileList->currentItem();
    if (current && !fileList->selectionModel()->hasSelection())
        current->setSelected(true);
}

// After Delete the row that moves up into the first removed row's place
// becomes current and selected, so that Delete can be pressed again.
void MainWindow::removeWithKey()
{
    selectCursorRowIfNoneSelected();
    const int first = firstSelectedRow();
    if (first < 0)
        return;
    onRemoveSelected();
    if (fileList->count() > 0)
        fileList->setCurrentRow(std::min(first, fileList->count() - 1),
                                QItemSelectionModel::ClearAndSelect);
}

void MainWindow::moveWithKey(int step)
{
    selectCursorRowIfNoneSelected();
    if (firstSelectedRow() < 0)
        return;
    moveSelectedRows(step);
    const QListWidgetItem *current = fileList->currentItem();
    const int row = current && current->isSelected() ? fileList->currentRow() : firstSelectedRow();
    //: A row's place in the file list after a move, as in "2 of 5".
    announce(tr("%1 of %2").arg(row + 1).arg(fileList->count()));
}

// The topmost selected row, or -1 when none is selected.
int MainWindow::firstSelectedRow() const
{
    const QModelIndexList indexes = fileList->selectionModel()->selectedIndexes();
    int first = -1;
    for (const QModelIndex &index : indexes) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

// Spoken by a screen reader after the commands that change the list or
// finish a build; the window itself stays as quiet as before.
void MainWindow::announce(const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(this, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    Q_UNUSED(text);
#endif
}

void MainWindow::announceAdded(int added, int passedOver)
{
    QString text = tr("Files added: %1. Files in the list: %2.").arg(added).arg(fileList->count());
    if (passedOver > 0)
        text += u' ' + tr("Paths passed over: %1.").arg(passedOver);
    announce(text);
}

void MainWindow::announceRemoved(int removed)
{
    announce(tr("Files removed: %1. Files left: %2.").arg(removed).arg(fileList->count()));
}

void MainWindow::addBrowserFile(const QModelIndex &index)
{
    if (!index.isValid() || fsModel->isDir(index))
        return;
    fileList->addPaths({ fsModel->filePath(index) });
}

// Moves every selected row one place up (step -1) or down (step 1). A
// selected row at the edge, or held back by selected rows in front of it,
// stays where it is, so the block keeps its shape.
void MainWindow::moveSelectedRows(int step)
{
    // The selection model knows the rows; asking the list for each item's
    // row can mean a search of the whole list per item.
    const QModelIndexList indexes = fileList->selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return;
    const QList<QListWidgetItem *> selected = fileList->selectedItems();
    QList<int> rows;
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    if (step > 0)
        std::reverse(rows.begin(), rows.end());

    QListWidgetItem *current = fileList->currentItem();
    int barrier = step < 0 ? -1 : fileList->count();
    for (const int row : std::as_const(rows)) {
        const int target = row + step;
        if (target == barrier) {
            barrier = row;
            continue;
        }
        fileList->insertItem(target, fileList->takeItem(row));
        barrier = target;
    }
    for (QListWidgetItem *item : selected)
        item->setSelected(true);
    if (current)
        fileList->setCurrentItem(current, QItemSelectionModel::NoUpdate);
}

void MainWindow::onAddSelectedFromBrowser()
{
    // Folders go in too, to be passed over and counted as such.
    const QModelIndexList rows = browserView->selectionModel()->selectedRows(0);
    QStringList paths;
    paths.reserve(rows.size());
    for (const QModelIndex &index : rows)
        paths.append(fsModel->filePath(index));
    fileList->addPaths(paths);
}

// The dialog of QInputDialog::getMultiLineText(), with its field named for
// screen readers (the example above it as the description) and left with
// Tab like every other field.
bool MainWindow::askForJson(QString *text)
{
    QInputDialog dialog(this);
    dialog.setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setWindowTitle(tr("Paste JSON array"));
    dialog.setLabelText(tr("Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]"));
    dialog.setTextValue(QString());
    dialog.setInputMethodHints(Qt::ImhNone);
    auto *field = dialog.findChild<QPlainTextEdit *>();
    if (field) {
        field->setTabChangesFocus(true);
        field->setAccessibleName(tr("JSON array of paths"));
        field->setAccessibleDescription(dialog.labelText());
        if (auto *label = dialog.findChild<QLabel *>())
            label->setBuddy(field);
        // Read, as seen, between the example and the buttons.
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            field->stackUnder(buttons);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *text = dialog.textValue();
    return true;
}

void MainWindow::onAddFromJson()
{
    QString text;
    if (!askForJson(&text) || text.trimmed().isEmpty())
        return;

    QJsonParseError error {};
    error.error = QJsonParseError::NoError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        QMessageBox::critical(this, tr("Invalid JSON"), error.errorString(), QMessageBox::Ok);
        return;
    }

    QJsonArray array;
    if (document.isArray()) {
        array = document.array();
    } else if (document.isObject() && document.object().contains(u"files"_s)) {
        array = document.object().value(u"files"_s).toArray();
    } else {
        QMessageBox::critical(this, tr("Invalid JSON"),
                              tr("Must be an array of paths or {\"files\": [...]}."),
                              QMessageBox::Ok);
        return;
    }

    QStringList paths;
    paths.reserve(array.size());
    for (const auto &value : std::as_const(array))
        paths.append(value.toString());
    fileList->addPaths(paths);
}

void MainWindow::onRemoveSelected()
{
    // The rows come from the selection's ranges: asking each selected item
    // for its row can mean a search of the whole list per item.
    QList<int> rows;
    const QItemSelection selection = fileList->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    if (!rows.isEmpty()) {
        fileList->selectionModel()->clearSelection();
        fileList->removeRows(rows);
    }
    announceRemoved(int(rows.size()));
}

void MainWindow::onBrowseOutDir()
{
    const QString folder = QFileDialog::getExistingDirectory(
            this, tr("Choose output folder"), outDirEdit->text(), QFileDialog::ShowDirsOnly);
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

void MainWindow::refuseListedOutput()
{
    QMessageBox::warning(this, tr("Output in list"),
                         tr("The output file is one of the listed files. "
                            "Remove it from the list or choose another name."),
                         QMessageBox::Ok);
}

void MainWindow::reportWriteFailure(const QString &description)
{
    QMessageBox::critical(this, tr("Write failed"), description, QMessageBox::Ok);
}

void MainWindow::onBuild()
{
    QStringList paths;
    paths.reserve(fileList->count());
    for (int row = 0; row < fileList->count(); ++row)
        paths.append(fileList->item(row)->data(Qt::UserRole).toString());

    if (paths.isEmpty()) {
        QMessageBox::warning(this, tr("No files"), tr("Add some files first."), QMessageBox::Ok);
        return;
    }

    BusyCursor busy;
    const QDir outDir(outDirEdit->text());
    if (!outDir.exists() && !outDir.mkpath(u"."_s)) {
        busy.restore();
        QMessageBox::critical(this, tr("Cannot create folder"), outDir.absolutePath(),
                              QMessageBox::Ok);
        return;
    }

    QString name = outNameEdit->text().trimmed();
    if (name.isEmpty())
        name = u"output.txt"_s;
    const FileNames::NameProblem problem = FileNames::outputNameProblem(name);
    if (problem != FileNames::NameProblem::None) {
        busy.restore();
        const QString why = problem == FileNames::NameProblem::PathSeparator
                ? tr("Filename must not contain path separators.")
                : tr("Filename must not end with a dot: Windows would leave the dot out.");
        QMessageBox::warning(this, tr("Invalid name"), why, QMessageBox::Ok);
        return;
    }

    const QString outPath = outDir.filePath(name);
    if (outputListedAsIs(outPath, paths)) {
        busy.restore();
        refuseListedOutput();
        return;
    }

    if (groupByFolderCheck->isChecked())
        sortByFolderThenName(paths);

    // The old output stays untouched until every byte of the new one is
    // written into a temporary file beside it. Where no temporary file can
    // be made there, the output is written in place, and so every listed
    // path is compared with it by identity before it is cut short; either
    // way an input that turns out to be the output is recognised as it is
    // opened.
    QSaveFile output(outPath);
    const bool replaceWhole = output.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if ((!replaceWhole || !OutputWriter::canIdentifyInputs())
        && FileIdentity::listed(outPath, paths)) {
        busy.restore();
        refuseListedOutput();
        return;
    }
    if (!replaceWhole) {
        output.setDirectWriteFallback(true);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            busy.restore();
            reportWriteFailure(output.errorString());
            return;
        }
    }

    const int count = int(paths.size());
    const int oldMinimum = progressBar->minimum();
    const int oldMaximum = progressBar->maximum();
    const int oldValue = progressBar->value();
    // A build that fails leaves the window as it found it.
    const auto putBack = [&] {
        progressBar->setRange(oldMinimum, oldMaximum);
        progressBar->setValue(oldValue);
        busy.restore();
    };
    progressBar->setRange(0, count);
    progressBar->setValue(0);

    OutputWriter writer(&output);
    writer.refuseInput(outPath);

    // Painting the bar costs more than copying a small file, so it moves a
    // few dozen times a second rather than once per file.
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    const bool withHeader = includeHeaderCheck->isChecked();
    bool written = true;
    for (int i = 0; i < count && written; ++i) {
        written = writer.writeRecord(paths.at(i), withHeader);
        if (written && (i + 1 == count || sinceRepaint.hasExpired(ProgressInterval))) {
            progressBar->setValue(i + 1);
            sinceRepaint.restart();
        }
    }
    written = written && writer.finish();
    if (!written) {
        output.cancelWriting();
        putBack();
        if (writer.inputWasRefused())
            refuseListedOutput();
        else
            reportWriteFailure(writer.errorString());
        return;
    }
    if (!output.commit()) {
        putBack();
        reportWriteFailure(output.errorString());
        return;
    }

    const QString status = tr("Wrote %1 files to %2").arg(count).arg(outPath);
    statusLabel->setText(status);
    statusLabel->setToolTip(status);
    announce(status);
    busy.restore();
    QMessageBox::information(this, tr("Done"), tr("Output written to:\n%1").arg(outPath),
                             QMessageBox::Ok);
}
