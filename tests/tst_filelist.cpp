// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "addfilestolist.h"
#include "filelistitem.h"
#include "filelistwidget.h"
#include "filenames.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <numeric>
#include <QtTest>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>

#include <optional>
#endif

using namespace Qt::StringLiterals;
using TestHelpers::rows;

namespace {

// The rows as moving them one at a time leaves them: each selected row in
// turn, from the edge it moves towards, trades places with its neighbour,
// unless that is the edge or a selected row that stayed.
struct OneByOneList
{
    // The two lists run in parallel: selected.at(i) speaks of rows.at(i), so each swap has to be
    // made in both. Texts must be distinct, since the cursor is looked up by its text.
    QStringList rows;
    QList<bool> selected;
    // Held as the row's text and not as its number, so it needs no update when rows trade places.
    // An empty string means no cursor row: indexOf() then gives -1, because no row has an empty
    // text.
    QString cursor;

    // The row reported afterwards, as the list reports it.
    int move(int step)
    {
        const qsizetype cursorRow = rows.indexOf(cursor);
        // With no selection the cursor row becomes the selection and stays so after the call, just
        // as the tested list leaves it. With neither there is nothing to move and the answer is
        // -1.
        if (!selected.contains(true) && cursorRow >= 0)
            selected[cursorRow] = true;
        if (!selected.contains(true))
            return -1;
        QList<int> chosen;
        for (int row = 0; row < rows.size(); ++row) {
            if (selected.at(row))
                chosen.append(row);
        }
        // The row nearest the edge it moves towards must go first. Going down with rows 1 and 2
        // chosen, 2 has to leave its place before 1 can take it; the other way round, 1 would
        // trade places with a selected row.
        if (step > 0)
            std::reverse(chosen.begin(), chosen.end());
        // The barrier is the place the next row may not enter: at first the one just outside the
        // list, later the place of a row that stayed. Rows a b c d with 0, 1 and 3 chosen, step
        // -1: 0 meets barrier -1 and stays, 1 meets barrier 0 and stays, 3 aims at 2 while the
        // barrier is 1, so it moves. The result is a b d c.
        qsizetype barrier = step < 0 ? -1 : rows.size();
        for (const int row : std::as_const(chosen)) {
            if (row + step == barrier) {
                barrier = row;
                continue;
            }
            rows.move(row, row + step);
            selected.move(row, row + step);
            // A row that did move cannot stop the next one. With rows 2 and 3 going up, 2 lands on
            // 1 and sets the barrier there, while 3 aims at 2 and passes freely.
            barrier = row + step;
        }
        const qsizetype now = rows.indexOf(cursor);
        // The cursor's row is reported if it is among the selected ones, else the topmost selected
        // row. With row 1 selected, the cursor on 3 and a step down, the answer is 2, and the
        // cursor's own row does not count.
        return now >= 0 && selected.at(now) ? int(now) : int(selected.indexOf(true));
    }
};

// A list of plain entries, which need no files behind them.
void fill(QListWidget &list, const QStringList &names, bool fileEntries)
{
    for (const QString &name : names) {
        if (fileEntries)
            list.addItem(FileListItem::create(name));
        else
            list.addItem(name);
    }
}

// Reads the text of the items themselves, so it serves plain string entries too, which fill()
// gives nothing but a text.
QStringList texts(const QListWidget &list)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row)
        result.append(list.item(row)->text());
    return result;
}

// Goes over the selected indexes once and marks their rows, which gives one flag per row in the
// same shape as OneByOneList::selected, so that the two can be compared directly. Rows without a
// mark keep the false they start with.
QList<bool> selectedFlags(const QListWidget &list)
{
    QList<bool> result(list.count(), false);
    const QModelIndexList indexes = list.selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes)
        result[index.row()] = true;
    return result;
}

} // namespace

class tst_FileList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
#ifdef Q_OS_WIN
    void cleanupTestCase();
#endif
    void init();

    void construction();
    void addFiles_data();
    void addFiles();
    void relativePathStoredAsAbsolute();
    void readdAfterClearAndRemove();
    void eachPathStatedOnce();
    void listedPathsFollowTheRows();
    void listedAnswerFollowsEveryChange_data();
    void listedAnswerFollowsEveryChange();
    void unnameablePathsNotListed();
#ifdef Q_OS_WIN
    void prefixedPathsNeverInTheWorkingFolder();
    void addedPathIsTheFileWindowsOpens_data();
    void addedPathIsTheFileWindowsOpens();
#endif
    void hostileStringsAsQtSeesThem_data();
    void hostileStringsAsQtSeesThem();
    void orderIgnoringCase_data();
    void orderIgnoringCase();
    void longestPathReachable_data();
    void longestPathReachable();
    void removeRows_data();
    void removeRows();
    void noSurfaceOfItsOwn();
    void tabLeavesTheList();
    void moveSelectedOrCursorRows_data();
    void moveSelectedOrCursorRows();
    void moveLikeOneByOne_data();
    void moveLikeOneByOne();
    void manyRowsMoveInFewModelChanges_data();
    void manyRowsMoveInFewModelChanges();
    void fewRowsMoveWithoutTheWholeList_data();
    void fewRowsMoveWithoutTheWholeList();
    void removeSelectedOrCursorRow_data();
    void removeSelectedOrCursorRow();

    void drop_data();
    void drop();
    void plainTextRefused();
    void internalMoveKeepsEveryPath_data();
    void internalMoveKeepsEveryPath();

private:
    QString path(const QString &name) const;
    QStringList lettered(const QString &folder, const QString &letters);
    static void setCursorAndSelection(FileListWidget &list, int cursor, const QList<int> &selected);
    void sendDrop(FileListWidget &list, QMimeData *data, const QPoint &pos, bool &accepted,
                  Qt::DropAction &action);

    QTemporaryDir m_dir;
    QString m_savedCwd;
#ifdef Q_OS_WIN
    bool m_shortcuts = false; // whether the shell made the test's shortcuts
#endif
};

QString tst_FileList::path(const QString &name) const
{
    return m_dir.filePath(name);
}

void tst_FileList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *name :
         { "a.txt", "b.txt", "c.txt", "d.txt", "Case/x.txt", "..dots", ".hidden" })
        QVERIFY(TestHelpers::writeFile(path(QString::fromLatin1(name)), name));
    QVERIFY(TestHelpers::writeFile(path(u"\U0001F600 \U0001D11E.txt"_s), "astral"));
    QVERIFY(QDir().mkpath(path(u"folder"_s)));
#ifdef Q_OS_WIN
    // Folders whose names end in a space or a dot, beside their namesakes.
    QVERIFY(TestHelpers::writeFile(path(u"sub/a.txt"_s), "sub"));
    QVERIFY(TestHelpers::writeLiteralFile(path(u"sub /a.txt"_s), "sub space"));
    QVERIFY(TestHelpers::writeFile(path(u"v2/a.txt"_s), "v2"));
    QVERIFY(TestHelpers::writeLiteralFile(path(u"v2./a.txt"_s), "v2 dot"));
    // A name and its namesake with a space at the end (NTFS holds both).
    QVERIFY(TestHelpers::writeFile(path(u"twins/x.txt"_s), "x"));
    QVERIFY(TestHelpers::writeLiteralFile(path(u"twins/x.txt "_s), "x space"));
    // A name with no namesake, and shortcuts, which Windows opens as the
    // files they are, whatever they lead to.
    QVERIFY(TestHelpers::writeFile(path(u"alone/sp.txt"_s), "alone"));
    m_shortcuts = TestHelpers::makeShortcut(path(u"to-folder.lnk"_s), path(u"folder"_s))
            && TestHelpers::makeShortcut(path(u"to-missing.lnk"_s), path(u"missing.txt"_s))
            && TestHelpers::makeShortcut(path(u"to-file.lnk"_s), path(u"b.txt"_s));
#endif
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(path(u"a.txt"_s), path(u"link-to-file"_s)));
    QVERIFY(QFile::link(path(u"folder"_s), path(u"link-to-folder"_s)));
    QVERIFY(QFile::link(path(u"missing"_s), path(u"link-dangling"_s)));
    QVERIFY(TestHelpers::writeFile(path(u"deep/y.txt"_s), "y"));
    QVERIFY(QDir().mkpath(path(u"deep/inner"_s)));
    QVERIFY(QFile::link(path(u"deep/inner"_s), path(u"through"_s)));
#endif
}

