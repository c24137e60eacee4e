// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "dialogtitleroom.h"
#include "filelistitem.h"
#include "filelistwidget.h"
#include "mainwindow.h"
#include "addfilestolist.h"
#include "testhelpers.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <functional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;
using TestHelpers::rows;

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowTexts();
    void defaults();
    void layout();
    void metaObjectSlots();

    void doubleClick_data();
    void doubleClick();
    void addSelected_data();
    void addSelected();
    void showHidden();
    void removeSelected();
    void clearButton();
    void browseOutDir_data();
    void browseOutDir();

    void accessibleNames();
    void deleteKeyRemovesSelected();
    void enterAddsBrowserFile_data();
    void enterAddsBrowserFile();
    void moveRowsWithKeys_data();
    void moveRowsWithKeys();
    void heldKeyStopsWhenLetGo_data();
    void heldKeyStopsWhenLetGo();
    void letGoOfCtrlEndsHeldMove_data();
    void letGoOfCtrlEndsHeldMove();
    void realHeldKeyStopsWhenLetGo_data();
    void realHeldKeyStopsWhenLetGo();
    void deleteKeyWalksOn_data();
    void deleteKeyWalksOn();
    void enterPressesButtons_data();
    void enterPressesButtons();
    void readingOrder();
    void announcements_data();
    void announcements();
    void cursorRowSaidOnEntry_data();
    void cursorRowSaidOnEntry();
    void folderOpenedAndClosedSaid();
    void dropFromBrowser();
    void mouseSelectionInBrowser();
    void longStatusKeepsWindowWidth();
    void automationIds();
    void oneFocusEventOnEntry_data();
    void oneFocusEventOnEntry();
    void deleteSaysRowTakingPlace_data();
    void deleteSaysRowTakingPlace();
    void namesNeverLookAlike_data();
    void namesNeverLookAlike();
    void dialogsShowTheirTitles_data();
    void dialogsShowTheirTitles();

private:
    void doubleClickAt(const QPoint &pos);
    void giveFocus(QWidget *widget);
    QStringList listTenRows();
    bool dropOnList(const QMimeData *data);
    void clickBrowserRow(const QString &name, Qt::KeyboardModifiers modifiers);
    QString home(const QString &name) const { return QDir(m_homePath).filePath(name); }
    QModelIndex browserIndex(const QString &name) const;
    QPushButton *button(const QString &text) const;
    template<typename T>
    T *member(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    QTemporaryDir m_tempHome;
    QString m_homePath;
    int m_homeEntries = 0;
    QScopedPointer<MainWindow> m_window;
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_browser = nullptr;
    FileListWidget *m_list = nullptr;
};