#ifdef Q_OS_WIN
// Folders whose names end in a dot are out of Qt's reach.
void tst_FileList::cleanupTestCase()
{
    TestHelpers::removeLiteralTree(m_dir.path());
}
#endif

void tst_FileList::init()
{
    // Qt Test calls init() before each test function and again for each of its data rows, so
    // relative paths start from the test folder even if an earlier test changed the working
    // folder.
    QDir::setCurrent(m_dir.path());
}

void tst_FileList::construction()
{
    FileListWidget list;
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(list.acceptDrops());
    QCOMPARE(list.dragDropMode(), QAbstractItemView::InternalMove);
    QCOMPARE(list.minimumHeight(), 220);
    QCOMPARE(list.count(), 0);
    // A class derived from QListWidget without its own Q_OBJECT macro would report the name
    // QListWidget here.
    QCOMPARE(list.metaObject()->className(), "FileListWidget");
}

void tst_FileList::addFiles_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");

    const QString a = path(u"a.txt"_s), b = path(u"b.txt"_s), c = path(u"c.txt"_s);
    QTest::newRow("empty input") << QStringList { a } << QStringList {} << QStringList { a };
    QTest::newRow("empty string") << QStringList {} << QStringList { QString(), b }
                                  << QStringList { b };
    QTest::newRow("folder") << QStringList {} << QStringList { path(u"folder"_s), a }
                            << QStringList { a };
    QTest::newRow("missing path") << QStringList {} << QStringList { path(u"nope.txt"_s), a }
                                  << QStringList { a };
    QTest::newRow("repeat within one call")
            << QStringList {} << QStringList { a, b, a } << QStringList { a, b };
    QTest::newRow("already listed keeps its place")
            << QStringList { a, b } << QStringList { c, a } << QStringList { a, b, c };
    QTest::newRow("appended after existing rows, in order")
            << QStringList { c } << QStringList { b, a } << QStringList { c, b, a };
#ifdef Q_OS_WIN
    // One file on a disk that ignores case, but another string.
    const QStringList otherCase { path(u"Case/x.txt"_s), path(u"case/x.txt"_s) };
#else
    // No such folder on a case-sensitive disk.
    const QStringList otherCase { path(u"Case/x.txt"_s) };
#endif
    QTest::newRow("other letter case is another row")
            << QStringList { path(u"Case/x.txt"_s) } << QStringList { path(u"case/x.txt"_s) }
            << otherCase;
#ifdef Q_OS_UNIX
    QTest::newRow("symlink to file listed under its own path")
            << QStringList { a } << QStringList { path(u"link-to-file"_s) }
            << QStringList { a, path(u"link-to-file"_s) };
    QTest::newRow("symlink to folder")
            << QStringList {} << QStringList { path(u"link-to-folder"_s) } << QStringList {};
    QTest::newRow("dangling symlink")
            << QStringList {} << QStringList { path(u"link-dangling"_s) } << QStringList {};
    // The system reads through/../y.txt as deep/y.txt; the row would hold
    // the cleaned spelling y.txt, which names no file.
    QTest::newRow("link and .. reaching a file the stored path does not name")
            << QStringList {} << QStringList { m_dir.path() + u"/through/../y.txt"_s }
            << QStringList {};
#endif
    QTest::newRow("unclean spelling of a listed file")
            << QStringList { a } << QStringList { m_dir.path() + u"/folder/../a.txt"_s }
            << QStringList { a };
    QTest::newRow("doubled and dot separators")
            << QStringList {}
            << QStringList { m_dir.path() + u"//b.txt"_s, m_dir.path() + u"/./c.txt"_s,
                             m_dir.path() + u"/Case/./../a.txt"_s }
            << QStringList { b, c, a };
    QTest::newRow("names that only look like dot segments")
            << QStringList {} << QStringList { path(u"..dots"_s), path(u".hidden"_s) }
            << QStringList { path(u"..dots"_s), path(u".hidden"_s) };
    QTest::newRow("NUL inside the path of a listed file")
            << QStringList { a } << QStringList { a + QChar(0) + u".png"_s, a + QChar(0) }
            << QStringList { a };
#ifdef Q_OS_WIN
    // Windows itself drops dots and spaces at the end of a name, and reads
    // the device and literal namespaces of a drive path as the plain path.
    const QString root = m_dir.path();
    QTest::newRow("other spellings Windows reads as one file")
            << QStringList { a }
            << QStringList { a + u"."_s,
                             a + u" . "_s,
                             u"//./"_s + root + u"/a.txt"_s,
                             u"//?/"_s + root + u"/a.txt"_s,
                             QDir::toNativeSeparators(u"//./"_s + root + u"/a.txt."_s),
                             u"//./"_s + root.left(1).toLower() + root.mid(1) + u"/a.txt"_s,
                             root + u"/folder. /../b.txt"_s }
            << QStringList { a, b };
    // The literal prefix keeps the dot: that names the file "c.txt.", not
    // c.txt, and a row would hold it without its prefix.
    QTest::newRow("literal name ending in a dot is not its namesake")
            << QStringList {}
            << QStringList { QDir::toNativeSeparators(u"//?/"_s + root + u"/c.txt."_s) }
            << QStringList {};
    // Only the last name loses its spaces and dots; any other loses one dot.
    QTest::newRow("a folder ending in a space is another folder")
            << QStringList { path(u"sub/a.txt"_s) } << QStringList { path(u"sub /a.txt"_s) }
            << QStringList { path(u"sub/a.txt"_s), path(u"sub /a.txt"_s) };
    QTest::newRow("a folder ending in two dots is the one ending in one")
            << QStringList { path(u"v2../a.txt"_s) }
            << QStringList { path(u"v2/a.txt"_s), path(u"v2.../a.txt"_s) }
            << QStringList { path(u"v2../a.txt"_s), path(u"v2/a.txt"_s) };
    QTest::newRow("a folder ending in one dot is the plain one")
            << QStringList { path(u"sub/a.txt"_s) }
            << QStringList { path(u"sub./a.txt"_s), path(u"sub./a.txt "_s) }
            << QStringList { path(u"sub/a.txt"_s) };
    QTest::newRow("other spellings of new files kept as they came")
            << QStringList { a + u"."_s }
            << QStringList { a, b + u"."_s, u"//./"_s + root + u"/c.txt"_s, c }
            << QStringList { a + u"."_s, b + u"."_s, u"//./"_s + root + u"/c.txt"_s };
#endif
}

void tst_FileList::addFiles()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);

    FileListWidget list;
    addFilesToList(&list, existing);
    // Checks the starting point by itself, so that a wrong starting list is not blamed on the
    // second add.
    QCOMPARE(rows(&list), existing);
    addFilesToList(&list, paths);
    QCOMPARE(rows(&list), expected);

    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem *item = list.item(row);
        QCOMPARE(item->type(), int(QListWidgetItem::Type));
        QCOMPARE(item->text(), expected.at(row));
        QCOMPARE(item->toolTip(), expected.at(row));
        // The stored type is checked because toString() would turn other types into a text as well
        // and hide the difference.
        QCOMPARE(item->data(Qt::UserRole).typeId(), QMetaType::QString);
        QVERIFY(item->icon().isNull());
        // Added rows must not come in selected: moving and removing act on the selection before
        // they look at the cursor row, so a fresh row would be caught by the next command.
        QVERIFY(!item->isSelected());
    }
}

void tst_FileList::relativePathStoredAsAbsolute()
{
    FileListWidget list;
    // init() has made the test folder the working folder, so both spellings come to the same
    // absolute path. The second add then names it in full, which shows that the stored path, and
    // not the relative spelling, is what a repeat is compared with.
    addFilesToList(&list, { u"b.txt"_s, u"./folder/../b.txt"_s });
    QCOMPARE(rows(&list), QStringList { path(u"b.txt"_s) });
    QCOMPARE(list.item(0)->text(), path(u"b.txt"_s));
    QCOMPARE(list.item(0)->toolTip(), path(u"b.txt"_s));
    addFilesToList(&list, { path(u"b.txt"_s) });
    QCOMPARE(list.count(), 1);
}

void tst_FileList::readdAfterClearAndRemove()
{
    FileListWidget list;
    const QString a = path(u"a.txt"_s), b = path(u"b.txt"_s), c = path(u"c.txt"_s);
    addFilesToList(&list, { a, b, c });
    list.clear();
    addFilesToList(&list, { b });
    QCOMPARE(rows(&list), QStringList { b });

    addFilesToList(&list, { a, c });
    // Deleting an item takes it out of its list without a call to any method of FileListWidget.
    // The rows were b, a, c; with b gone they are a, c, so b is added again at the end and a is
    // passed over.
    delete list.item(0);
    addFilesToList(&list, { b, a });
    QCOMPARE(rows(&list), (QStringList { a, c, b }));
}

// A duplicate is found in the seen set, not by asking the disk again for
// each listed row: adding many paths that are all listed stays linear.
void tst_FileList::eachPathStatedOnce()
{
    FileListWidget list;
    QStringList paths;
    for (int i = 0; i < 2000; ++i) {
        const QString name = path(u"many/%1.txt"_s.arg(i));
        QVERIFY(TestHelpers::writeFile(name, QByteArray::number(i)));
        paths.append(name);
    }
    // Two kinds of repeat are tried: here each path comes twice within one call, and in the add
    // below each one is already listed by an earlier call.
    addFilesToList(&list, paths + paths);
    QCOMPARE(list.count(), 2000);
    addFilesToList(&list, paths);
    QCOMPARE(rows(&list), paths);
}

// What an add knows of the listed paths is kept between adds and follows
// every way rows go, move or change: a path whose row went is added again,
// a listed one is not.
void tst_FileList::listedPathsFollowTheRows()
{
    FileListWidget list;
    const QString a = path(u"a.txt"_s), b = path(u"b.txt"_s), c = path(u"c.txt"_s),
                  d = path(u"d.txt"_s);
    addFilesToList(&list, { a, b, c, d });
    list.removeRows({ 1 });
    addFilesToList(&list, { a, b });
    QCOMPARE(rows(&list), (QStringList { a, c, d, b }));

    list.setCurrentRow(0);
    QCOMPARE(list.moveSelectedOrCursorRows(1), 1);
    addFilesToList(&list, { a, c });
    QCOMPARE(rows(&list), (QStringList { c, a, d, b }));

    delete list.takeItem(2);
    list.item(0)->setText(path(u"renamed.txt"_s));
    addFilesToList(&list, { c, d, a, path(u"renamed.txt"_s) });
    QCOMPARE(rows(&list), (QStringList { path(u"renamed.txt"_s), a, b, c, d }));

    delete list.item(1);
    addFilesToList(&list, { b, a });
    QCOMPARE(rows(&list), (QStringList { path(u"renamed.txt"_s), b, c, d, a }));

    list.clear();
    addFilesToList(&list, { b, a });
    QCOMPARE(rows(&list), (QStringList { b, a }));
}

// However rows change, an add passes over exactly the listed files and adds
// back exactly those whose rows went, after them and in the order given;
// paths of one byte a character and of two alike.
void tst_FileList::listedAnswerFollowsEveryChange_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("change");

    for (const char *change :
         { "move runs", "move by one sort", "move one by one", "remove a few", "remove by one sort",
           "remove all but one", "remove all", "clear", "edit by hand", "take and put back",
           "delete by hand", "remove then move", "remove by one sort, then move and remove",
           "remove by one sort, then a row added by hand" })
        QTest::newRow(change) << (qstrncmp(change, "remove by one sort", 18) == 0 ? 6000 : 40)
                              << QString::fromLatin1(change);
}

void tst_FileList::listedAnswerFollowsEveryChange()
{
    QFETCH(int, count);
    QFETCH(QString, change);

    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Every third name needs two bytes a character.
        const QString name = i % 3 == 0 ? u"follow/\u0444\u0430\u0439\u043b-%1.txt"_s.arg(i)
                                        : u"follow/f\u00e9-%1.txt"_s.arg(i);
        paths.append(path(name));
        QVERIFY(TestHelpers::writeFile(paths.last(), "x"));
    }
    FileListWidget list;
    addFilesToList(&list, paths);
    QCOMPARE(rows(&list), paths);

    const auto select = [&](const QList<int> &chosen) {
        list.clearSelection();
        for (const int row : chosen)
            list.item(row)->setSelected(true);
    };
    if (change == u"move runs") {
        select({ 3, 4, 5, 20 });
        QVERIFY(list.moveSelectedOrCursorRows(-1) >= 0);
    } else if (change == u"move by one sort") {
        QList<int> every;
        for (int row = 1; row < count; row += 2)
            every.append(row);
        select(every);
        QVERIFY(list.moveSelectedOrCursorRows(1) >= 0);
    } else if (change == u"move one by one") {
        list.insertItem(7, u"plain row"_s);
        select({ 6, 7, 8 });
        QVERIFY(list.moveSelectedOrCursorRows(1) >= 0);
    } else if (change == u"remove a few") {
        list.removeRows({ 0, 9, count - 1 });
    } else if (change.startsWith(u"remove by one sort")) {
        // Many rows gone at once are filed again only when the list is next
        // asked; what changes meanwhile is counted all the same.
        QList<int> half;
        for (int row = count / 4; row < 3 * count / 4; ++row)
            half.append(row);
        list.removeRows(half);
        if (change.endsWith(u"move and remove")) {
            select({ 0, 1 });
            QVERIFY(list.moveSelectedOrCursorRows(1) >= 0);
            list.removeRows({ 5, 6 });
        } else if (change.endsWith(u"by hand")) {
            QVERIFY(TestHelpers::writeFile(path(u"c.txt"_s), "c"));
            list.addItem(FileListItem::create(path(u"c.txt"_s)));
        }
    } else if (change == u"remove all but one") {
        QList<int> all(count - 1);
        std::iota(all.begin(), all.end(), 0);
        list.removeRows(all);
    } else if (change == u"remove all") {
        QList<int> all(count);
        std::iota(all.begin(), all.end(), 0);
        list.removeRows(all);
    } else if (change == u"clear") {
        list.clear();
    } else if (change == u"edit by hand") {
        list.item(2)->setText(path(u"a.txt"_s));
        list.item(5)->setData(Qt::DisplayRole, path(u"b.txt"_s));
    } else if (change == u"take and put back") {
        QListWidgetItem *taken = list.takeItem(10);
        delete list.takeItem(11);
        list.insertItem(0, taken);
    } else if (change == u"delete by hand") {
        delete list.item(4);
        delete list.item(count - 2);
    } else if (change == u"remove then move") {
        list.removeRows({ 1, 2 });
        select({ 0 });
        QVERIFY(list.moveSelectedOrCursorRows(1) >= 0);
    }

    QStringList expected = texts(list);
    QStringList extra { path(u"a.txt"_s), path(u"b.txt"_s) };
    if (QFileInfo::exists(path(u"c.txt"_s)))
        extra.append(path(u"c.txt"_s));
    for (const QString &p : paths + extra) {
        if (!expected.contains(p))
            expected.append(p);
    }
    addFilesToList(&list, paths + extra + paths);
    QCOMPARE(texts(list), expected);
}

// A path the system cannot be given exactly is passed over like a missing
// file, so that no row, and no header in the output, stands for a file
// other than the one it names. On Unix, UTF-8 has no bytes for half of a
// UTF-16 pair: the bytes Qt would hand on name another file. (Windows names
// are UTF-16: there such a path names a file of its own, and there is none
// here.)
void tst_FileList::unnameablePathsNotListed()
{
    const QString replaced = path(u"e\ufffd"_s), question = path(u"e?"_s);
    QVERIFY(TestHelpers::writeFile(replaced, "replacement character"));
#ifdef Q_OS_UNIX
    QVERIFY(TestHelpers::writeFile(question, "question mark"));
#endif
    const QString high = path(u"e"_s) + QChar(0xd800), low = path(u"e"_s) + QChar(0xdfff);
    const QString relativeHigh = u"folder/../e"_s + QChar(0xd800);

    FileListWidget list;
    addFilesToList(&list, { high, low, relativeHigh, replaced });
    QCOMPARE(rows(&list), QStringList { replaced });
}