void tst_MainWindow::initTestCase()
{
    // The window roots its browser and output folder at the home folder.
#ifdef Q_OS_WIN
    // The tests answer Qt's own folder dialog; Windows' native one is not a
    // widget they can reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Windows takes it from the user profile, whatever the environment says:
    // the files go into the real home folder (a throw-away Wine prefix when
    // the suite runs on Linux) and are taken away again at the end.
    m_homePath = QDir::homePath();
    m_homeEntries = int(QDir(m_homePath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
#else
    QVERIFY(m_tempHome.isValid());
    m_homePath = m_tempHome.path();
    qputenv("HOME", QFile::encodeName(m_homePath));
#endif
    QCOMPARE(QDir::homePath(), m_homePath);
    for (const char *name :
         { "alpha.txt", "beta.txt", "gamma.txt", ".hidden.txt", "sub/inner.txt" })
        QVERIFY(TestHelpers::writeFile(home(QString::fromLatin1(name)), name));
#ifdef Q_OS_WIN
    // Hidden is an attribute there, not a leading dot.
    QVERIFY(::SetFileAttributesW(reinterpret_cast<const wchar_t *>(
                                         QDir::toNativeSeparators(home(u".hidden.txt"_s)).utf16()),
                                 FILE_ATTRIBUTE_HIDDEN));
#endif
    m_homeEntries += 4;
}

void tst_MainWindow::cleanupTestCase()
{
#ifdef Q_OS_WIN
    for (const char *name : { "alpha.txt", "beta.txt", "gamma.txt", ".hidden.txt" })
        QFile::remove(home(QString::fromLatin1(name)));
    QDir(home(u"sub"_s)).removeRecursively();
#endif
}

void tst_MainWindow::init()
{
    m_window.reset(new MainWindow);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_model = member<QFileSystemModel>("fsModel");
    m_browser = member<QTreeView>("browserView");
    m_list = member<FileListWidget>("fileList");
    QVERIFY(m_model && m_browser && m_list);
    // The model lists folders in the background; wait for the home folder.
    QTRY_COMPARE(m_model->rowCount(m_browser->rootIndex()), m_homeEntries);
}

void tst_MainWindow::cleanup()
{
    m_window.reset();
}

QModelIndex tst_MainWindow::browserIndex(const QString &name) const
{
    const QModelIndex root = m_browser->rootIndex();
    for (int row = 0; row < m_model->rowCount(root); ++row) {
        const QModelIndex index = m_model->index(row, 0, root);
        if (m_model->fileName(index) == name)
            return index;
    }
    return {};
}

QPushButton *tst_MainWindow::button(const QString &text) const
{
    const auto buttons = m_window->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void tst_MainWindow::windowTexts()
{
    QCOMPARE(m_window->windowTitle(), u"Tessaro"_s);
    QCOMPARE(m_window->size(), QSize(1040, 640));

    const QStringList buttonTexts { u"Add Selected \u2192"_s, u"Add from JSON\u2026"_s,
                                    u"Remove Selected"_s,     u"Clear"_s,
                                    u"Browse\u2026"_s,        u"Build Output"_s };
    QCOMPARE(m_window->findChildren<QPushButton *>().size(), buttonTexts.size());
    for (const QString &text : buttonTexts)
        QVERIFY2(button(text), qPrintable(text));

    QStringList labels;
    for (const QLabel *label : m_window->findChildren<QLabel *>())
        labels.append(label->text());
    QCOMPARE(labels,
             (QStringList { u"Browse on the left, add to the list on the right. Double-click a "
                            u"file or press \u201CAdd Selected \u2192\u201D"_s,
                            u"Output folder:"_s, u"Output filename:"_s, QString() }));

    QCOMPARE(member<QCheckBox>("showHiddenCheck")->text(), u"Show hidden"_s);
    QCOMPARE(member<QCheckBox>("groupByFolderCheck")->text(),
             u"Group by folder (sort by directory)"_s);
    QCOMPARE(member<QCheckBox>("includeHeaderCheck")->text(), u"Include file path header"_s);
    QCOMPARE(member<QCheckBox>("includeHeaderCheck")->toolTip(),
             u"When enabled, each file\u2019s absolute path is written above its contents."_s);
}

void tst_MainWindow::defaults()
{
    QCOMPARE(member<QLineEdit>("outDirEdit")->text(), m_homePath);
    QCOMPARE(member<QLineEdit>("outNameEdit")->text(), u"output.txt"_s);
    QVERIFY(!member<QCheckBox>("showHiddenCheck")->isChecked());
    QVERIFY(member<QCheckBox>("groupByFolderCheck")->isChecked());
    QVERIFY(!member<QCheckBox>("includeHeaderCheck")->isChecked());
    auto *progress = member<QProgressBar>("progressBar");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
    QCOMPARE(m_list->count(), 0);
    QCOMPARE(m_list->minimumHeight(), 220);

    QCOMPARE(m_model->filter(), QDir::Filters(0x6007));
    QCOMPARE(m_model->rootPath(), m_homePath);
    QCOMPARE(m_browser->rootIndex(), m_model->index(m_homePath));
    QCOMPARE(m_browser->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(m_browser->isSortingEnabled());
    QCOMPARE(m_browser->header()->sortIndicatorSection(), 0);
    QCOMPARE(m_browser->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QVERIFY(m_browser->alternatingRowColors());
    QVERIFY(m_browser->allColumnsShowFocus());
    QVERIFY(m_browser->header()->stretchLastSection());
    QCOMPARE(m_browser->columnWidth(0), 320);
    QCOMPARE(m_browser->columnWidth(1), 100);
    QCOMPARE(m_browser->columnWidth(2), 120);
    // The last column stretches to the view's edge, so it is at least 160.
    QVERIFY(m_browser->columnWidth(3) >= 160);
    QCOMPARE(browserIndex(u".hidden.txt"_s), QModelIndex());
}

void tst_MainWindow::layout()
{
    auto *root = qobject_cast<QVBoxLayout *>(m_window->centralWidget()->layout());
    QVERIFY(root);
    QCOMPARE(root->count(), 2);
    QVERIFY(qobject_cast<QLabel *>(root->itemAt(0)->widget()));
    auto *splitter = qobject_cast<QSplitter *>(root->itemAt(1)->widget());
    QVERIFY(splitter);
    QCOMPARE(root->stretch(0), 0);
    QCOMPARE(root->stretch(1), 1);
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(splitter->count(), 2);
    QVERIFY(m_browser->parentWidget() == splitter->widget(0));
    QVERIFY(m_list->parentWidget() == splitter->widget(1));

    // The right pane, top to bottom; the status line is its very last item.
    auto *right = qobject_cast<QVBoxLayout *>(splitter->widget(1)->layout());
    QVERIFY(right);
    QCOMPARE(right->count(), 8);
    QCOMPARE(right->itemAt(0)->widget(), m_list);
    QCOMPARE(right->itemAt(7)->widget(), member<QLabel>("statusLabel"));
    QVERIFY(right->itemAt(6)->layout()->indexOf(member<QProgressBar>("progressBar")) == 0);
    for (int i = 0; i < right->count(); ++i)
        QCOMPARE(right->stretch(i), 0);
    auto *statusLabel = member<QLabel>("statusLabel");
    auto *buildButton = button(u"Build Output"_s);
    QVERIFY(statusLabel->geometry().top() >= buildButton->geometry().bottom());

    // Extra height goes to the splitter; the hint line keeps its height.
    const int hintHeight = root->itemAt(0)->widget()->height();
    const int splitterHeight = splitter->height();
    m_window->resize(1040, 900);
    QTRY_COMPARE(splitter->height(), splitterHeight + 260);
    QCOMPARE(root->itemAt(0)->widget()->height(), hintHeight);
    m_window->resize(1040, 200);
    QTRY_VERIFY(m_list->height() >= 220);
}

void tst_MainWindow::metaObjectSlots()
{
    const QMetaObject *mo = &MainWindow::staticMetaObject;
    QCOMPARE(mo->className(), "MainWindow");
    QCOMPARE(mo->methodCount() - mo->methodOffset(), 6);
    QCOMPARE(mo->propertyCount(), mo->propertyOffset());
    QCOMPARE(mo->enumeratorCount(), mo->enumeratorOffset());
    const QList<QByteArray> signatures { "onAddSelectedFromBrowser()",
                                         "onAddFromJson()",
                                         "onRemoveSelected()",
                                         "onBrowseOutDir()",
                                         "byFolderThenName(QString,QString)",
                                         "onBuild()" };
    for (int i = 0; i < 6; ++i) {
        const QMetaMethod method = mo->method(mo->methodOffset() + i);
        QCOMPARE(method.methodSignature(), signatures.at(i));
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Private);
        QCOMPARE(method.returnType(), i == 4 ? int(QMetaType::Bool) : int(QMetaType::Void));
    }
    const QMetaMethod predicate = mo->method(mo->methodOffset() + 4);
    QCOMPARE(predicate.parameterNames(), (QList<QByteArray> { "a", "b" }));

    // Invoked by index, the predicate takes its strings from the call.
    bool result = false;
    QVERIFY(predicate.invoke(m_window.get(), Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                             Q_ARG(QString, u"/d/a.txt"_s), Q_ARG(QString, u"/d/B.txt"_s)));
    QVERIFY(result);
}

// What the platform delivers for a double-click: press, release, the
// double-click event, release.
void tst_MainWindow::doubleClickAt(const QPoint &pos)
{
    QWidget *viewport = m_browser->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(pos));
    const QEvent::Type sequence[] = { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease };
    for (QEvent::Type type : sequence) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(pos), global, Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

void tst_MainWindow::doubleClick_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("added");

    QTest::newRow("file name cell") << u"beta.txt"_s << 0 << true;
    QTest::newRow("file size cell") << u"beta.txt"_s << 1 << true;
    QTest::newRow("file type cell") << u"beta.txt"_s << 2 << true;
    QTest::newRow("file date cell") << u"beta.txt"_s << 3 << true;
    QTest::newRow("folder") << u"sub"_s << 0 << false;
}

void tst_MainWindow::doubleClick()
{
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(bool, added);

    const QModelIndex index = browserIndex(name).siblingAtColumn(column);
    QVERIFY(index.isValid());
    m_browser->scrollTo(index);
    const QPoint pos = m_browser->visualRect(index).center();
    doubleClickAt(pos);
    const QStringList expected = added ? QStringList { home(name) } : QStringList {};
    QCOMPARE(rows(m_list), expected);

    // Twice is still one row.
    doubleClickAt(pos);
    QCOMPARE(rows(m_list), expected);

    if (added) {
        // Removed, then double-clicked again: back at the end of the list.
        addFilesToList(m_list, { home(u"alpha.txt"_s) });
        m_list->item(0)->setSelected(true);
        TestHelpers::invoke(m_window.get(), "onRemoveSelected");
        doubleClickAt(pos);
        QCOMPARE(rows(m_list), (QStringList { home(u"alpha.txt"_s), home(name) }));
    }
}

void tst_MainWindow::addSelected_data()
{
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two files and a folder")
            << QStringList { u"gamma.txt"_s, u"sub"_s, u"alpha.txt"_s }
            << QStringList { u"gamma.txt"_s, u"alpha.txt"_s };
    QTest::newRow("nothing selected") << QStringList {} << QStringList {};
    QTest::newRow("only a folder") << QStringList { u"sub"_s } << QStringList {};
}

void tst_MainWindow::addSelected()
{
    QFETCH(QStringList, select);
    QFETCH(QStringList, expected);

    // Selected one by one, each as its own range, in the order given.
    QItemSelectionModel *selection = m_browser->selectionModel();
    for (const QString &name : select)
        selection->select(browserIndex(name),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndexList before = selection->selectedRows();

    button(u"Add Selected \u2192"_s)->click();

    QStringList paths;
    for (const QString &name : expected)
        paths.append(home(name));
    QCOMPARE(rows(m_list), paths);
    QCOMPARE(selection->selectedRows(), before);
}

void tst_MainWindow::showHidden()
{
    auto *check = member<QCheckBox>("showHiddenCheck");
    QCOMPARE(browserIndex(u".hidden.txt"_s), QModelIndex());

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QCOMPARE(m_model->filter(), QDir::Filters(0x6107));
    QTRY_VERIFY(browserIndex(u".hidden.txt"_s).isValid());
    m_browser->selectionModel()->select(browserIndex(u".hidden.txt"_s),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    button(u"Add Selected \u2192"_s)->click();
    QCOMPARE(rows(m_list), QStringList { home(u".hidden.txt"_s) });

    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(m_model->filter(), QDir::Filters(0x6007));
    QTRY_COMPARE(browserIndex(u".hidden.txt"_s), QModelIndex());
    QCOMPARE(rows(m_list), QStringList { home(u".hidden.txt"_s) });
}

void tst_MainWindow::removeSelected()
{
    const QStringList all { home(u"alpha.txt"_s), home(u"beta.txt"_s), home(u"gamma.txt"_s),
                            home(u"sub/inner.txt"_s) };
    addFilesToList(m_list, all);

    TestHelpers::invoke(m_window.get(), "onRemoveSelected"); // nothing selected
    QCOMPARE(rows(m_list), all);

    m_list->item(0)->setSelected(true);
    m_list->item(2)->setSelected(true);
    button(u"Remove Selected"_s)->click();
    QCOMPARE(rows(m_list), (QStringList { all.at(1), all.at(3) }));
}

void tst_MainWindow::clearButton()
{
    QPushButton *clear = button(u"Clear"_s);
    clear->click();
    QCOMPARE(m_list->count(), 0);
    addFilesToList(m_list, { home(u"alpha.txt"_s), home(u"beta.txt"_s) });
    clear->click();
    QCOMPARE(m_list->count(), 0);
    addFilesToList(m_list, { home(u"beta.txt"_s) });
    QCOMPARE(rows(m_list), QStringList { home(u"beta.txt"_s) });
}

void tst_MainWindow::browseOutDir_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled keeps typed text") << false;
}

void tst_MainWindow::browseOutDir()
{
    QFETCH(bool, accept);

    auto *outDir = member<QLineEdit>("outDirEdit");
    outDir->setText(u"typed by hand"_s);
    ModalAnswerer answerer;
    answerer.queue(accept ? ModalAnswerer::chooseFolder(home(u"sub"_s)) : ModalAnswerer::cancel());
    button(u"Browse\u2026"_s)->click();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, u"Choose output folder"_s);
    QCOMPARE(outDir->text(), accept ? home(u"sub"_s) : u"typed by hand"_s);
}

void tst_MainWindow::giveFocus(QWidget *widget)
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

// Ten files listed, the list focused; empty where they cannot be made.
QStringList tst_MainWindow::listTenRows()
{
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths.append(home(u"sub/held/%1.txt"_s.arg(i)));
        if (!TestHelpers::writeFile(paths.last(), "h"))
            return {};
    }
    addFilesToList(m_list, paths);
    giveFocus(m_list);
    return paths;
}

// Screen readers find each field by its label, and the three large
// controls by their own names.
void tst_MainWindow::accessibleNames()
{
    const auto accessible = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget);
    };
    const QList<QPair<const char *, QString>> fields { { "outDirEdit", u"Output folder:"_s },
                                                       { "outNameEdit", u"Output filename:"_s } };
    for (const auto &[name, label] : fields) {
        QAccessibleInterface *edit = accessible(member<QLineEdit>(name));
        QVERIFY(edit);
        QCOMPARE(edit->text(QAccessible::Name), label);
        const auto labelledBy = edit->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        auto *labelWidget = qobject_cast<QLabel *>(labelledBy.first().first->object());
        QVERIFY(labelWidget);
        QCOMPARE(labelWidget->text(), label);
        QCOMPARE(labelWidget->buddy(), member<QLineEdit>(name));
    }
    QCOMPARE(accessible(m_browser)->text(QAccessible::Name), u"File browser"_s);
    QCOMPARE(accessible(m_list)->text(QAccessible::Name), u"Files to join"_s);
    QCOMPARE(accessible(member<QProgressBar>("progressBar"))->text(QAccessible::Name),
             u"Build progress"_s);
    // The hint line above the panes is no stop on the way: the browser says it.
    QCOMPARE(accessible(m_browser)->text(QAccessible::Description),
             m_window->findChild<QLabel *>()->text());
}