#ifdef Q_OS_WIN
// Qt reads "\\?\Volume{…}\x" and "\\?\UNC\server\share\x" as paths
// relative to the working folder, where decoys lie: a path is listed as the
// file the system means, or not at all.
void tst_FileList::prefixedPathsNeverInTheWorkingFolder()
{
    const QString drive = QDir::toNativeSeparators(m_dir.path().left(3));
    wchar_t name[MAX_PATH] = {};
    const QString volume = GetVolumeNameForVolumeMountPointW(
                                   reinterpret_cast<const wchar_t *>(drive.utf16()), name, MAX_PATH)
            ? QString::fromWCharArray(name).chopped(1)
            : u"\\\\?\\Volume{00000000-0000-0000-0000-000000000001}"_s;
    const QString rest = QDir::toNativeSeparators(path(u"a.txt"_s).mid(2));
    const QStringList spellings { volume + rest, u"\\\\?\\UNC\\localhost\\no-share\\a.txt"_s,
                                  u"\\\\?\\pipe\\a.txt"_s };

    QTemporaryDir working;
    QVERIFY(working.isValid());
    for (const QString &spelling : spellings)
        QVERIFY(TestHelpers::writeFile(
                working.filePath(QDir::fromNativeSeparators(spelling.mid(4))), "decoy"));
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });

    FileListWidget list;
    addFilesToList(&list, spellings);
    const QStringList listed = rows(&list);
    QVERIFY2(listed.isEmpty() || listed == QStringList { path(u"a.txt"_s) },
             qPrintable(listed.join(u", "_s)));
}
#endif

#ifdef Q_OS_WIN
namespace {

struct Identity
{
    quint64 device = 0;
    quint64 index = 0;
    bool operator==(const Identity &other) const
    {
        return device == other.device && index == other.index;
    }
};

std::optional<Identity> identityOf(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info))
        return std::nullopt;
    return Identity { info.dwVolumeSerialNumber,
                      (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
}

} // namespace

void tst_FileList::addedPathIsTheFileWindowsOpens_data()
{
    QTest::addColumn<QString>("text"); // as handed over; <T> is the test folder
    QTest::addColumn<bool>("listed"); // whether a row must come of it

    QTest::newRow("a name ending in a space beside its namesake")
            << u"<T>\\twins\\x.txt "_s << true;
    QTest::newRow("the namesake itself") << u"<T>\\twins\\x.txt"_s << true;
    QTest::newRow("a literal name ending in a space") << u"\\\\?\\<T>\\twins\\x.txt "_s << false;
    QTest::newRow("a folder ending in two dots, then ..") << u"<T>\\v2..\\x\\..\\a.txt"_s << true;
    QTest::newRow("a folder ending in a space, then ..") << u"<T>\\sub \\x\\..\\a.txt"_s << true;
    QTest::newRow("a folder ending in one dot") << u"<T>\\v2.\\a.txt"_s << true;
    QTest::newRow("a literal folder ending in a dot") << u"\\\\?\\<T>\\v2.\\a.txt"_s << true;
    QTest::newRow("a literal folder ending in a space") << u"\\\\?\\<T>\\sub \\a.txt"_s << true;
    QTest::newRow("the device form, a folder ending in two dots")
            << u"\\\\.\\<T>\\v2..\\a.txt"_s << true;
    QTest::newRow("a space at the end, no namesake") << u"<T>\\alone\\sp.txt "_s << true;
    QTest::newRow("dots and spaces at the end, no namesake") << u"<T>\\alone\\sp.txt. . "_s << true;
    // Behind the literal prefix "/" is a character, which no name may hold.
    QTest::newRow("a literal path holding a slash") << u"\\\\?\\<T>/a.txt"_s << false;
    QTest::newRow("a literal path holding a slash in a folder")
            << u"\\\\?\\<T>\\sub/a.txt"_s << false;
    QTest::newRow("a literal share holding a slash")
            << u"\\\\?\\UNC\\localhost\\share/a.txt"_s << false;
    // Only "\\?\" in backslashes is the literal prefix: spelt with a "/" it
    // is read as "\\.\" is.
    QTest::newRow("the literal prefix spelt with slashes") << u"//?/<T>/v2./a.txt"_s << true;
    QTest::newRow("the literal prefix spelt with slashes, a dot at the end")
            << u"//?/<T>/alone/sp.txt."_s << true;
    QTest::newRow("the literal prefix, a dot at the end")
            << u"\\\\?\\<T>\\alone\\sp.txt."_s << false;
    QTest::newRow("a shortcut to a folder") << u"<T>\\to-folder.lnk"_s << true;
    QTest::newRow("a shortcut to a missing file") << u"<T>\\to-missing.lnk"_s << true;
    QTest::newRow("a shortcut to a file") << u"<T>\\to-file.lnk"_s << true;
}

// The row an added text makes is the file CreateFileW opens for that text,
// as the build opens the row: never its namesake, and nothing where the
// system opens no file.
void tst_FileList::addedPathIsTheFileWindowsOpens()
{
    QFETCH(QString, text);
    QFETCH(bool, listed);

    if (text.endsWith(u".lnk"_s) && !m_shortcuts)
        QSKIP("the shell makes no shortcuts here");
    text.replace(u"<T>"_s, QDir::toNativeSeparators(m_dir.path()));
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(text.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    const std::optional<Identity> opened = identityOf(h);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    QVERIFY(opened.has_value() || !listed);

    FileListWidget list;
    addFilesToList(&list, { text });
    const QStringList added = rows(&list);
    QCOMPARE(added.size(), listed ? 1 : 0);
    if (!listed)
        return;
    QFile row(added.first());
    QVERIFY2(row.open(QIODevice::ReadOnly), qPrintable(added.first()));
    QCOMPARE(identityOf(HANDLE(_get_osfhandle(row.handle()))), opened);
}
#endif

// Rows share one size, so the list must make it as wide as its widest
// row, wherever that row is and whatever it is written in.
void tst_FileList::hostileStringsAsQtSeesThem_data()
{
    // The table holds no expected answers. The test asks QFileInfo for them, so the same strings
    // serve on systems that read them differently.
    QTest::addColumn<QString>("spelling");

    const QString root = m_dir.path();
    const QString a = path(u"a.txt"_s);
    QTest::newRow("NUL in the middle") << a + QChar(0) + u".png"_s;
    QTest::newRow("NUL at the end") << a + QChar(0);
    QTest::newRow("NUL alone") << QString(QChar(0));
    QTest::newRow("empty") << QString();
    QTest::newRow("root") << u"/"_s;
    QTest::newRow("trailing separator") << a + u"/"_s;
    QTest::newRow("doubled separator") << root + u"//a.txt"_s;
    QTest::newRow("dot segment") << root + u"/./a.txt"_s;
    QTest::newRow("dot-dot segment") << root + u"/folder/../a.txt"_s;
    QTest::newRow("dot-dot past a file") << root + u"/b.txt/../a.txt"_s;
    QTest::newRow("lone high surrogate") << root + u"/"_s + QChar(0xd800) + u".txt"_s;
    // If the stray half were lost on the way to the disk, the name left would be a.txt, which
    // exists, and the string would pass for a listed file.
    QTest::newRow("lone low surrogate at the end") << root + u"/a.txt"_s + QChar(0xdc00);
    QTest::newRow("5000 characters") << root + u"/"_s + QString(5000, u'x');
    // The piece repeated is 10 characters long, so 500 of them make 5000, but no single name in it
    // is long. Each folder cancels out with the two dots after it, and the row would hold just the
    // short path of a.txt.
    QTest::newRow("5000 characters in short names")
            << root + u"/folder/.."_s.repeated(500) + u"/a.txt"_s;
    QTest::newRow("outside the Basic Multilingual Plane") << path(u"\U0001F600 \U0001D11E.txt"_s);
    QTest::newRow("plain file") << a;
    QTest::newRow("folder") << path(u"folder"_s);
}

// Wherever the list asks the disk without QFileInfo, its verdict on a
// string is the one QFileInfo::isFile() gives. The list's is that verdict
// on the path a row would hold: "b.txt/../a.txt" names no file to the
// system, but the row would hold a.txt, which is one.
void tst_FileList::hostileStringsAsQtSeesThem()
{
    QFETCH(QString, spelling);

    // isRegularFile() is asked only about clean absolute paths. For other spellings the comparison
    // would have no meaning, as those are turned into an absolute path before the disk is asked.
    if (FileNames::isCleanAbsolute(spelling))
        QCOMPARE(FileNames::isRegularFile(spelling), QFileInfo(spelling).isFile());
    const bool isFile =
            !spelling.isEmpty() && QFileInfo(QFileInfo(spelling).absoluteFilePath()).isFile();
    FileListWidget list;
    addFilesToList(&list, { spelling });
    QCOMPARE(list.count(), isFile ? 1 : 0);
}

void tst_FileList::orderIgnoringCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    const QString smile = u"\U0001F600"_s, music = u"\U0001D11E"_s;
    QTest::newRow("equal") << u"/d/a.txt"_s << u"/d/a.txt"_s;
    QTest::newRow("case only") << u"/d/A.txt"_s << u"/d/a.txt"_s;
    QTest::newRow("case before the difference") << u"/D/a.txt"_s << u"/d/b.txt"_s;
    // The order is settled where b meets a, so the capitals further on must not count. The row
    // before it has its capital ahead of the difference, where it must be skipped as equal.
    QTest::newRow("case after the difference") << u"/d/b.TXT"_s << u"/d/a.txt"_s;
    // By plain code units B comes before a, but ignoring case it comes after it. A comparison that
    // forgot to fold the deciding letter gets the opposite sign here.
    QTest::newRow("upper against lower letter") << u"/d/B"_s << u"/d/a"_s;
    // The underscore lies between the capital and the small letters in code order. Folded to small
    // letters it comes before a, folded to capitals it comes after A, so this row shows which way
    // the folding goes.
    QTest::newRow("underscore between the cases") << u"/d/_"_s << u"/d/a"_s;
    QTest::newRow("one the start of the other") << u"/d/a"_s << u"/d/a.txt"_s;
    QTest::newRow("empty") << QString() << u"/d"_s;
    QTest::newRow("pairs of surrogates differing in the second")
            << u"/d/"_s + smile << u"/d/"_s + music;
    // The value 0xd83d is also the first half of the face's pair, so one string is the start of
    // the other and the common part ends in the middle of a character.
    QTest::newRow("lone high surrogate") << u"/d/"_s + QChar(0xd83d) << u"/d/"_s + smile;
    QTest::newRow("non-ASCII letters") << u"/d/Ñandú"_s << u"/d/ñANDÚ"_s;
    QTest::newRow("sharp s and capital sharp s") << u"/d/ß"_s << u"/d/ẞ"_s;
}

// The grouped build's order is that of QStringView::compare() ignoring
// case, however much of the two strings is alike.
void tst_FileList::orderIgnoringCase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);

    // A comparison promises just the sign of its result, not its size, so both sides are brought
    // to -1, 0 or 1 first. The check is made in both directions because an order used for sorting
    // has to turn round when its arguments do.
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    QCOMPARE(sign(FileNames::compareIgnoringCase(a, b)),
             sign(QStringView(a).compare(b, Qt::CaseInsensitive)));
    QCOMPARE(sign(FileNames::compareIgnoringCase(b, a)),
             sign(QStringView(b).compare(a, Qt::CaseInsensitive)));
}

void tst_FileList::longestPathReachable_data()
{
    QTest::addColumn<QString>("longName");
    QTest::addColumn<bool>("removeLongest");
    QTest::addColumn<bool>("fontGrows");

    const QString latin = QString(u"abcdefghijklmnopqrstuvwxyz-WMW"_s).repeated(6);
    // The repeats keep the result within one file name. This piece has 14 characters in 29 bytes
    // of UTF-8, so eight of them make 232 bytes and the ending brings that to 236, below the 255
    // that common file systems allow.
    const QString other = QString(u"файл-ملف-ファイル-"_s).repeated(8);
    QTest::newRow("Latin, not first") << latin << false << false;
    QTest::newRow("other scripts, not first") << other << false << false;
    QTest::newRow("longest removed") << latin << true << false;
    QTest::newRow("font grown after the rows came") << latin << false << true;
}

void tst_FileList::longestPathReachable()
{
    QFETCH(QString, longName);
    QFETCH(bool, removeLongest);
    QFETCH(bool, fontGrows);

    const QString shortPath = path(u"a.txt"_s);
    const QString longPath = path(u"long/"_s + longName + u".txt"_s);
    // Half the long name gives a row that becomes the widest once the longest is gone, yet is
    // clearly narrower than it. The longest is added second, so a width taken from the first row
    // alone would fall short.
    const QString middlePath = path(u"long/"_s + longName.left(longName.size() / 2) + u".txt"_s);
    QVERIFY(TestHelpers::writeFile(longPath, "x"));
    QVERIFY(TestHelpers::writeFile(middlePath, "x"));

    FileListWidget list;
    list.resize(300, 200);
    addFilesToList(&list, { shortPath, longPath, middlePath });
    // Row 1 holds the longest path, as the three were added in the order short, long, middle.
    if (removeLongest)
        delete list.item(1);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    if (fontGrows) {
        QFont font = list.font();
        font.setPointSizeF(font.pointSizeF() * 2);
        list.setFont(font);
        // Lets the events caused by the font change be handled, so that the rows are laid out
        // again before they are measured.
        QCoreApplication::processEvents();
    }

    const QString widest = removeLongest ? middlePath : longPath;
    const QListWidgetItem *item = list.findItems(widest, Qt::MatchExactly).value(0);
    QVERIFY(item);
    const int needed = list.fontMetrics().horizontalAdvance(widest);
    const QRect rect = list.visualItemRect(item);
    // The row is laid out wide enough for the whole path, and the scroll
    // bar goes as far as the row does.
    QVERIFY2(rect.width() >= needed, qPrintable(u"%1 < %2"_s.arg(rect.width()).arg(needed)));
    // The scroll bar's range and the part in view must add up to the width of the row. A row 1500
    // wide in a viewport of 280 needs a maximum of 1220; with less, the end of the path could not
    // be scrolled to.
    QCOMPARE(list.horizontalScrollBar()->maximum() + list.viewport()->width(),
             rect.width() + list.horizontalScrollBar()->minimum());
    if (removeLongest) {
        // No room is left over for the row that went.
        QVERIFY(rect.width() < list.fontMetrics().horizontalAdvance(longPath));
    }
}

// Any set of rows goes, however spread, and the rest keep their order,
// texts and tool tips; both the few-rows and the many-rows ways.
void tst_FileList::removeRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step"); // every step-th row goes
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("one row") << 10 << 1 << 4 << 4;
    // A step of 9 from row 0 to row 9 picks just these two rows, the two ends of the list.
    QTest::newRow("first and last few") << 10 << 9 << 0 << 9;
    // Takes 3000 rows that are all apart from each other, while the next case takes 3000 rows,
    // 1500 to 4499, in one piece. The same number of rows thus goes in the most and in the least
    // scattered way.
    QTest::newRow("every other of many") << 6000 << 2 << 1 << 5999;
    QTest::newRow("a middle half of many") << 6000 << 1 << 1500 << 4499;
    QTest::newRow("all of many") << 6000 << 1 << 0 << 5999;
}

void tst_FileList::removeRows()
{
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(int, first);
    QFETCH(int, last);

    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths.append(path(u"remove/%1.txt"_s.arg(i)));
        QVERIFY(TestHelpers::writeFile(paths.last(), "x"));
    }
    FileListWidget list;
    addFilesToList(&list, paths);
    // The list is shown first, so that the rows go from a view that has already laid them out.
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QList<int> going;
    QStringList expected;
    for (int row = 0; row < count; ++row) {
        if (row >= first && row <= last && (row - first) % step == 0)
            going.append(row);
        else
            expected.append(paths.at(row));
    }
    std::reverse(going.begin(), going.end()); // any order will do
    list.removeRows(going);
    QCOMPARE(rows(&list), expected);
    for (int row = 0; row < list.count(); ++row)
        QCOMPARE(list.item(row)->toolTip(), expected.at(row));
    // Added again, the paths come back at the end.
    addFilesToList(&list, paths);
    QCOMPARE(list.count(), count);
}

void tst_FileList::sendDrop(FileListWidget &list, QMimeData *data, const QPoint &pos,
                            bool &accepted, Qt::DropAction &action)
{
    // Item views receive drags on their viewport, so the events go there, in the order a real drag
    // sends them. No QDrag is running, so the events have no source widget and the list sees a
    // drop from outside. If a check here fails, just this helper returns, and accepted keeps the
    // false its caller gave it.
    QWidget *viewport = list.viewport();
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    accepted = drop.isAccepted();
    action = drop.dropAction();
}

// The list adds nothing to what a list widget declares: every method,
// property and enumeration its meta-object knows is the base's.
void tst_FileList::noSurfaceOfItsOwn()
{
    // The temporary list is gone after this statement, but the meta-object belongs to the class
    // and stays valid.
    const QMetaObject *meta = FileListWidget(nullptr).metaObject();
    QCOMPARE(meta->superClass(), &QListWidget::staticMetaObject);
    // The count includes what is inherited and the offset is where the class's own entries start,
    // so equal numbers mean that there are none. A signal, slot or invokable method added to
    // FileListWidget makes this fail.
    QCOMPARE(meta->methodCount(), meta->methodOffset());
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
    QCOMPARE(meta->enumeratorCount(), meta->enumeratorOffset());
    QCOMPARE(meta->classInfoCount(), meta->classInfoOffset());
}