void tst_MainWindow::deleteKeyRemovesSelected()
{
    const QStringList all { home(u"alpha.txt"_s), home(u"beta.txt"_s), home(u"gamma.txt"_s) };
    addFilesToList(m_list, all);
    giveFocus(m_list);
    m_list->selectionModel()->clearCurrentIndex();

    QTest::keyClick(m_list, Qt::Key_Delete); // nothing selected, no cursor row
    QCOMPARE(rows(m_list), all);
    m_list->item(0)->setSelected(true);
    m_list->item(2)->setSelected(true);
    QTest::keyClick(m_list, Qt::Key_Delete);
    QCOMPARE(rows(m_list), QStringList { home(u"beta.txt"_s) });

    // The key belongs to the list: in the browser it removes nothing.
    m_list->item(0)->setSelected(true);
    giveFocus(m_browser);
    QTest::keyClick(m_browser, Qt::Key_Delete);
    QCOMPARE(rows(m_list), QStringList { home(u"beta.txt"_s) });
}

void tst_MainWindow::enterAddsBrowserFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("added");

    QTest::newRow("Return on a file") << u"beta.txt"_s << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter on a file") << u"gamma.txt"_s << int(Qt::Key_Enter) << true;
    QTest::newRow("Return on a folder") << u"sub"_s << int(Qt::Key_Return) << false;
}

void tst_MainWindow::enterAddsBrowserFile()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(bool, added);

    giveFocus(m_browser);
    m_browser->setCurrentIndex(browserIndex(name));
    QTest::keyClick(m_browser, Qt::Key(key));
    QCOMPARE(rows(m_list), added ? QStringList { home(name) } : QStringList {});
    QTest::keyClick(m_browser, Qt::Key(key)); // again: still one row
    QCOMPARE(rows(m_list), added ? QStringList { home(name) } : QStringList {});
}

void tst_MainWindow::moveRowsWithKeys_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("cursor"); // -1: no cursor row
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("order"); // rows a b c d afterwards

    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    // The keys reach the list's own move, whose cases the list's test has.
    QTest::newRow("one row up") << QList<int> { 2 } << -1 << up << u"acbd"_s;
    QTest::newRow("block at the bottom down") << QList<int> { 2, 3 } << -1 << down << u"abcd"_s;
    QTest::newRow("cursor row only down") << QList<int> {} << 0 << down << u"bacd"_s;
}

void tst_MainWindow::moveRowsWithKeys()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(QString, order);

    QStringList paths;
    for (const QChar c : u"abcd"_s) {
        paths.append(home(u"sub/move/"_s + c + u".txt"_s));
        QVERIFY(TestHelpers::writeFile(paths.last(), "m"));
    }
    addFilesToList(m_list, paths);
    QStringList chosen;
    for (const int row : std::as_const(selected)) {
        m_list->item(row)->setSelected(true);
        chosen.append(paths.at(row));
    }
    giveFocus(m_list);
    if (cursor < 0) {
        m_list->selectionModel()->clearCurrentIndex();
    } else {
        m_list->setCurrentRow(cursor, QItemSelectionModel::NoUpdate);
        if (selected.isEmpty())
            chosen.append(paths.at(cursor));
    }

    QTest::keyClick(m_list, Qt::Key(key), Qt::ControlModifier);
    QStringList expected;
    for (const QChar c : order)
        expected.append(home(u"sub/move/"_s + c + u".txt"_s));
    QCOMPARE(rows(m_list), expected);
    // Every entry keeps its path in all three roles, and the moved rows
    // stay selected so that the key can be pressed again.
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        QCOMPARE(item->toolTip(), item->text());
        QCOMPARE(item->data(Qt::UserRole).toString(), item->text());
    }
    QStringList nowSelected;
    for (const QListWidgetItem *item : m_list->selectedItems())
        nowSelected.append(item->text());
    nowSelected.sort();
    QCOMPARE(nowSelected, chosen);
}

void tst_MainWindow::deleteKeyWalksOn_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("cursor"); // -1: no cursor row
    QTest::addColumn<QString>("left"); // of rows a b c d
    QTest::addColumn<QString>("next"); // current and selected afterwards

    // The key reaches the list's own removal, whose cases the list's test
    // has.
    QTest::newRow("cursor row only") << QList<int> {} << 0 << u"bcd"_s << u"b"_s;
    QTest::newRow("selected rows, cursor elsewhere")
            << QList<int> { 1, 2 } << 0 << u"ad"_s << u"d"_s;
}

// Delete acts on the selection, or else on the cursor row, and leaves the
// row that takes the first removed one's place current and selected, so
// that Delete pressed again goes on down the list.
void tst_MainWindow::deleteKeyWalksOn()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, cursor);
    QFETCH(QString, left);
    QFETCH(QString, next);

    const auto path = [this](QChar c) { return home(u"sub/delete/"_s + c + u".txt"_s); };
    QStringList paths;
    for (const QChar c : u"abcd"_s) {
        paths.append(path(c));
        QVERIFY(TestHelpers::writeFile(paths.last(), "d"));
    }
    addFilesToList(m_list, paths);
    giveFocus(m_list);
    if (cursor < 0)
        m_list->selectionModel()->clearCurrentIndex();
    else
        m_list->setCurrentRow(cursor, QItemSelectionModel::NoUpdate);
    for (const int row : std::as_const(selected))
        m_list->item(row)->setSelected(true);

    QTest::keyClick(m_list, Qt::Key_Delete);
    QStringList expected;
    for (const QChar c : left)
        expected.append(path(c));
    QCOMPARE(rows(m_list), expected);
    if (next.isEmpty()) {
        QVERIFY(m_list->selectedItems().isEmpty());
        return;
    }
    QVERIFY(m_list->currentItem());
    QCOMPARE(m_list->currentItem()->text(), path(next.front()));
    QCOMPARE(m_list->selectedItems(), QList<QListWidgetItem *> { m_list->currentItem() });

    QTest::keyClick(m_list, Qt::Key_Delete);
    expected.removeOne(path(next.front()));
    QCOMPARE(rows(m_list), expected);
}

void tst_MainWindow::enterPressesButtons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");

    for (const QString &text :
         { u"Add Selected \u2192"_s, u"Add from JSON\u2026"_s, u"Remove Selected"_s, u"Clear"_s,
           u"Browse\u2026"_s, u"Build Output"_s }) {
        QTest::addRow("Return on %s", qPrintable(text)) << text << int(Qt::Key_Return);
        QTest::addRow("keypad Enter on %s", qPrintable(text)) << text << int(Qt::Key_Enter);
    }
}

// Enter presses the focused button, as Space does; the dialogs some of
// them open are closed by the answerer.
void tst_MainWindow::enterPressesButtons()
{
    QFETCH(QString, text);
    QFETCH(int, key);

    QPushButton *pushed = button(text);
    QVERIFY(pushed);
    giveFocus(pushed);
    QSignalSpy clicked(pushed, &QAbstractButton::clicked);
    ModalAnswerer answerer;
    QTest::keyClick(pushed, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicked.size(), 1);
    // Keys other than Enter and Space still press nothing.
    QTest::keyClick(pushed, Qt::Key_A);
    QCOMPARE(clicked.size(), 1);
}

// A screen reader reads the window in the order of its accessible tree,
// which must be the order seen on screen and walked with Tab: the browser
// pane, then the list pane.
void tst_MainWindow::readingOrder()
{
    QList<QWidget *> treeOrder;
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        auto *widget = qobject_cast<QWidget *>(node->object());
        if (widget && widget->focusPolicy() & Qt::TabFocus && widget->isVisible())
            treeOrder.append(widget);
        // The views' own items are not widgets of the window.
        if (widget && qobject_cast<QAbstractItemView *>(widget))
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface *child = node->child(i))
                walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(m_window.get()));

    QList<QWidget *> tabOrder;
    QWidget *widget = m_browser;
    do {
        if (widget->focusPolicy() & Qt::TabFocus && widget->isVisible() && widget->isEnabled())
            tabOrder.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != m_browser);
    // The chain is a ring: start it where the tree starts.
    QVERIFY(!treeOrder.isEmpty());
    const qsizetype first = tabOrder.indexOf(treeOrder.first());
    QVERIFY(first >= 0);
    tabOrder = tabOrder.mid(first) + tabOrder.first(first);

    const auto names = [](const QList<QWidget *> &widgets) {
        QStringList result;
        for (const QWidget *w : widgets) {
            const auto *b = qobject_cast<const QAbstractButton *>(w);
            result.append(b ? b->text() : w->objectName());
        }
        return result;
    };
    QCOMPARE(names(treeOrder), names(tabOrder));
    QVERIFY(treeOrder.indexOf(m_browser) < treeOrder.indexOf(m_list));
    QCOMPARE(names(treeOrder).first(), u"Add Selected \u2192"_s);
}