// Nothing that watches the list for its own ends may keep keys from it:
// Tab goes on to the next control.
void tst_FileList::tabLeavesTheList()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Made without a parent; adding them to the window's layout hands both widgets to the window,
    // which deletes them when the test ends.
    auto *list = new FileListWidget;
    auto *after = new QPushButton(u"After"_s);
    layout->addWidget(list);
    layout->addWidget(after);
    addFilesToList(list, { path(u"a.txt"_s), path(u"b.txt"_s) });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus(Qt::TabFocusReason);
    // Keyboard focus may arrive some time after it is asked for, so the check is repeated for a
    // while. Tab is sent once the list really has the focus.
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
}

QStringList tst_FileList::lettered(const QString &folder, const QString &letters)
{
    QStringList paths;
    for (const QChar c : letters)
        paths.append(path(folder + u'/' + c + u".txt"_s));
    return paths;
}

void tst_FileList::setCursorAndSelection(FileListWidget &list, int cursor,
                                         const QList<int> &selected)
{
    if (cursor < 0)
        list.selectionModel()->clearCurrentIndex();
    else
        list.setCurrentRow(cursor, QItemSelectionModel::NoUpdate);
    // setSelected() in turn does not touch the cursor, so the two can be placed apart from each
    // other.
    for (const int row : selected)
        list.item(row)->setSelected(true);
}

void tst_FileList::moveSelectedOrCursorRows_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("cursor"); // -1: no cursor row
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("order"); // rows a b c d afterwards
    QTest::addColumn<int>("place"); // the row reported afterwards

    QTest::newRow("one row up") << QList<int> { 2 } << -1 << -1 << u"acbd"_s << 1;
    QTest::newRow("one row down") << QList<int> { 1 } << -1 << 1 << u"acbd"_s << 2;
    QTest::newRow("first row up stays") << QList<int> { 0 } << -1 << -1 << u"abcd"_s << 0;
    QTest::newRow("last row down stays") << QList<int> { 3 } << -1 << 1 << u"abcd"_s << 3;
    QTest::newRow("block at the top up") << QList<int> { 0, 1, 3 } << -1 << -1 << u"abdc"_s << 0;
    // Going down, c first trades places with d, then a with b, which gives b a d c. There is no
    // cursor row, so the top selected row is reported: a, now on row 1.
    QTest::newRow("scattered rows down") << QList<int> { 0, 2 } << -1 << 1 << u"badc"_s << 1;
    QTest::newRow("block at the bottom down") << QList<int> { 2, 3 } << -1 << 1 << u"abcd"_s << 2;
    QTest::newRow("nothing selected, no cursor") << QList<int> {} << -1 << -1 << u"abcd"_s << -1;
    QTest::newRow("selected row, cursor elsewhere") << QList<int> { 1 } << 3 << 1 << u"acbd"_s << 2;
    QTest::newRow("cursor row only up") << QList<int> {} << 2 << -1 << u"acbd"_s << 1;
    QTest::newRow("cursor row only down") << QList<int> {} << 0 << 1 << u"bacd"_s << 1;
    // The two rows b and c move above a. The cursor was on c, so the answer is 1, where c now is,
    // and not 0, the top of the block.
    QTest::newRow("cursor on a selected row follows it")
            << QList<int> { 1, 2 } << 2 << -1 << u"bcad"_s << 1;
}

// The selection moves, or else the cursor row; the moved rows stay selected
// so that the command can be repeated, and the row reported is where the
// cursor (or the block's top) now is.
void tst_FileList::moveSelectedOrCursorRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, cursor);
    QFETCH(int, step);
    QFETCH(QString, order);
    QFETCH(int, place);

    const QStringList paths = lettered(u"move"_s, u"abcd"_s);
    for (const QString &file : paths)
        QVERIFY(TestHelpers::writeFile(file, "m"));
    FileListWidget list;
    addFilesToList(&list, paths);
    setCursorAndSelection(list, cursor, selected);
    QStringList chosen;
    for (const int row : std::as_const(selected))
        chosen.append(paths.at(row));
    // The command selects the cursor row when nothing else is selected, so that row is expected
    // among the selected ones afterwards.
    if (selected.isEmpty() && cursor >= 0)
        chosen.append(paths.at(cursor));

    QCOMPARE(list.moveSelectedOrCursorRows(step), place);
    QCOMPARE(rows(&list), lettered(u"move"_s, order));
    for (int row = 0; row < list.count(); ++row) {
        QCOMPARE(list.item(row)->toolTip(), list.item(row)->text());
        // Text, tool tip and stored path have to travel together; a move that carried over only
        // the text would leave a row pointing at another file.
        QCOMPARE(list.item(row)->data(Qt::UserRole).toString(), list.item(row)->text());
    }
    QStringList nowSelected;
    for (const QListWidgetItem *item : list.selectedItems())
        nowSelected.append(item->text());
    // The order of selectedItems() is not something to rely on. Sorting is enough to compare,
    // because the tables give the selected rows in rising order and the paths are alphabetical.
    nowSelected.sort();
    QCOMPARE(nowSelected, chosen);
}

void tst_FileList::moveLikeOneByOne_data()
{
    QTest::addColumn<bool>("fileEntries");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("percentSelected"); // -1: all rows but one
    QTest::addColumn<quint32>("seed");

    // Two kinds of entry, four sizes, five shares of selected rows and three seeds make 120 cases.
    // The small sizes matter: with 1 or 2 rows the edges and the barriers are met at once.
    for (const bool fileEntries : { true, false }) {
        const char *kind = fileEntries ? "file entries" : "plain entries";
        for (const int rowCount : { 1, 2, 7, 40 }) {
            for (const int percent : { 0, 10, 50, 90, -1 }) {
                for (const quint32 seed : { 1u, 2u, 3u }) {
                    QTest::addRow("%s, %d rows, %d%%, seed %u", kind, rowCount, percent, seed)
                            << fileEntries << rowCount << percent << seed;
                }
            }
        }
    }
}

// Rows moved at once end up exactly where moving them one at a time puts
// them: order, selection, cursor and the row reported, press after press,
// whatever the selection.
void tst_FileList::moveLikeOneByOne()
{
    QFETCH(bool, fileEntries);
    QFETCH(int, rowCount);
    QFETCH(int, percentSelected);
    QFETCH(quint32, seed);

    // With a fixed seed a case gives the same selection, cursor and steps on each run, so a
    // failure can be repeated by the name of its data row.
    QRandomGenerator random(seed);
    OneByOneList expected;
    for (int row = 0; row < rowCount; ++row)
        expected.rows.append(u"/list/%1.txt"_s.arg(row, 3, 10, QChar(u'0')));
    // Used just for the share of -1. In a list of one row it can only be row 0, so that case
    // starts with nothing selected.
    const int unselected = int(random.bounded(rowCount));
    for (int row = 0; row < rowCount; ++row) {
        expected.selected.append(percentSelected < 0 ? row != unselected
                                                     : int(random.bounded(100)) < percentSelected);
    }
    // The draw runs from 0 to rowCount and is then lowered by one, so no cursor is as likely as
    // any single row.
    const int cursor = int(random.bounded(rowCount + 1)) - 1; // -1: none
    if (cursor >= 0)
        expected.cursor = expected.rows.at(cursor);

    FileListWidget list;
    fill(list, expected.rows, fileEntries);
    QList<int> selected;
    for (int row = 0; row < rowCount; ++row) {
        if (expected.selected.at(row))
            selected.append(row);
    }
    setCursorAndSelection(list, cursor, selected);

    // The presses build on each other: the selection and cursor left by one are where the next
    // starts, and the direction may turn. Both lists are compared after each press, so the first
    // difference stops the test.
    for (int press = 0; press < 6; ++press) {
        const int step = random.bounded(2) ? 1 : -1;
        const int place = expected.move(step);
        QCOMPARE(list.moveSelectedOrCursorRows(step), place);
        QCOMPARE(texts(list), expected.rows);
        QCOMPARE(selectedFlags(list), expected.selected);
        // With no cursor row both sides are empty strings. Otherwise the cursor must still be on
        // the same text, even when its row was not among the moved ones.
        QCOMPARE(list.currentItem() ? list.currentItem()->text() : QString(), expected.cursor);
    }
}

void tst_FileList::manyRowsMoveInFewModelChanges_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("step");

    for (const int step : { -1, 1 }) {
        const char *key = step < 0 ? "Ctrl+Up" : "Ctrl+Down";
        for (const char *shape : { "block", "every other row", "all but one" })
            QTest::addRow("%s, %s", key, shape) << QString::fromLatin1(shape) << step;
    }
}

// However many rows move and however they are spread, the list asks its
// model for a bounded number of changes: moved one at a time, every row
// would be a removal and an insertion of its own.
void tst_FileList::manyRowsMoveInFewModelChanges()
{
    QFETCH(QString, shape);
    QFETCH(int, step);

    constexpr int RowCount = 20000;
    OneByOneList expected;
    for (int row = 0; row < RowCount; ++row) {
        expected.rows.append(u"/many/%1.txt"_s.arg(row));
        bool chosen = false;
        // The block is rows 5000 to 14999, one run of 10000. Every other row gives 10000 runs of
        // one row each, and the last shape leaves out just row 10000, which gives two long runs.
        if (shape == u"block")
            chosen = row >= RowCount / 4 && row < 3 * RowCount / 4;
        else if (shape == u"every other row")
            chosen = row % 2 == 1;
        else
            chosen = row != RowCount / 2;
        expected.selected.append(chosen);
    }
    FileListWidget list;
    fill(list, expected.rows, true);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The selection is built as one range for each run of neighbours and set in a single call,
    // since selecting up to 19999 rows one at a time would be slow.
    QItemSelection selection;
    for (int row = 0; row < RowCount; ++row) {
        if (!expected.selected.at(row))
            continue;
        int last = row;
        while (last + 1 < RowCount && expected.selected.at(last + 1))
            ++last;
        selection.append(
                QItemSelectionRange(list.model()->index(row, 0), list.model()->index(last, 0)));
        row = last;
    }
    const int first = int(expected.selected.indexOf(true));
    expected.cursor = expected.rows.at(first);
    // The cursor goes on the first selected row, so the row reported can be compared as well, and
    // NoUpdate leaves the selecting to the next line.
    list.selectionModel()->setCurrentIndex(list.model()->index(first, 0),
                                           QItemSelectionModel::NoUpdate);
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

    QAbstractItemModel *model = list.model();
    // The spies are made after the rows have been filled in and selected, so they count what the
    // move itself does and nothing else.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy laidOut(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy selectionChanged(list.selectionModel(), &QItemSelectionModel::selectionChanged);

    const QStringList before = expected.rows;
    QCOMPARE(list.moveSelectedOrCursorRows(step), expected.move(step));
    // Guards the counts below: if no row had moved, most of them would be zero without showing
    // anything.
    QVERIFY(expected.rows != before);
    QCOMPARE(inserted.size() + removed.size() + moved.size() + reset.size(), 0);
    // The whole new order is to arrive as a single layout change. The selection model follows its
    // rows through such a change, so nothing has to be deselected and selected again, which the
    // check for zero selectionChanged signals confirms.
    QCOMPARE(laidOut.size(), 1);
    QCOMPARE(selectionChanged.size(), 0);
    QCOMPARE(texts(list), expected.rows);
    QCOMPARE(selectedFlags(list), expected.selected);
    QCOMPARE(list.currentItem()->text(), expected.cursor);
}

void tst_FileList::fewRowsMoveWithoutTheWholeList_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("runs"); // model moves expected

    for (const int step : { -1, 1 }) {
        const char *key = step < 0 ? "Ctrl+Up" : "Ctrl+Down";
        QTest::addRow("%s, one row", key) << QList<int> { 10000 } << step << 1;
        QList<int> block;
        for (int row = 5000; row < 5010; ++row)
            block.append(row);
        QTest::addRow("%s, a block of 10", key) << block << step << 1;
        QTest::addRow("%s, three rows apart", key) << QList<int> { 7, 9000, 19990 } << step << 3;
        // The row at the edge cannot move and must not cost a model move, so of the two selected
        // rows just row 500 counts as a run. It is named last because the test puts the cursor on
        // the last one.
        QTest::addRow("%s, one row held at the edge", key)
                << QList<int> { step < 0 ? 0 : 19999, 500 } << step << 1;
    }
}

// A few rows moved cost the rows and the span between them: the model is
// asked to move each run of them past its neighbour, and the rest of the
// list is neither sorted nor laid out again.
void tst_FileList::fewRowsMoveWithoutTheWholeList()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, step);
    QFETCH(int, runs);

    constexpr int RowCount = 20000;
    OneByOneList expected;
    for (int row = 0; row < RowCount; ++row) {
        expected.rows.append(u"/few/%1.txt"_s.arg(row));
        expected.selected.append(selected.contains(row));
    }
    expected.cursor = expected.rows.at(selected.last());
    FileListWidget list;
    fill(list, expected.rows, true);
    setCursorAndSelection(list, selected.last(), selected);

    QAbstractItemModel *model = list.model();
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy laidOut(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QCOMPARE(list.moveSelectedOrCursorRows(step), expected.move(step));
    // One rowsMoved signal for each run: the block of ten rows counts as one move, three rows far
    // apart as three. The next line makes sure that the work was not done by a full layout or by
    // inserting rows anew.
    QCOMPARE(moved.size(), runs);
    QCOMPARE(laidOut.size() + inserted.size(), 0);
    QCOMPARE(texts(list), expected.rows);
    QCOMPARE(selectedFlags(list), expected.selected);
    QCOMPARE(list.currentItem()->text(), expected.cursor);
}

void tst_FileList::removeSelectedOrCursorRow_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("cursor"); // -1: no cursor row
    QTest::addColumn<QString>("left"); // of rows a b c d
    QTest::addColumn<QString>("next"); // current and selected afterwards

    QTest::newRow("cursor row only") << QList<int> {} << 0 << u"bcd"_s << u"b"_s;
    QTest::newRow("cursor on the last row") << QList<int> {} << 3 << u"abc"_s << u"c"_s;
    // Rows b and c go, and d moves up to row 1, the place of the first removed one. The cursor was
    // on a, which stays in the list but is no longer current.
    QTest::newRow("selected rows, cursor elsewhere")
            << QList<int> { 1, 2 } << 0 << u"ad"_s << u"d"_s;
    QTest::newRow("scattered rows") << QList<int> { 0, 2 } << 2 << u"bd"_s << u"b"_s;
    // Nothing is left at row 2, the place of the first removed one, so the new last row, b, is
    // taken.
    QTest::newRow("the last rows") << QList<int> { 2, 3 } << 3 << u"ab"_s << u"b"_s;
    QTest::newRow("every row") << QList<int> { 0, 1, 2, 3 } << 1 << QString() << QString();
    QTest::newRow("nothing selected, no cursor row")
            << QList<int> {} << -1 << u"abcd"_s << QString();
}

// The selection goes, or else the cursor row, and the row that takes the
// first removed one's place is current and selected, so that the command
// repeated goes on down the list.
void tst_FileList::removeSelectedOrCursorRow()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, cursor);
    QFETCH(QString, left);
    QFETCH(QString, next);

    const QStringList paths = lettered(u"delete"_s, u"abcd"_s);
    for (const QString &file : paths)
        QVERIFY(TestHelpers::writeFile(file, "d"));
    FileListWidget list;
    addFilesToList(&list, paths);
    setCursorAndSelection(list, cursor, selected);

    // The answer is the number of removed rows, worked out here from the letters that are gone.
    // With nothing selected and no cursor it is 0.
    QCOMPARE(list.removeSelectedOrCursorRow(), int(paths.size() - left.size()));
    QStringList expected = lettered(u"delete"_s, left);
    QCOMPARE(rows(&list), expected);
    // An empty next covers two cases, the emptied list and the command that had nothing to act on.
    // In both no row may be selected, and there is no second removal to try.
    if (next.isEmpty()) {
        QVERIFY(list.selectedItems().isEmpty());
        return;
    }
    const QString nextPath = lettered(u"delete"_s, next).constFirst();
    QVERIFY(list.currentItem());
    QCOMPARE(list.currentItem()->text(), nextPath);
    QCOMPARE(list.selectedItems(), QList<QListWidgetItem *> { list.currentItem() });

    // The row just made current and selected is the one that goes when the command is repeated.
    // Exactly one row must go, which shows that no older selection was left behind.
    QCOMPARE(list.removeSelectedOrCursorRow(), 1);
    expected.removeOne(nextPath);
    QCOMPARE(rows(&list), expected);
}