void tst_MainWindow::announcements_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("spoken"); // {h}: the home folder, {o}: the output folder

    QTest::newRow("Enter in the browser")
            << u"enter"_s << u"Files added: 1. Files in the list: 2."_s;
    QTest::newRow("Add Selected, one listed already, a folder")
            << u"addSelected"_s << u"Files added: 1. Files in the list: 2. Paths passed over: 2."_s;
    QTest::newRow("Add Selected, nothing selected")
            << u"addNothing"_s << u"Files added: 0. Files in the list: 1."_s;
    QTest::newRow("Add from JSON, a folder and a missing path")
            << u"json"_s << u"Files added: 2. Files in the list: 3. Paths passed over: 2."_s;
    QTest::newRow("Add from JSON, nothing new")
            << u"jsonNothing"_s << u"Files added: 0. Files in the list: 1. Paths passed over: 1."_s;
    QTest::newRow("drop of a file and a folder")
            << u"drop"_s << u"Files added: 1. Files in the list: 2. Paths passed over: 1."_s;
    QTest::newRow("Remove Selected") << u"remove"_s << u"Files removed: 1. Files left: 0."_s;
    QTest::newRow("Delete on the cursor row")
            << u"delete"_s << u"Files removed: 1. Files left: 0."_s;
    QTest::newRow("Clear") << u"clear"_s << u"Files removed: 1. Files left: 0."_s;
    QTest::newRow("Ctrl+Down") << u"down"_s << u"2 of 2"_s;
    QTest::newRow("Ctrl+Up at the top") << u"upAtTop"_s << u"1 of 2"_s;
    QTest::newRow("Build Output") << u"build"_s << u"Wrote 1 files to {o}/output.txt"_s;
}

namespace {

struct Announcement
{
    QString text;
    bool polite = false;
};
QList<Announcement> announced;

void recordAnnouncement(QAccessibleEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() != QAccessible::Announcement)
        return;
    const auto *announcement = static_cast<QAccessibleAnnouncementEvent *>(event);
    announced.append({ announcement->message(),
                       announcement->politeness() == QAccessible::AnnouncementPoliteness::Polite });
#else
    Q_UNUSED(event);
#endif
}

} // namespace

// Each command that changes the list, and a build that succeeds, says what
// it did once, politely, to whatever screen reader listens.
void tst_MainWindow::announcements()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QSKIP("Qt announces to screen readers from 6.8 on");
#endif
    QFETCH(QString, command);
    QFETCH(QString, spoken);

    // Every command starts from one listed file, alpha.txt, the cursor on it.
    addFilesToList(m_list, { home(u"alpha.txt"_s) });
    giveFocus(m_list);
    m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    announced.clear();
    QAccessible::installUpdateHandler(recordAnnouncement);
    const auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });

    QTemporaryDir outDir;
    ModalAnswerer answerer;
    if (command == u"enter") {
        giveFocus(m_browser);
        m_browser->setCurrentIndex(browserIndex(u"beta.txt"_s));
        QTest::keyClick(m_browser, Qt::Key_Return);
    } else if (command == u"addSelected") {
        for (const QString &name : { u"alpha.txt"_s, u"gamma.txt"_s, u"sub"_s })
            m_browser->selectionModel()->select(
                    browserIndex(name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        button(u"Add Selected \u2192"_s)->click();
    } else if (command == u"addNothing") {
        button(u"Add Selected \u2192"_s)->click();
    } else if (command.startsWith(u"json")) {
        const QString text = command == u"json"
                ? u"[\"%1/beta.txt\", \"%1/sub\", \"%1/gone.txt\", \"%1/gamma.txt\"]"_s
                : u"[\"%1/alpha.txt\"]"_s;
        answerer.queue(ModalAnswerer::typeText(text.arg(m_homePath)));
        button(u"Add from JSON\u2026"_s)->click();
    } else if (command == u"drop") {
        QMimeData data;
        data.setUrls(
                { QUrl::fromLocalFile(home(u"beta.txt"_s)), QUrl::fromLocalFile(home(u"sub"_s)) });
        QVERIFY(dropOnList(&data));
    } else if (command == u"remove") {
        m_list->item(0)->setSelected(true);
        button(u"Remove Selected"_s)->click();
    } else if (command == u"delete") {
        QTest::keyClick(m_list, Qt::Key_Delete);
    } else if (command == u"clear") {
        button(u"Clear"_s)->click();
    } else if (command == u"down" || command == u"upAtTop") {
        addFilesToList(m_list, { home(u"beta.txt"_s) });
        announced.clear();
        QTest::keyClick(m_list, command == u"down" ? Qt::Key_Down : Qt::Key_Up,
                        Qt::ControlModifier);
    } else if (command == u"build") {
        member<QLineEdit>("outDirEdit")->setText(outDir.path());
        button(u"Build Output"_s)->click();
    }

    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first().text,
             QString(spoken).replace(u"{h}"_s, m_homePath).replace(u"{o}"_s, outDir.path()));
    QVERIFY(announced.first().polite);
}

namespace {

// The accessibility events a screen reader would get, as "event: name of the
// object it is about".
QStringList accessibilityEvents;

void recordFocusAndStates(QAccessibleEvent *event)
{
    QString kind;
    if (event->type() == QAccessible::Focus) {
        kind = u"focus"_s;
    } else if (event->type() == QAccessible::StateChanged) {
        const QAccessible::State changed =
                static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (changed.expanded)
            kind = u"expanded"_s;
        else if (changed.collapsed)
            kind = u"collapsed"_s;
    }
    if (kind.isEmpty())
        return;
    QAccessibleInterface *about = event->accessibleInterface();
#ifdef Q_OS_WIN
    // Windows' automation bridge hands a view's focus on as its cursor
    // row's: that is what a screen reader there hears.
    if (event->type() == QAccessible::Focus && about && about->childCount() > 0) {
        if (QAccessibleInterface *row = about->focusChild())
            about = row;
    }
#endif
    accessibilityEvents.append(kind + u": "_s
                               + (about ? about->text(QAccessible::Name) : QString()));
}

// Qt's views send focus and state events only while accessibility is on.
auto listenAsScreenReader()
{
    QAccessible::installUpdateHandler(recordFocusAndStates);
    QAccessible::setActive(true);
    return qScopeGuard([] {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    });
}

} // namespace

void tst_MainWindow::cursorRowSaidOnEntry_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("cursorOn"); // empty: no cursor row before entering
    QTest::addColumn<QString>("said"); // the last focus a screen reader hears of

    // {first}: the browser's first row (a folder, as folders come first).
    QTest::newRow("browser, no cursor yet") << u"browser"_s << QString() << u"{first}"_s;
    QTest::newRow("browser, cursor on a file") << u"browser"_s << u"gamma.txt"_s << u"gamma.txt"_s;
    QTest::newRow("browser, cursor on a folder") << u"browser"_s << u"sub"_s << u"sub"_s;
    QTest::newRow("list, no cursor yet") << u"list"_s << QString() << u"{h}/alpha.txt"_s;
    QTest::newRow("list, cursor on row 2") << u"list"_s << u"1"_s << u"{h}/beta.txt"_s;
    QTest::newRow("empty list") << u"empty"_s << QString() << u"Files to join"_s;
}

// Entering a view by key tells a screen reader which row has the cursor,
// after the view itself, so that the row is what it says last.
void tst_MainWindow::cursorRowSaidOnEntry()
{
    QFETCH(QString, view);
    QFETCH(QString, cursorOn);
    QFETCH(QString, said);

    QWidget *target = m_list;
    if (view == u"browser") {
        target = m_browser;
        m_browser->sortByColumn(0, Qt::AscendingOrder);
        if (!cursorOn.isEmpty())
            m_browser->selectionModel()->setCurrentIndex(browserIndex(cursorOn),
                                                         QItemSelectionModel::NoUpdate);
    } else if (view == u"list") {
        addFilesToList(m_list, { home(u"alpha.txt"_s), home(u"beta.txt"_s) });
        if (!cursorOn.isEmpty())
            m_list->setCurrentRow(cursorOn.toInt(), QItemSelectionModel::NoUpdate);
    }
    giveFocus(button(u"Add Selected \u2192"_s));
    accessibilityEvents.clear();
    const auto restore = listenAsScreenReader();
    if (!QAccessible::isActive())
        QSKIP("This Qt reports focus and states only to a running screen reader");

    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // On Windows the home folder is the real one, with folders of its own.
    const QString first = m_model->fileName(m_model->index(0, 0, m_browser->rootIndex()));
    const QString expected =
            u"focus: "_s + QString(said).replace(u"{h}"_s, m_homePath).replace(u"{first}"_s, first);
    // What is said late is said once the events queued now are handled.
    QTRY_VERIFY(accessibilityEvents.contains(expected));
    QCoreApplication::processEvents();
    QCOMPARE(accessibilityEvents.last(), expected);
}