void tst_FileList::drop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QStringList>("added");

    const auto file = [this](const char *name) {
        return QUrl::fromLocalFile(path(QString::fromLatin1(name)));
    };
    QTest::newRow("files onto the middle") << QList<QUrl> { file("d.txt"), file("c.txt") }
                                           << QStringList { path(u"d.txt"_s), path(u"c.txt"_s) };
    QTest::newRow("a listed file again") << QList<QUrl> { file("a.txt") } << QStringList {};
    QTest::newRow("a folder") << QList<QUrl> { file("folder") } << QStringList {};
    // Folders stand between the files and at the start, so the files must be picked out one by one
    // and keep their order.
    QTest::newRow("folders with files")
            << QList<QUrl> { file("folder"), file("c.txt"), file("Case"), file("d.txt") }
            << QStringList { path(u"c.txt"_s), path(u"d.txt"_s) };
    QTest::newRow("web links") << QList<QUrl> { QUrl(u"https://example.org/a.txt"_s),
                                                QUrl(u"mailto:x@y.z"_s) }
                               << QStringList {};
    QTest::newRow("web link between files")
            << QList<QUrl> { file("c.txt"), QUrl(u"https://example.org/"_s), file("d.txt") }
            << QStringList { path(u"c.txt"_s), path(u"d.txt"_s) };
    QTest::newRow("empty URL list") << QList<QUrl> {} << QStringList {};
    // The local host named, in any case, is this machine; another host's
    // file is no local file.
    const auto onHost = [&](const char *name, const QString &host) {
        QUrl url = file(name);
        url.setHost(host);
        return url;
    };
    QTest::newRow("file://localhost/")
            << QList<QUrl> { onHost("c.txt", u"localhost"_s), onHost("d.txt", u"LocalHost"_s) }
            << QStringList { path(u"c.txt"_s), path(u"d.txt"_s) };
    // Parsed from text, with scheme and host in capitals, as another program might hand it over.
    // The path part begins with a slash on Windows too, before the drive letter, so it can follow
    // the host directly.
    QTest::newRow("file://localhost/ as text") << QList<QUrl> {
        QUrl(u"FILE://LOCALHOST"_s + QUrl::fromLocalFile(path(u"c.txt"_s)).path())
    } << QStringList { path(u"c.txt"_s) };
    QTest::newRow("file://localhost/ of a listed file")
            << QList<QUrl> { onHost("a.txt", u"localhost"_s) } << QStringList {};
    QTest::newRow("file://localhost/ of a folder")
            << QList<QUrl> { onHost("folder", u"localhost"_s) } << QStringList {};
    QTest::newRow("file://otherhost/")
            << QList<QUrl> { onHost("c.txt", u"otherhost"_s) } << QStringList {};
}

void tst_FileList::drop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QStringList, added);

    FileListWidget list;
    list.resize(300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QStringList before { path(u"a.txt"_s), path(u"b.txt"_s) };
    addFilesToList(&list, before);

    QMimeData data;
    data.setUrls(urls);
    // Dropped between the two existing rows: position must play no part.
    const QPoint middle = list.visualItemRect(list.item(0)).bottomLeft() + QPoint(5, 0);

    // The starting values are those of a refused drop, so a failure inside sendDrop() cannot pass
    // for a success below.
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
    // setUrls() with an empty list still marks the data as a URL list.
    QVERIFY(data.hasUrls());
    sendDrop(list, &data, middle, accepted, action);
    QVERIFY(accepted);
    // The drag offers both copying and moving. The list must answer with a copy, because a program
    // that is told its files were moved may delete the originals.
    QCOMPARE(action, Qt::CopyAction);
    QCOMPARE(rows(&list), before + added);
}

void tst_FileList::plainTextRefused()
{
    FileListWidget list;
    list.resize(300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    addFilesToList(&list, { path(u"a.txt"_s) });

    QMimeData data;
    // The text is the path of a file that exists, so it is turned down for its kind and not for
    // its content. The refusal comes at the enter event, before any move or drop.
    data.setText(path(u"b.txt"_s));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(list.count(), 1);
}

void tst_FileList::internalMoveKeepsEveryPath_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("last row to the top") << QList<int> { 3 } << 0 << QList<int> { 3, 0, 1, 2 };
    QTest::newRow("first row to the end") << QList<int> { 0 } << 3 << QList<int> { 1, 2, 3, 0 };
    // Dropping on the upper part of row 1 puts the rows before b. Both selected rows go together
    // and keep their order, which gives a c d b.
    QTest::newRow("two rows onto the second")
            << QList<int> { 2, 3 } << 1 << QList<int> { 0, 2, 3, 1 };
}

// A real drag inside the list: pressing a selected row and moving the
// mouse makes the view start a QDrag with its own item data (no URLs), and
// the platform's drag loop delivers the enter, move and drop events with
// the list as their source, so the inherited handlers do the move.
void tst_FileList::internalMoveKeepsEveryPath()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, target);
    QFETCH(QList<int>, order);

    if (QGuiApplication::platformName() != u"minimal"_s)
        QSKIP("Needs the minimal platform's own drag loop (its own CTest entry)");

    FileListWidget list;
    // Without a frame the window's area is the list's own, which keeps positions worked out for
    // the list right for the events sent to its window.
    list.setWindowFlag(Qt::FramelessWindowHint);
    list.setGeometry(100, 100, 300, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QStringList paths { path(u"a.txt"_s), path(u"b.txt"_s), path(u"c.txt"_s),
                              path(u"d.txt"_s) };
    addFilesToList(&list, paths);

    for (int row : selected)
        list.item(row)->setSelected(true);
    // mimeData() leaves the object to its caller, hence the scoped pointer. The check shows that a
    // drag from inside carries no URLs, so the list cannot take it for files dropped from outside.
    QScopedPointer<QMimeData> own(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
    QVERIFY(own && !own->hasUrls());

    QWidget *viewport = list.viewport();
    const QRect from = list.visualItemRect(list.item(selected.first()));
    const QRect to = list.visualItemRect(list.item(target));
    // Above the middle of a row drops before it; below the middle of the
    // last row drops after it.
    const bool after = target == list.count() - 1;
    const QPoint dropPos = after ? QPoint(to.center().x(), to.bottom() - 2)
                                 : QPoint(to.center().x(), to.top() + 2);
    QWindow *window = list.windowHandle();
    QVERIFY(window);

    bool dragRan = false;
    // Set before the mouse is pressed, because starting the drag blocks in an event loop of its
    // own and the code after it does not run until the drag has ended. The timer fires inside that
    // loop. It uses the local variables by reference, which holds as the function is still waiting
    // there.
    QTimer::singleShot(50, &list, [&] {
        dragRan = true;
        const QPointF local = viewport->mapTo(&list, dropPos);
        const QPointF global = viewport->mapToGlobal(dropPos);
        // The move brings the drag to the target and the release drops it there. Both go to the
        // window and not to the viewport, since the drag loop takes the mouse events of windows.
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    });

    const QPoint start = from.center();
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The row pressed is already selected, so the press leaves the other selected rows as they are
    // and the drag takes them all along.
    QCoreApplication::sendEvent(viewport, &press);
    // The first move puts the view into its dragging state, the second one
    // (far enough away) starts the drag and returns when it has ended.
    for (int step = 1; step <= 2; ++step) {
        // The two positions are two and four times the distance that counts as a drag. They go
        // sideways, so the pointer stays level with the row it started on.
        const QPoint away = start + QPoint(step * 2 * QApplication::startDragDistance(), 0);
        QMouseEvent move(QEvent::MouseMove, away, viewport->mapToGlobal(away), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
    // Fails if no drag loop ran long enough for the timer, so that the order below is not judged
    // after a drag that did not take place.
    QVERIFY(dragRan);

    QStringList expected;
    for (int row : order)
        expected.append(paths.at(row));
    const QStringList result = rows(&list);
    // Checked before the order: a move inside the list inserts copies and then removes the old
    // rows, and four different paths show that none was lost or left twice.
    QCOMPARE(QSet<QString>(result.cbegin(), result.cend()).size(), paths.size());
    QCOMPARE(result, expected);
    for (int row = 0; row < list.count(); ++row) {
        QCOMPARE(list.item(row)->text(), result.at(row));
        QCOMPARE(list.item(row)->toolTip(), result.at(row));
    }
}

// Provides main() with the application object that widgets need. The include after it is required
// because the class with Q_OBJECT is declared in a .cpp file, so its generated code has to be
// compiled here.
QTEST_MAIN(tst_FileList)
#include "tst_filelist.moc"