// Opening a folder with Right and closing it with Left is said of the
// folder's row.
void tst_MainWindow::folderOpenedAndClosedSaid()
{
    giveFocus(m_browser);
    m_browser->setCurrentIndex(browserIndex(u"sub"_s));
    accessibilityEvents.clear();
    const auto restore = listenAsScreenReader();
    if (!QAccessible::isActive())
        QSKIP("This Qt reports focus and states only to a running screen reader");

    // Each change is followed by the row named again, once the model has
    // settled, as the tree renews its accessible rows.
    QTest::keyClick(m_browser, Qt::Key_Right);
    QTRY_VERIFY(m_browser->isExpanded(browserIndex(u"sub"_s)));
    QTRY_COMPARE(accessibilityEvents.filter(u": sub"_s).mid(0, 2).join(u", "_s),
                 u"expanded: sub, focus: sub"_s);
    accessibilityEvents.clear();
    QTest::keyClick(m_browser, Qt::Key_Left);
    QVERIFY(!m_browser->isExpanded(browserIndex(u"sub"_s)));
    QTRY_COMPARE(accessibilityEvents.filter(u": sub"_s).mid(0, 2).join(u", "_s),
                 u"collapsed: sub, focus: sub"_s);

    // Opened by a click on its arrow, away from the cursor row, nothing is said.
    m_browser->setCurrentIndex(browserIndex(u"alpha.txt"_s));
    accessibilityEvents.clear();
    m_browser->expand(browserIndex(u"sub"_s));
    QTest::qWait(50);
    QVERIFY(accessibilityEvents.filter(u": sub"_s).isEmpty());
}

// What the browser hands to a drag of its selected rows reaches the list as
// a drop of URLs, as from a file manager: files are added, folders not.
void tst_MainWindow::dropFromBrowser()
{
    QVERIFY(m_browser->dragEnabled());
    QCOMPARE(m_browser->dragDropMode(), QAbstractItemView::DragOnly);
    addFilesToList(m_list, { home(u"gamma.txt"_s) });

    const QModelIndexList dragged { browserIndex(u"beta.txt"_s), browserIndex(u"sub"_s),
                                    browserIndex(u"alpha.txt"_s), browserIndex(u"gamma.txt"_s) };
    QScopedPointer<QMimeData> data(m_model->mimeData(dragged));
    QVERIFY(data && data->hasUrls());

    QVERIFY(dropOnList(data.get()));
    QCOMPARE(rows(m_list),
             (QStringList { home(u"gamma.txt"_s), home(u"beta.txt"_s), home(u"alpha.txt"_s) }));
    QCOMPARE(m_model->rowCount(m_browser->rootIndex()), m_homeEntries); // nothing left it
}

// Enter, move and drop at the list's centre; whether each was accepted.
bool tst_MainWindow::dropOnList(const QMimeData *data)
{
    QWidget *viewport = m_list->viewport();
    const QPoint pos = viewport->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, enter.possibleActions(), data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(pos), enter.possibleActions(), data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

void tst_MainWindow::clickBrowserRow(const QString &name, Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = m_browser->visualRect(browserIndex(name)).center();
    QTest::mouseClick(m_browser->viewport(), Qt::LeftButton, modifiers, pos);
}

// With dragging on, clicks still select as before.
void tst_MainWindow::mouseSelectionInBrowser()
{
    const auto selectedNames = [this] {
        QStringList names;
        for (const QModelIndex &index : m_browser->selectionModel()->selectedRows(0))
            names.append(m_model->fileName(index));
        names.sort();
        return names;
    };
    clickBrowserRow(u"alpha.txt"_s, Qt::NoModifier);
    QCOMPARE(selectedNames(), QStringList { u"alpha.txt"_s });
    // Shift selects every row shown between the two, in the view's order.
    const int from = browserIndex(u"alpha.txt"_s).row();
    const int to = browserIndex(u"gamma.txt"_s).row();
    QStringList range;
    for (int row = qMin(from, to); row <= qMax(from, to); ++row)
        range.append(m_model->fileName(m_model->index(row, 0, m_browser->rootIndex())));
    range.sort();
    QVERIFY(range.size() >= 2);
    clickBrowserRow(u"gamma.txt"_s, Qt::ShiftModifier);
    QCOMPARE(selectedNames(), range);
    clickBrowserRow(u"gamma.txt"_s, Qt::ControlModifier);
    range.removeOne(u"gamma.txt"_s);
    QCOMPARE(selectedNames(), range);
    clickBrowserRow(u"sub"_s, Qt::NoModifier);
    QCOMPARE(selectedNames(), QStringList { u"sub"_s });
}

// A deep output folder makes a long status line; the window keeps its
// width, and the whole text is in the tool tip.
void tst_MainWindow::longStatusKeepsWindowWidth()
{
    QString deep = home(u"sub/out"_s);
    while (deep.size() < 400)
        deep += u"/a-rather-long-folder-name"_s;
    member<QLineEdit>("outDirEdit")->setText(deep);
    addFilesToList(m_list, { home(u"alpha.txt"_s) });
    const QSize before = m_window->size();

    {
        ModalAnswerer answerer;
        TestHelpers::invoke(m_window.get(), "onBuild");
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, u"Done"_s);
    }
    QCoreApplication::processEvents();
    auto *status = member<QLabel>("statusLabel");
    const QString expected = u"Wrote 1 files to "_s + deep + u"/output.txt"_s;
    QCOMPARE(status->text(), expected);
    QCOMPARE(status->toolTip(), expected);
    QVERIFY(m_window->minimumSizeHint().width() <= before.width());
    QCOMPARE(m_window->size(), before);
    QVERIFY(status->width() < status->fontMetrics().horizontalAdvance(expected));
}

namespace {

// Up and Down, on the arrows and the keypad, as each platform stamps them.
void addHeldKeyRows(const QStringList &platforms)
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("stamps");

    for (const QString &stamps : platforms) {
        for (const bool keypad : { false, true }) {
            const QString keys = keypad ? u" keypad"_s : QString();
            QTest::addRow("%s%s down", qPrintable(stamps), qPrintable(keys))
                    << int(Qt::Key_Down) << keypad << stamps;
            QTest::addRow("%s%s up", qPrintable(stamps), qPrintable(keys))
                    << int(Qt::Key_Up) << keypad << stamps;
        }
    }
}

} // namespace

void tst_MainWindow::heldKeyStopsWhenLetGo_data()
{
    // How a platform stamps a held key's repeats: the X server and Windows
    // give each the time it was made, Qt's Wayland client the first
    // press's time.
    addHeldKeyRows({ u"x11"_s, u"wayland"_s, u"windows"_s });
}

namespace {

// Hands every key event of one type that the application delivers to a
// widget to a function (for a key press, ShortcutOverride: the shortcut is
// asked for first, whether or not the press follows).
class KeyWatcher : public QObject
{
public:
    KeyWatcher(QObject *parent, QEvent::Type type, std::function<void(const QKeyEvent *)> seen)
        : QObject(parent)
        , m_type(type)
        , m_seen(std::move(seen))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type && watched->isWidgetType())
            m_seen(static_cast<QKeyEvent *>(event));
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(const QKeyEvent *)> m_seen;
};

} // namespace

void tst_MainWindow::realHeldKeyStopsWhenLetGo_data()
{
    QTest::addColumn<QString>("key"); // as xdotool names it
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("ctrlFirst"); // Ctrl let go while the arrow is still held

    for (const bool ctrlFirst : { false, true }) {
        const char *how = ctrlFirst ? ", Ctrl let go first" : "";
        QTest::addRow("Ctrl+Down%s", how) << u"Down"_s << 1 << ctrlFirst;
        QTest::addRow("Ctrl+Up%s", how) << u"Up"_s << -1 << ctrlFirst;
        QTest::addRow("Ctrl+Down on the keypad%s", how) << u"KP_Down"_s << 1 << ctrlFirst;
        QTest::addRow("Ctrl+Up on the keypad%s", how) << u"KP_Up"_s << -1 << ctrlFirst;
    }
}

// A key held down on a real keyboard, as the platform repeats it: pressed
// on the X server named by TESSARO_HELD_KEY_DISPLAY, which the platform
// the test runs on reads its keys from (a Wayland compositor in an X
// window, say). The rows move while it is held and stop when it is let go;
// where Ctrl is let go first, they stop then, and the arrow's repeats that
// follow move neither the cursor nor the selection, while a fresh press of
// the arrow does.
void tst_MainWindow::realHeldKeyStopsWhenLetGo()
{
    QFETCH(QString, key);
    QFETCH(int, step);
    QFETCH(bool, ctrlFirst);
    const QString display = qEnvironmentVariable("TESSARO_HELD_KEY_DISPLAY");
    if (display.isEmpty())
        QSKIP("needs TESSARO_HELD_KEY_DISPLAY, the X server whose keyboard this platform reads");
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed");

    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        paths.append(home(u"sub/real/%1.txt"_s.arg(i, 3, 10, QChar(u'0'))));
        QVERIFY(TestHelpers::writeFile(paths.last(), "h"));
    }
    addFilesToList(m_list, paths);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    giveFocus(m_list);
    const int first = int(paths.size()) / 2;
    m_list->setCurrentRow(first, QItemSelectionModel::ClearAndSelect);
    const QString moving = paths.at(first);
    const auto moved = [&] { return (int(rows(m_list).indexOf(moving)) - first) * step; };

    // The key's release, once the list has it: every repeat the platform
    // made before it has been handled by then.
    bool released = false;
    bool ctrlReleased = false;
    int movedAtCtrlRelease = -1;
    QObject watcher;
    auto *filter = new KeyWatcher(&watcher, QEvent::KeyRelease, [&](const QKeyEvent *event) {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
            released = true;
        if (event->key() == Qt::Key_Control && !ctrlReleased) {
            ctrlReleased = true;
            movedAtCtrlRelease = moved();
        }
    });
    qApp->installEventFilter(filter);
    // The arrow's repeats that reach the window after Ctrl was let go.
    int repeatsAfterCtrl = 0;
    auto *repeats = new KeyWatcher(&watcher, QEvent::ShortcutOverride, [&](const QKeyEvent *event) {
        if (ctrlReleased && event->isAutoRepeat()
            && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up))
            ++repeatsAfterCtrl;
    });
    qApp->installEventFilter(repeats);
    const auto press = [&](const char *how, const QString &keys) {
        QProcess xdotoolRun;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, display);
        xdotoolRun.setProcessEnvironment(environment);
        xdotoolRun.start(xdotool, { QString::fromLatin1(how), keys });
        return xdotoolRun.waitForFinished(20000) && xdotoolRun.exitCode() == 0;
    };
    const auto letGo = qScopeGuard([&] { press("keyup", u"ctrl+"_s + key); });
    QVERIFY(press("keydown", u"ctrl+"_s + key));
    // Held on, the rows go on moving, well past the first press.
    QVERIFY2(QTest::qWaitFor([&] { return moved() >= 5; }, 20000),
             qPrintable(u"moved %1 places while held"_s.arg(moved())));
    if (ctrlFirst) {
        QVERIFY(press("keyup", u"ctrl"_s));
        QVERIFY(QTest::qWaitFor([&] { return ctrlReleased; }, 20000));
        // The arrow goes on repeating, and the rows stay where they were.
        QVERIFY2(QTest::qWaitFor([&] { return repeatsAfterCtrl >= 10; }, 20000),
                 qPrintable(u"%1 repeats after Ctrl was let go"_s.arg(repeatsAfterCtrl)));
        QCOMPARE(moved(), movedAtCtrlRelease);
        QVERIFY(press("keyup", key));
    } else {
        QVERIFY(press("keyup", u"ctrl+"_s + key));
    }
    QVERIFY(QTest::qWaitFor([&] { return released; }, 20000));
    const int atRelease = moved();
    // Whatever is still queued is handled: nothing moves any more.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCOMPARE(moved(), atRelease);
    QVERIFY(atRelease > 0 && atRelease < first);
    if (!ctrlFirst)
        return;
    // The cursor and the selection stayed with the moved row; the arrow
    // pressed anew moves the cursor.
    const int at = int(rows(m_list).indexOf(moving));
    QCOMPARE(m_list->currentRow(), at);
    QCOMPARE(m_list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(m_list->selectionModel()->selectedRows().constFirst().row(), at);
    QVERIFY(press("key", key));
    QVERIFY(QTest::qWaitFor([&] { return m_list->currentRow() == at + step; }, 20000));
    QCOMPARE(moved(), atRelease);
}

// Presses or lets go of Ctrl on the keyboard the platform asks: Windows'
// own, elsewhere the one Qt keeps from the keys it is handed. What the
// keyboard then says.
static Qt::KeyboardModifiers holdCtrl(QWindow *window, bool down)
{
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == u"windows") {
        ::keybd_event(VK_CONTROL, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
        // Once the key has come through, the keyboard says so; the caller
        // compares what it says in the end.
        const bool through = QTest::qWaitFor([down] {
            return bool(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) == down;
        });
        Q_UNUSED(through);
        return QGuiApplication::queryKeyboardModifiers();
    }
#endif
    if (down)
        QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
    else
        QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::processEvents();
    return QGuiApplication::queryKeyboardModifiers();
}

// Sends a key as the system delivers it: the shortcut is asked first, and
// the press goes to the widget only when the shortcut did not take it.
// Whether the shortcut ran.
static bool deliverKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers, ulong stamp,
                       bool repeat)
{
    if (qt_sendShortcutOverrideEvent(to, stamp, key, modifiers, QString(), repeat))
        return true;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
    press.setTimestamp(stamp);
    QApplication::sendEvent(to, &press);
    return false;
}

// Repeats of a held Ctrl+Up or Ctrl+Down that queued up while a move was
// being done (a very long list) are taken from the shortcut and the list
// alike, so that the rows stop when the key is let go; a repeat that came
// once the window had caught up moves the rows, and a key pressed anew
// always does. However the platform stamps them, and on the keypad too.
void tst_MainWindow::heldKeyStopsWhenLetGo()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, stamps);

    const QStringList paths = listTenRows();
    QCOMPARE(paths.size(), 10);
    const int step = key == Qt::Key_Down ? 1 : -1;
    const int first = step > 0 ? 0 : int(paths.size()) - 1;
    m_list->setCurrentRow(first, QItemSelectionModel::NoUpdate);
    const QString moving = paths.at(first);
    const auto moved = [&] { return (int(rows(m_list).indexOf(moving)) - first) * step; };

    const Qt::KeyboardModifiers modifiers =
            Qt::ControlModifier | (keypad ? Qt::KeypadModifier : Qt::NoModifier);
    // Ctrl held on the keyboard all along.
    QCOMPARE(holdCtrl(m_window->windowHandle(), true), Qt::ControlModifier);
    const auto letGoOfCtrl = qScopeGuard([this] { holdCtrl(m_window->windowHandle(), false); });
    QElapsedTimer clock;
    clock.start();
    const ulong pressedAt = 5000000;
    // The first repeat comes half a second after the press, then one every
    // 33 ms; a repeat made now, as the X server and Windows stamp it.
    const auto stampOf = [&](int repeat) -> ulong {
        if (stamps == u"wayland")
            return pressedAt;
        const ulong made = pressedAt + 500 + ulong(repeat) * 33;
        return qMax(made, pressedAt + ulong(clock.elapsed()));
    };

    QVERIFY(deliverKey(m_list, key, modifiers, pressedAt, false));
    QCOMPARE(moved(), 1);
    // Five repeats waiting behind that move: none of them moves the rows,
    // neither by the shortcut nor by the list's own handling of the key.
    for (int repeat = 0; repeat < 5; ++repeat)
        QVERIFY(!deliverKey(m_list, key, modifiers, stampOf(repeat), true));
    QCOMPARE(moved(), 1);

    // Held on while the window keeps up, each repeat moves the rows.
    for (int repeat = 5; repeat < 8; ++repeat) {
        QVERIFY(QTest::qWaitFor(
                [&] { return deliverKey(m_list, key, modifiers, stampOf(repeat), true); }));
    }
    QCOMPARE(moved(), 4);

    // Let go behind a queue of repeats; pressed again three times quickly,
    // before the window caught up, the rows move three times.
    QVERIFY(!deliverKey(m_list, key, modifiers, stampOf(8), true));
    for (int press = 0; press < 3; ++press)
        QVERIFY(deliverKey(m_list, key, modifiers, stampOf(9 + press), false));
    QCOMPARE(moved(), 7);

    // Other keys are never held back.
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    other.setTimestamp(pressedAt);
    other.ignore();
    QApplication::sendEvent(m_list, &other);
    QVERIFY(!other.isAccepted());
}

void tst_MainWindow::letGoOfCtrlEndsHeldMove_data()
{
    // How a platform stamps the repeats of an arrow held on after Ctrl was
    // let go: the X server, Windows and Qt 6.11's Wayland client without
    // Ctrl, Qt 6.4's Wayland client with the first press's modifiers and
    // time. On a busy machine Qt may read the X server's release before
    // the press of the same time has come, and marks neither a repeat.
    addHeldKeyRows({ u"x11"_s, u"x11 busy"_s, u"wayland 6.4"_s, u"wayland 6.11"_s, u"windows"_s });
}

// Letting go of Ctrl ends a held Ctrl+Up or Ctrl+Down: the arrow's repeats
// that follow move neither the rows nor the cursor, and leave the
// selection as it was, however the platform stamps them, while the window
// keeps up with them and while they queue. A fresh press of the arrow moves
// the cursor.
void tst_MainWindow::letGoOfCtrlEndsHeldMove()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, stamps);

    const QStringList paths = listTenRows();
    QCOMPARE(paths.size(), 10);
    const int step = key == Qt::Key_Down ? 1 : -1;
    // A block of two rows in the middle, the cursor on its second row, and
    // a row apart.
    m_list->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
    m_list->setCurrentRow(5, QItemSelectionModel::Select);
    m_list->item(8)->setSelected(true);
    const auto selected = [this] {
        QList<int> chosen;
        for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
            chosen.append(index.row());
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    };

    const Qt::KeyboardModifiers pad = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    const ulong pressedAt = 5000000;
    ulong madeAt = pressedAt;
    const auto stampOf = [&] { return stamps.startsWith(u"wayland 6.4") ? pressedAt : ++madeAt; };
    // What the platform stamps on a repeat once Ctrl is up.
    const Qt::KeyboardModifiers afterCtrl =
            pad | (stamps == u"wayland 6.4" ? Qt::ControlModifier : Qt::NoModifier);
    // The keyboard, as the platform reads it.
    const auto ctrl = [this](QEvent::Type type) {
        return holdCtrl(m_window->windowHandle(), type == QEvent::KeyPress);
    };
    // The list caught up with every key so far.
    const auto caughtUp = [this] {
        const auto timers = m_list->findChildren<QTimer *>();
        return std::none_of(timers.cbegin(), timers.cend(),
                            [](const QTimer *timer) { return timer->isActive(); });
    };
    const auto repeat = [&](Qt::KeyboardModifiers modifiers) {
        if (stamps.startsWith(u"x11")) {
            // The X server's repeats come as a release and a press of one
            // time.
            const bool marked = stamps == u"x11";
            const ulong at = stampOf();
            QKeyEvent up(QEvent::KeyRelease, key, modifiers, QString(), marked);
            up.setTimestamp(at);
            QApplication::sendEvent(m_list, &up);
            return deliverKey(m_list, key, modifiers, at, marked);
        }
        return deliverKey(m_list, key, modifiers, stampOf(), true);
    };

    QCOMPARE(ctrl(QEvent::KeyPress), Qt::ControlModifier);
    QVERIFY(deliverKey(m_list, key, Qt::ControlModifier | pad, stampOf(), false));
    QVERIFY(QTest::qWaitFor(caughtUp));
    QVERIFY(repeat(Qt::ControlModifier | pad));
    const QStringList order = rows(m_list);
    const int cursor = m_list->currentRow();
    const QList<int> chosen = selected();
    QCOMPARE(cursor, 5 + 2 * step);
    QCOMPARE(chosen.size(), 3);

    QCOMPARE(ctrl(QEvent::KeyRelease), Qt::NoModifier);
    // Queued behind the release, and then one at a time, each after the
    // window caught up.
    QVERIFY(!repeat(afterCtrl));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(QTest::qWaitFor(caughtUp));
        QVERIFY(!repeat(afterCtrl));
    }
    QCOMPARE(rows(m_list), order);
    QCOMPARE(m_list->currentRow(), cursor);
    QCOMPARE(selected(), chosen);

    // Ctrl pressed again while the arrow is still held does not start the
    // move again.
    ctrl(QEvent::KeyPress);
    QVERIFY(QTest::qWaitFor(caughtUp));
    QVERIFY(!repeat(Qt::ControlModifier | pad));
    ctrl(QEvent::KeyRelease);
    QCOMPARE(rows(m_list), order);

    QKeyEvent letGo(QEvent::KeyRelease, key, pad, QString(), false);
    QApplication::sendEvent(m_list, &letGo);
    QVERIFY(QTest::qWaitFor(caughtUp));
    QVERIFY(!deliverKey(m_list, key, pad, stampOf(), false));
    QCOMPARE(m_list->currentRow(), cursor + step);
    QCOMPARE(selected(), QList<int> { cursor + step });
    QCOMPARE(rows(m_list), order);
}

namespace {

// What UI Automation on Windows takes for a control's automation id: the
// object names, or else the class names, from the application down.
QString automationId(const QObject *object)
{
    QStringList parts;
    for (; object; object = object->parent())
        parts.prepend(object->objectName().isEmpty()
                              ? QString::fromLatin1(object->metaObject()->className())
                              : object->objectName());
    return u"QApplication."_s + parts.join(u'.');
}

// Every control under the top-level widget that a screen reader or a UI
// test can reach, with an automation id shared by another.
QStringList sharedIds(const QWidget *top)
{
    QMultiHash<QString, const QWidget *> byId;
    const auto widgets = top->findChildren<QWidget *>();
    for (const QWidget *widget : widgets)
        byId.insert(automationId(widget), widget);
    QStringList shared;
    for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
        if (byId.count(it.key()) > 1 && !shared.contains(it.key()))
            shared.append(it.key());
    }
    return shared;
}

} // namespace

// Each control has an automation id of its own that says what it is: the
// window's controls and the JSON dialog's are named.
void tst_MainWindow::automationIds()
{
    QCOMPARE(sharedIds(m_window.get()), QStringList());
    const QStringList named { u"addFromJsonButton"_s, u"removeSelectedButton"_s,
                              u"clearButton"_s,       u"browseButton"_s,
                              u"buildButton"_s,       u"outDirLabel"_s,
                              u"outNameLabel"_s,      u"browserPane"_s,
                              u"listPane"_s,          u"splitter"_s,
                              u"hintLabel"_s };
    for (const QString &name : named)
        QVERIFY2(m_window->findChild<QWidget *>(name), qPrintable(name));
    // Every button and label the window made is named.
    for (const QWidget *control : m_window->findChildren<QWidget *>()) {
        if (qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QLabel *>(control))
            QVERIFY2(!control->objectName().isEmpty(), qPrintable(automationId(control)));
    }

    QStringList inDialog = { u"unset"_s };
    QString fieldId;
    ModalAnswerer answerer;
    answerer.queue([&](QWidget *modal) {
        inDialog = sharedIds(modal);
        if (auto *field = modal->findChild<QWidget *>(u"jsonField"_s))
            fieldId = automationId(field);
        modal->close();
    });
    button(u"Add from JSON\u2026"_s)->click();
    QCOMPARE(inDialog, QStringList());
    QVERIFY2(fieldId.endsWith(u".jsonPasteDialog.jsonField"_s), qPrintable(fieldId));
}

void tst_MainWindow::oneFocusEventOnEntry_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("row"); // the row the cursor lands on

    QTest::newRow("browser") << u"browser"_s << u"gamma.txt"_s;
    QTest::newRow("list") << u"list"_s << u"{h}/alpha.txt"_s;
}

// Entering a view raises one focus event for the row it lands on, not one
// from each part of Qt and the program that has a say in it.
void tst_MainWindow::oneFocusEventOnEntry()
{
    QFETCH(QString, view);
    QFETCH(QString, row);
    row.replace(u"{h}"_s, m_homePath);

    QWidget *target = m_list;
    if (view == u"browser") {
        target = m_browser;
        m_browser->selectionModel()->setCurrentIndex(browserIndex(row),
                                                     QItemSelectionModel::NoUpdate);
    } else {
        addFilesToList(m_list, { home(u"alpha.txt"_s), home(u"beta.txt"_s) });
    }
    giveFocus(button(u"Add Selected \u2192"_s));
    accessibilityEvents.clear();
    const auto restore = listenAsScreenReader();
    if (!QAccessible::isActive())
        QSKIP("This Qt reports focus and states only to a running screen reader");

    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // Whatever is said late is said once the events queued now are handled.
    QTRY_VERIFY(accessibilityEvents.contains(u"focus: "_s + row));
    QCoreApplication::processEvents();
    QCOMPARE(accessibilityEvents.filter(u"focus: "_s + row).size(), 1);
}

void tst_MainWindow::deleteSaysRowTakingPlace_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("said"); // the row named, of a b c d e

    QTest::newRow("cursor row in the middle") << QList<int> {} << 1 << u"c"_s;
    QTest::newRow("cursor row at the end") << QList<int> {} << 4 << u"d"_s;
    QTest::newRow("cursor row at the top") << QList<int> {} << 0 << u"b"_s;
    QTest::newRow("selected rows apart") << QList<int> { 1, 3 } << 3 << u"c"_s;
    QTest::newRow("selected block to the end") << QList<int> { 2, 3, 4 } << 2 << u"b"_s;
}

// After Delete, the first and only focus event names the row that took the
// removed row's place, which is the row the cursor is then on.
void tst_MainWindow::deleteSaysRowTakingPlace()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, cursor);
    QFETCH(QString, said);

    QStringList paths;
    for (const QChar c : u"abcde"_s) {
        paths.append(home(u"sub/del/"_s + c + u".txt"_s));
        QVERIFY(TestHelpers::writeFile(paths.last(), "d"));
    }
    addFilesToList(m_list, paths);
    giveFocus(m_list);
    m_list->setCurrentRow(cursor, QItemSelectionModel::NoUpdate);
    for (const int row : std::as_const(selected))
        m_list->item(row)->setSelected(true);
    QCoreApplication::processEvents();
    accessibilityEvents.clear();
    const auto restore = listenAsScreenReader();
    if (!QAccessible::isActive())
        QSKIP("This Qt reports focus and states only to a running screen reader");

    QTest::keyClick(m_list, Qt::Key_Delete);
    const QString expected = home(u"sub/del/"_s + said + u".txt"_s);
    QCOMPARE(m_list->currentItem()->text(), expected);
    QCoreApplication::processEvents();
    QCOMPARE(accessibilityEvents.filter(u"focus: "_s), QStringList { u"focus: "_s + expected });
}

void tst_MainWindow::namesNeverLookAlike_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("other");

    // Drawn as nothing.
    for (const char16_t hidden :
         { u'\u200b', u'\u200c', u'\u200d', u'\u2060', u'\ufeff', u'\u00ad', u'\u034f', u'\u180e',
           u'\u2061', u'\u3164', u'\ufe0f', u'\u0001', u'\u007f', u'\u0085', u'\u001b' })
        QTest::addRow("U+%04X", uint(hidden)) << u"a"_s + QChar(hidden) + u"b.txt"_s << u"ab.txt"_s;
    QTest::newRow("tag character") << u"a\U000E0041b.txt"_s << u"ab.txt"_s;
    QTest::newRow("unpaired surrogate")
            << u"a"_s + QChar(0xd800) + u"b.txt"_s << u"a"_s + QChar(0xdc00) + u"b.txt"_s;
    QTest::newRow("two zero width spaces") << u"a\u200b\u200bb.txt"_s << u"a\u200bb.txt"_s;
    // Drawn as another character.
    QTest::newRow("no-break space") << u"a\u00a0b.txt"_s << u"a b.txt"_s;
    QTest::newRow("narrow no-break space") << u"a\u202fb.txt"_s << u"a b.txt"_s;
    QTest::newRow("thin space") << u"a\u2009b.txt"_s << u"a b.txt"_s;
    QTest::newRow("ideographic space") << u"a\u3000b.txt"_s << u"a  b.txt"_s;
    QTest::newRow("tab") << u"a\tb.txt"_s << u"a b.txt"_s;
    QTest::newRow("carriage return") << u"r\rx.txt"_s << u"rx.txt"_s;
    QTest::newRow("line feed and line separator") << u"a\nb.txt"_s << u"a\u2028b.txt"_s;
    QTest::newRow("line feed and paragraph separator") << u"a\nb.txt"_s << u"a\u2029b.txt"_s;
    QTest::newRow("carriage return and line feed") << u"a\rb.txt"_s << u"a\nb.txt"_s;
    // Reordering the text, or breaking its line.
    QTest::newRow("right-to-left override") << u"report\u202etxt.exe"_s << u"reportexe.txt"_s;
    QTest::newRow("right-to-left override, drawn") << u"r\u202eabc.txt"_s << u"rtxt.cba"_s;
    for (const char16_t bidi : { u'\u200e', u'\u200f', u'\u061c', u'\u2066', u'\u2069', u'\u202c' })
        QTest::addRow("U+%04X", uint(bidi)) << u"a"_s + QChar(bidi) + u"b.txt"_s << u"ab.txt"_s;
    QTest::newRow("line separator") << u"a\u2028b.txt"_s << u"a"_s;
    QTest::newRow("paragraph separator") << u"a\u2029b.txt"_s << u"a"_s;
    QTest::newRow("a mark's own text") << u"a\u27e6U+200B\u27e7b.txt"_s << u"a\u200bb.txt"_s;
}

// No two names look alike: not in the list's rows, not in the tool tip
// shown on hover, not in the browser, not to a screen reader, which skips
// what draws as nothing. What the rows hold stays the path.
void tst_MainWindow::namesNeverLookAlike()
{
    QFETCH(QString, name);
    QFETCH(QString, other);

    const QStringList paths { u"/t/"_s + name, u"/t/"_s + other };
    for (const QString &path : paths)
        m_list->addItem(FileListItem::create(path));
    m_list->resize(700, 300);
    for (int row = 0; row < 2; ++row) {
        const QListWidgetItem *item = m_list->item(row);
        for (const int role : { int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::UserRole) })
            QCOMPARE(item->data(role).toString(), paths.at(row));
    }

    const auto painted = [](const QAbstractItemView *view, const QModelIndex &index) {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = QRect(0, 0, 700, 40);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view->itemDelegateForIndex(index)->paint(&painter, option, index);
        return image;
    };
    const QModelIndex first = m_list->model()->index(0, 0);
    const QModelIndex second = m_list->model()->index(1, 0);
    QVERIFY(painted(m_list, first) != painted(m_list, second));

    // The tool tip, as hovering shows it.
    const auto tipShown = [this](int row) {
        const QRect rect = m_list->visualRect(m_list->model()->index(row, 0));
        QHelpEvent hover(QEvent::ToolTip, rect.center(),
                         m_list->viewport()->mapToGlobal(rect.center()));
        QCoreApplication::sendEvent(m_list->viewport(), &hover);
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (widget->objectName() == u"qtooltip_label" && widget->isVisible())
                return widget->grab().toImage();
        }
        return QImage();
    };
    const QImage firstTip = tipShown(0);
    QVERIFY(!firstTip.isNull());
    QVERIFY(firstTip != tipShown(1));
    QToolTip::hideText();

    // What a screen reader is told, with what speech skips left out and
    // every space read as a space.
    const auto heard = [](QAccessibleInterface *cell) {
        QString said;
        const QString text =
                cell->text(QAccessible::Name) + u'\n' + cell->text(QAccessible::Description);
        for (const char32_t c : text.toUcs4()) {
            if (QChar::isSpace(c)) {
                said.append(u' ');
                continue;
            }
            const bool ignorable = c == 0x034f || c == 0x115f || c == 0x1160 || c == 0x17b4
                    || c == 0x17b5 || (c >= 0x180b && c <= 0x180f) || c == 0x3164
                    || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xffa0
                    || (c >= 0xe0000 && c <= 0xe0fff);
            if (QChar::isPrint(c) && !ignorable)
                said.append(QString::fromUcs4(&c, 1));
        }
        return said;
    };
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(m_list);
    QVERIFY(listInterface && listInterface->childCount() == 2);
    QCOMPARE(listInterface->child(0)->text(QAccessible::Name), paths.at(0));
    QCOMPARE(listInterface->child(1)->text(QAccessible::Name), paths.at(1));
    QVERIFY2(heard(listInterface->child(0)) != heard(listInterface->child(1)),
             qPrintable(heard(listInterface->child(0))));

    // The browser's names, where the files can be made: not with half of
    // a UTF-16 pair on Linux, nor with a control character on Windows.
    if (!name.isValidUtf16() || !other.isValidUtf16())
        return;
#ifdef Q_OS_WIN
    const auto control = [](QChar c) { return c.unicode() < 0x20; };
    if (std::any_of(name.cbegin(), name.cend(), control)
        || std::any_of(other.cbegin(), other.cend(), control))
        return;
#endif
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &file : { name, other })
        QVERIFY(TestHelpers::writeFile(QDir(folder.path()).filePath(file), "x"));
    m_browser->setRootIndex(m_model->setRootPath(folder.path()));
    QTRY_COMPARE(m_model->rowCount(m_browser->rootIndex()), 2);
    const QModelIndex nameIndex = m_model->index(QDir(folder.path()).filePath(name));
    const QModelIndex otherIndex = m_model->index(QDir(folder.path()).filePath(other));
    QCOMPARE(m_model->data(nameIndex).toString(), name);
    QVERIFY(painted(m_browser, nameIndex) != painted(m_browser, otherIndex));
    const auto browserHeard = [](const QModelIndex &index) -> QString {
        return index.data().toString() + u'\n'
                + index.data(Qt::AccessibleDescriptionRole).toString();
    };
    QVERIFY(browserHeard(nameIndex) != browserHeard(otherIndex));
}

void tst_MainWindow::dialogsShowTheirTitles_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("dialog");

    for (const char *language : { "en", "es" }) {
        for (const char *dialog : { "error box", "JSON dialog" })
            QTest::addRow("%s, %s", language, dialog)
                    << QString::fromLatin1(language) << QString::fromLatin1(dialog);
    }
}

// The error boxes and the JSON dialog are wide enough for the window
// manager to show their whole title, in English and in Spanish; the suite
// runs this at a scale factor of 2 as well.
void tst_MainWindow::dialogsShowTheirTitles()
{
    QFETCH(QString, language);
    QFETCH(QString, dialog);

    QTranslator translator;
    if (language == u"es") {
        QVERIFY(translator.load(u":/i18n/tessaro_es.qm"_s));
        QCoreApplication::installTranslator(&translator);
    }
    const auto removeTranslator =
            qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });

    QString title;
    int width = 0;
    int needed = 0;
    int boldTitle = 0;
    const auto measure = [&](QWidget *modal) {
        title = modal->windowTitle();
        width = modal->width();
        needed = std::min(DialogTitleRoom::widthFor(modal),
                          modal->screen()->availableGeometry().width());
        QFont bold = modal->font();
        bold.setBold(true);
        boldTitle = QFontMetrics(bold).horizontalAdvance(title);
    };
    ModalAnswerer answerer;
    if (dialog == u"error box") {
        answerer.queue(ModalAnswerer::typeText(u"[1,"_s));
        answerer.queue([&](QWidget *box) {
            measure(box);
            box->close();
        });
        answerer.queue(ModalAnswerer::cancel());
    } else {
        answerer.queue([&](QWidget *modal) {
            measure(modal);
            modal->close();
        });
    }
    TestHelpers::invoke(m_window.get(), "onAddFromJson");
    QVERIFY(!title.isEmpty());
    QCOMPARE(title == u"Invalid JSON" || title == u"Paste JSON array", language == u"en");
    QVERIFY2(width >= needed, qPrintable(u"%1: %2 < %3"_s.arg(title).arg(width).arg(needed)));
    QVERIFY(width > boldTitle || width == m_window->screen()->availableGeometry().width());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
