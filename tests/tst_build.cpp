// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "addfilestolist.h"
#include "filelistitem.h"
#include "filelistwidget.h"
#include "mainwindow.h"
#include "outputbuild.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "syscallshim.h"

#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;
using TestHelpers::readFile;
using TestHelpers::writeFile;

using Files = QList<QPair<QString, QByteArray>>;

namespace {

// What the system says of a file that is not there, as a placeholder
// carries it.
QByteArray missingFileText()
{
#ifdef Q_OS_WIN
    return qt_error_string(ERROR_FILE_NOT_FOUND).toUtf8();
#else
    return qt_error_string(ENOENT).toUtf8();
#endif
}

#ifdef Q_OS_LINUX
// Sets or clears the immutable flag of a folder (chattr +i), which keeps
// even root from making a file in it, while a file already there stays
// writable. False where the file system has no such flag.
bool setImmutable(const QString &folder, bool immutable)
{
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#endif

} // namespace

class tst_Build : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decisions_data();
    void decisions();

    void format_data();
    void format();
    void rowOrderSetByMovingRows();
    void largeInputsByteIdentical();

    void ordering_data();
    void ordering();
    void groupingSortsOnlyTheBuildsCopy();

    void noFiles();
    void missingFolderCreated();
    void folderCannotBeCreated();
    void names_data();
    void names();
    void slashRefusedAfterFolderCreated();
    void emptyFolderFieldUsesWorkingFolder();
    void existingOutputReplaced();
    void progressAndStatus();

#ifdef Q_OS_UNIX
    void writeFailureKeepsEarlierOutput_data();
    void writeFailureKeepsEarlierOutput();
#endif
    void listedOutputRefused_data();
    void listedOutputRefused();
#ifdef Q_OS_LINUX
    void readErrorAfterOpen();
    void outputLinkedFromLockedFolder_data();
    void outputLinkedFromLockedFolder();
    void pipeSwappedInWhileOpening();
    void inputCutAfterKernelCopy();
#endif
#ifdef Q_OS_UNIX
    void nulInsidePathNeverShortened();
#endif
    void busyCursorWhileBuilding();

    void changedAfterListing_data();
    void changedAfterListing();
#ifdef Q_OS_UNIX
    void pipeWithWaitingWriterNeverOpened();
    void symbolicLinkOutput();
    void outputPermissionsKept();
#endif
    void badOutputNames_data();
    void badOutputNames();
#ifdef Q_OS_UNIX
    void unusualInputNames();
#endif
    void hundredThousandRows();
#ifdef Q_OS_LINUX
    void sparseFourGiBWithFlatMemory();
#endif
#ifdef Q_OS_WIN
    void windowsCases_data();
    void windowsCases();
    void inputHeldWithoutSharing();
    void readOnlyOutput();
    void outputUnderAnotherSpelling_data();
    void outputUnderAnotherSpelling();
#endif

private:
    QString path(const QString &name) const
    {
        return m_dir.filePath(name);
    }
    template<typename T>
    T *member(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    QList<ModalAnswerer::Seen> build();
    static QByteArray checksum(const QString &path);
    void setOutput(const QString &folder, const QString &name);
    QStringList listFiles(const Files &files);

    QTemporaryDir m_dir;
    QScopedPointer<MainWindow> m_window;
    FileListWidget *m_list = nullptr;
    QString m_cwd;
    bool m_inputsChanged = false;
    bool m_boxOverBusyCursor = false;
};

Q_DECLARE_METATYPE(OutputBuild::Outcome)

// The build's own decisions, without a window: which output, whether it may
// be written, in what order, and what it reports.
void tst_Build::decisions_data()
{
    QTest::addColumn<QStringList>("listed"); // names in the fixture folder
    QTest::addColumn<QString>("folder"); // relative to the fixture folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("headers");
    QTest::addColumn<OutputBuild::Outcome>("outcome");
    QTest::addColumn<QString>("output"); // relative to the fixture folder
    QTest::addColumn<QByteArray>("bytes"); // {d}: the fixture folder

    using O = OutputBuild::Outcome;
    const QStringList two { u"in/b/x.txt"_s, u"in/a/y.txt"_s };
    QTest::newRow("nothing listed") << QStringList {} << u"new"_s << u"out.txt"_s << true << false
                                    << O::NoFiles << QString() << QByteArray();
    QTest::newRow("grouped by folder")
            << two << u"out"_s << u"out.txt"_s << true << false << O::Written << u"out/out.txt"_s
            << QByteArray("y\n\nx\n\n");
    QTest::newRow("in list order") << two << u"out"_s << u"out.txt"_s << false << false
                                   << O::Written << u"out/out.txt"_s << QByteArray("x\n\ny\n\n");
    QTest::newRow("with headers") << QStringList { u"in/a/y.txt"_s } << u"out"_s << u"out.txt"_s
                                  << true << true << O::Written << u"out/out.txt"_s
                                  << QByteArray("{d}/in/a/y.txt\n\ny\n\n");
    QTest::newRow("blank name") << two << u"out"_s << u"   "_s << true << false << O::Written
                                << u"out/output.txt"_s << QByteArray("y\n\nx\n\n");
    QTest::newRow("name trimmed") << two << u"out"_s << u" o.txt  "_s << true << false << O::Written
                                  << u"out/o.txt"_s << QByteArray("y\n\nx\n\n");
    QTest::newRow("missing folders made")
            << two << u"new/deeper"_s << u"o.txt"_s << true << false << O::Written
            << u"new/deeper/o.txt"_s << QByteArray("y\n\nx\n\n");
    QTest::newRow("separator in the name, after the folder is made")
            << two << u"made"_s << u"a/b.txt"_s << true << false << O::NameHasSeparator << QString()
            << QByteArray();
    QTest::newRow("folder under a regular file")
            << two << u"in/a/y.txt/sub"_s << u"o.txt"_s << true << false << O::FolderNotCreated
            << QString() << QByteArray();
    QTest::newRow("output is listed")
            << QStringList { u"in/a/y.txt"_s, u"out/listed.txt"_s } << u"out"_s << u"listed.txt"_s
            << true << false << O::OutputListed << QString() << QByteArray();
    QTest::newRow("output is listed through another spelling")
            << QStringList { u"in/a/y.txt"_s, u"out/listed.txt"_s } << u"in/../out"_s
            << u"listed.txt"_s << true << false << O::OutputListed << QString() << QByteArray();
    QTest::newRow("output is a folder") << two << u"in"_s << u"a"_s << true << false
                                        << O::WriteFailed << QString() << QByteArray();
#ifdef Q_OS_WIN
    QTest::newRow("name ends in a dot") << two << u"out"_s << u"o.txt."_s << true << false
                                        << O::NameEndsWithDot << QString() << QByteArray();
#endif
}

void tst_Build::decisions()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, group);
    QFETCH(bool, headers);
    QFETCH(OutputBuild::Outcome, outcome);
    QFETCH(QString, output);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto at = [&](const QString &relative) { return dir.filePath(relative); };
    QVERIFY(writeFile(at(u"in/b/x.txt"_s), "x"));
    QVERIFY(writeFile(at(u"in/a/y.txt"_s), "y\n"));
    QVERIFY(writeFile(at(u"out/listed.txt"_s), "old output"));
    QStringList paths;
    for (const QString &file : std::as_const(listed))
        paths.append(at(file));

    OutputBuild build(paths, { at(folder), name, group, headers });
    QList<QPair<int, int>> told;
    const OutputBuild::Outcome result = build.run([&](int done, int total) {
        told.append({ done, total });
    });
    QCOMPARE(result, outcome);
    QCOMPARE(readFile(at(u"out/listed.txt"_s)), QByteArray("old output"));

    if (outcome == OutputBuild::Outcome::NameHasSeparator)
        QVERIFY(QFileInfo(at(folder)).isDir());
    if (outcome == OutputBuild::Outcome::FolderNotCreated)
        QCOMPARE(build.errorString(), QDir(at(folder)).absolutePath());
    if (outcome == OutputBuild::Outcome::WriteFailed)
        QVERIFY(!build.errorString().isEmpty());
    if (outcome != OutputBuild::Outcome::Written) {
        // Nothing was written, so nothing was told, and no temporary file
        // is left behind.
        QVERIFY(told.isEmpty());
        QCOMPARE(QDir(at(u"out"_s)).entryList(QDir::Files), QStringList { u"listed.txt"_s });
        return;
    }
    QCOMPARE(build.outputPath(), at(output));
    QCOMPARE(build.count(), int(paths.size()));
    QCOMPARE(readFile(at(output)), bytes.replace("{d}", dir.path().toUtf8()));
    // Told from nothing to everything, and never backwards.
    QVERIFY(told.size() >= 2);
    QCOMPARE(told.constFirst(), qMakePair(0, int(paths.size())));
    QCOMPARE(told.constLast(), qMakePair(int(paths.size()), int(paths.size())));
    QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
}

void tst_Build::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    m_cwd = QDir::currentPath();
}

void tst_Build::init()
{
    QVERIFY(QDir(path(u"in"_s)).removeRecursively());
    QVERIFY(QDir(path(u"out"_s)).removeRecursively());
    m_window.reset(new MainWindow);
    m_list = m_window->findChild<FileListWidget *>(u"fileList"_s);
    QVERIFY(m_list);
    setOutput(path(u"out"_s), u"output.txt"_s);
}

void tst_Build::cleanup()
{
    QVERIFY2(!m_inputsChanged, "a build changed one of its inputs");
    QVERIFY2(!m_boxOverBusyCursor, "a box showed while the busy cursor was still set");
    QVERIFY2(!QGuiApplication::overrideCursor(), "the busy cursor outlived the build");
    m_window.reset();
    QDir::setCurrent(m_cwd);
}

// Runs the build as the button does. Every listed input that is a regular
// file must come out of it byte for byte as it went in.
QList<ModalAnswerer::Seen> tst_Build::build()
{
    QHash<QString, QByteArray> before;
    for (const QString &path : TestHelpers::rows(m_list)) {
        if (QFileInfo(path).isFile() && !path.startsWith(u"/proc/"_s))
            before.insert(path, checksum(path));
    }
    ModalAnswerer answerer;
    TestHelpers::invoke(m_window.get(), "onBuild");
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (checksum(it.key()) != it.value())
            qCritical("input changed by the build: %s", qPrintable(it.key()));
        m_inputsChanged = m_inputsChanged || checksum(it.key()) != it.value();
    }
    for (const auto &box : answerer.seen())
        m_boxOverBusyCursor = m_boxOverBusyCursor || box.overBusyCursor;
    return answerer.seen();
}

QByteArray tst_Build::checksum(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5); // to notice a change, not to resist one
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

void tst_Build::setOutput(const QString &folder, const QString &name)
{
    member<QLineEdit>("outDirEdit")->setText(folder);
    member<QLineEdit>("outNameEdit")->setText(name);
}

QStringList tst_Build::listFiles(const Files &files)
{
    QStringList paths;
    for (const auto &file : files) {
        const QString name = path(u"in/"_s + file.first);
        if (!writeFile(name, file.second))
            return {};
        paths.append(name);
    }
    addFilesToList(m_list, paths);
    return paths;
}

void tst_Build::format_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("headers");
    QTest::addColumn<QStringList>("deleteAfterListing");
    QTest::addColumn<QByteArray>("expected"); // {in} stands for the input folder

    const Files example { { u"a.txt"_s, "x" }, { u"b.txt"_s, "y\n" } };
    QTest::newRow("example, headers on") << example << true << QStringList {}
                                         << QByteArray("{in}/a.txt\n\nx\n\n{in}/b.txt\n\ny\n\n");
    QTest::newRow("example, headers off")
            << example << false << QStringList {} << QByteArray("x\n\ny\n\n");
    QTest::newRow("empty file") << Files { { u"e.txt"_s, "" } } << false << QStringList {}
                                << QByteArray("\n\n");
    QTest::newRow("empty file with header") << Files { { u"e.txt"_s, "" } } << true
                                            << QStringList {} << QByteArray("{in}/e.txt\n\n\n\n");
    QTest::newRow("last byte CR") << Files { { u"cr.txt"_s, "one\r" } } << false << QStringList {}
                                  << QByteArray("one\r\n");
    QTest::newRow("CR LF inside") << Files { { u"crlf.txt"_s, "a\r\nb\r\n" } } << false
                                  << QStringList {} << QByteArray("a\r\nb\r\n\n");
    QTest::newRow("no final line break")
            << Files { { u"n.txt"_s, "abc" } } << false << QStringList {} << QByteArray("abc\n\n");
    QTest::newRow("binary with NUL bytes")
            << Files { { u"bin"_s, QByteArray("\0\1\xff\0\n\0", 6) } } << false << QStringList {}
            << QByteArray("\0\1\xff\0\n\0\n\n", 8);
    QTest::newRow("non-ASCII path in header")
            << Files { { u"ñandú/ü €.txt"_s, "z\n" } } << true << QStringList {}
            << (QByteArray("{in}/") + u"ñandú/ü €.txt"_s.toUtf8() + QByteArray("\n\nz\n\n"));
    QTest::newRow("deleted after listing")
            << Files { { u"a.txt"_s, "x" }, { u"gone.txt"_s, "y" }, { u"c.txt"_s, "z" } } << true
            << QStringList { u"gone.txt"_s }
            << QByteArray("{in}/a.txt\n\nx\n\n{in}/gone.txt\n\n<ERROR reading {in}/gone.txt: "
                          "{missing}>\n\n{in}/c.txt\n\nz\n\n");
    QTest::newRow("deleted after listing, no headers")
            << Files { { u"gone.txt"_s, "y" } } << false << QStringList { u"gone.txt"_s }
            << QByteArray("<ERROR reading {in}/gone.txt: {missing}>\n\n");
}

void tst_Build::format()
{
    QFETCH(Files, files);
    QFETCH(bool, headers);
    QFETCH(QStringList, deleteAfterListing);
    QFETCH(QByteArray, expected);

    member<QCheckBox>("includeHeaderCheck")->setChecked(headers);
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    QCOMPARE(listFiles(files).size(), files.size());
    for (const QString &name : deleteAfterListing)
        QVERIFY(QFile::remove(path(u"in/"_s + name)));

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    expected.replace("{in}", path(u"in"_s).toUtf8());
    expected.replace("{missing}", missingFileText());
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
    QCOMPARE(member<QLabel>("statusLabel")->text(),
             u"Wrote %1 files to %2"_s.arg(files.size()).arg(path(u"out/output.txt"_s)));
}

void tst_Build::rowOrderSetByMovingRows()
{
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    const QStringList paths = listFiles({ { u"b/1.txt"_s, "1" },
                                          { u"a/2.txt"_s, "2" },
                                          { u"c/3.txt"_s, "3" },
                                          { u"a/0.txt"_s, "0" } });
    QVERIFY(m_list->model()->moveRow(QModelIndex(), 3, QModelIndex(), 1));
    QCOMPARE(TestHelpers::rows(m_list), (QStringList { paths[0], paths[3], paths[1], paths[2] }));

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("1\n\n0\n\n2\n\n3\n\n"));
}

// Inputs larger than the copy buffer, on both copy paths, come out whole.
void tst_Build::largeInputsByteIdentical()
{
    auto random = [](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator { quint32(size) };
        for (char &c : bytes)
            c = char(generator.bounded(256));
        return bytes;
    };
    QByteArray big = random(5 * 1024 * 1024 + 3);
    big.back() = 'x';
    QByteArray medium = random(300 * 1024);
    medium.back() = '\n';
    const QByteArray smallBytes = random(1000) + "\r";
    const QByteArray twoChunks = random(2 * 1024 * 1024);

    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    listFiles({ { u"big"_s, big },
                { u"small"_s, smallBytes },
                { u"medium"_s, medium },
                { u"two"_s, twoChunks } });
    QCOMPARE(build().size(), 1);
    const QByteArray expected = big + "\n\n" + smallBytes + "\n" + medium + "\n" + twoChunks
            + (twoChunks.endsWith('\n') || twoChunks.endsWith('\r') ? "\n" : "\n\n");
    const QByteArray output = readFile(path(u"out/output.txt"_s));
    QCOMPARE(output.size(), expected.size());
    QVERIFY(output == expected);
}

void tst_Build::ordering_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("folders as whole strings, drive letters without case")
            << QStringList { u"C:/a/b/x.txt"_s, u"C:/a-b/y.txt"_s, u"C:/a/z.txt"_s,
                             u"C:/x.txt"_s,     u"D:/a/w.txt"_s,   u"c:/z/v.txt"_s }
            << QStringList { u"C:/x.txt"_s,     u"C:/a/z.txt"_s, u"C:/a-b/y.txt"_s,
                             u"C:/a/b/x.txt"_s, u"c:/z/v.txt"_s, u"D:/a/w.txt"_s };
    QTest::newRow("same list with plain folders")
            << QStringList { u"/r/a/b/x.txt"_s, u"/r/a-b/y.txt"_s, u"/r/a/z.txt"_s,
                             u"/r/x.txt"_s,     u"/s/a/w.txt"_s,   u"/R/z/v.txt"_s }
            << QStringList { u"/r/x.txt"_s,     u"/r/a/z.txt"_s, u"/r/a-b/y.txt"_s,
                             u"/r/a/b/x.txt"_s, u"/R/z/v.txt"_s, u"/s/a/w.txt"_s };
    QTest::newRow("case ignored in names") << QStringList { u"/d/B.txt"_s, u"/d/a.txt"_s }
                                           << QStringList { u"/d/a.txt"_s, u"/d/B.txt"_s };
    QTest::newRow("no numeric ordering") << QStringList { u"/d/file2.txt"_s, u"/d/file10.txt"_s }
                                         << QStringList { u"/d/file10.txt"_s, u"/d/file2.txt"_s };
    QTest::newRow("root files first") << QStringList { u"/a/a.txt"_s, u"/x.txt"_s }
                                      << QStringList { u"/x.txt"_s, u"/a/a.txt"_s };
    QTest::newRow("one path") << QStringList { u"/q/z.txt"_s } << QStringList { u"/q/z.txt"_s };
    QTest::newRow("already in order")
            << QStringList { u"/a/1"_s, u"/a/2"_s, u"/a/b/1"_s, u"/b/0"_s }
            << QStringList { u"/a/1"_s, u"/a/2"_s, u"/a/b/1"_s, u"/b/0"_s };
}

void tst_Build::ordering()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);

    // The predicate is reached the way the meta-object offers it.
    const QMetaObject *mo = &MainWindow::staticMetaObject;
    const QMetaMethod predicate =
            mo->method(mo->indexOfMethod("byFolderThenName(QString,QString)"));
    QVERIFY(predicate.isValid());
    MainWindow *window = m_window.get();
    const auto less = [&](const QString &a, const QString &b) {
        bool result = false;
        predicate.invoke(window, Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                         Q_ARG(QString, a), Q_ARG(QString, b));
        return result;
    };
    std::sort(input.begin(), input.end(), less);
    QCOMPARE(input, expected);
    // A strict weak ordering: nothing is less than itself.
    for (const QString &p : std::as_const(input))
        QVERIFY(!less(p, p));
}

void tst_Build::groupingSortsOnlyTheBuildsCopy()
{
    member<QCheckBox>("groupByFolderCheck")->setChecked(true);
    const QStringList paths = listFiles({ { u"z/B.txt"_s, "zB" },
                                          { u"a b/x.txt"_s, "ab" },
                                          { u"a/c.txt"_s, "ac" },
                                          { u"a/A.txt"_s, "aA" },
                                          { u"a/sub/0.txt"_s, "as" } });
    QCOMPARE(build().size(), 1);
    // Folder "a b" lies between "a" and "a/sub": a space is below "/".
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("aA\n\nac\n\nab\n\nas\n\nzB\n\n"));
    QCOMPARE(TestHelpers::rows(m_list), paths);
}

void tst_Build::noFiles()
{
    const QString missing = path(u"never/created"_s);
    setOutput(missing, u"out.txt"_s);
    member<QProgressBar>("progressBar")->setValue(42);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, u"QMessageBox"_s);
    QCOMPARE(seen.first().title, u"No files"_s);
    QCOMPARE(seen.first().text, u"Add some files first."_s);
    QVERIFY(!QFileInfo::exists(path(u"never"_s)));
    QCOMPARE(member<QProgressBar>("progressBar")->value(), 42);
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
}

void tst_Build::missingFolderCreated()
{
    listFiles({ { u"a.txt"_s, "a" } });
    setOutput(path(u"out/one/two/three"_s), u"joined.txt"_s);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    QCOMPARE(readFile(path(u"out/one/two/three/joined.txt"_s)), QByteArray("a\n\n"));
}

void tst_Build::folderCannotBeCreated()
{
    listFiles({ { u"a.txt"_s, "a" } });
    QVERIFY(writeFile(path(u"out/plain-file"_s), "not a folder"));
    setOutput(path(u"out/plain-file/sub/../sub2"_s), u"x.txt"_s);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Cannot create folder"_s);
    QCOMPARE(seen.first().text, QDir(path(u"out/plain-file/sub/../sub2"_s)).absolutePath());
    QCOMPARE(readFile(path(u"out/plain-file"_s)), QByteArray("not a folder"));
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
}

void tst_Build::names_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    QTest::newRow("blank becomes output.txt") << u"   "_s << u"output.txt"_s;
    QTest::newRow("empty becomes output.txt") << QString() << u"output.txt"_s;
    QTest::newRow("spaces around are trimmed") << u"  joined.md \t"_s << u"joined.md"_s;
#ifndef Q_OS_WIN
    QTest::newRow("backslash passes") << u"a\\b.txt"_s << u"a\\b.txt"_s;
    // Only Windows drops dots at the end of a name.
    QTest::newRow("dot at the end kept") << u"out.txt."_s << u"out.txt."_s;
    QTest::newRow("dot kept when spaces after it are trimmed") << u"out.txt. "_s << u"out.txt."_s;
    QTest::newRow("only dots") << u"..."_s << u"..."_s;
#endif
    QTest::newRow("spaces inside kept") << u"my output.txt"_s << u"my output.txt"_s;
}

void tst_Build::names()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    listFiles({ { u"a.txt"_s, "a" } });
    setOutput(path(u"out"_s), typed);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    const QString outPath = path(u"out/"_s + written);
    QCOMPARE(seen.first().text, u"Output written to:\n"_s + outPath);
    QCOMPARE(readFile(outPath), QByteArray("a\n\n"));
    QCOMPARE(member<QLineEdit>("outNameEdit")->text(), typed);
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { written });
}

void tst_Build::slashRefusedAfterFolderCreated()
{
    listFiles({ { u"a.txt"_s, "a" } });
    setOutput(path(u"out/new/deeper"_s), u"sub/name.txt"_s);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Invalid name"_s);
    QCOMPARE(seen.first().text, u"Filename must not contain path separators."_s);
    QVERIFY(QFileInfo(path(u"out/new/deeper"_s)).isDir());
    QCOMPARE(TestHelpers::filesIn(path(u"out/new/deeper"_s)), QStringList {});
}

void tst_Build::emptyFolderFieldUsesWorkingFolder()
{
    listFiles({ { u"a.txt"_s, "a" } });
    QVERIFY(QDir().mkpath(path(u"out/cwd"_s)));
    QDir::setCurrent(path(u"out/cwd"_s));
    setOutput(QString(), QString());
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, u"Output written to:\n./output.txt"_s);
    QCOMPARE(member<QLabel>("statusLabel")->text(), u"Wrote 1 files to ./output.txt"_s);
    QCOMPARE(readFile(path(u"out/cwd/output.txt"_s)), QByteArray("a\n\n"));
}

void tst_Build::existingOutputReplaced()
{
    QVERIFY(writeFile(path(u"out/output.txt"_s), QByteArray(10000, 'o')));
    listFiles({ { u"a.txt"_s, "new" } });
    QCOMPARE(build().size(), 1);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(build().size(), 1);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
}

void tst_Build::progressAndStatus()
{
    listFiles({ { u"1"_s, "1" }, { u"2"_s, "2" }, { u"3"_s, "3" } });
    QVERIFY(QFile::remove(path(u"in/2"_s))); // placeholders count too
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, u"QMessageBox"_s);
    QCOMPARE(seen.first().title, u"Done"_s);
    const QString outPath = path(u"out/output.txt"_s);
    QCOMPARE(seen.first().text, u"Output written to:\n"_s + outPath);
    auto *progress = member<QProgressBar>("progressBar");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 3);
    QCOMPARE(progress->value(), 3);
    QCOMPARE(member<QLabel>("statusLabel")->text(), u"Wrote 3 files to "_s + outPath);
    QCOMPARE(m_list->count(), 3);
}

#ifdef Q_OS_UNIX
void tst_Build::writeFailureKeepsEarlierOutput_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("signalIgnored"); // SIGXFSZ ignored by the process beforehand

    const Files many = [] {
        Files files;
        for (int i = 0; i < 300; ++i)
            files.append({ u"s%1"_s.arg(i), QByteArray(1000, char('a' + i % 26)) });
        return files;
    }();
    const QList<QPair<const char *, Files>> cases {
        { "one large file (kernel copy)", Files { { u"big"_s, QByteArray(600 * 1024, 'b') } } },
        { "many small files (gathered writes)", many },
        { "file larger than the buffer",
          Files { { u"a"_s, "x" }, { u"chunked"_s, QByteArray(3 * 1024 * 1024, 'c') } } },
    };
    for (const auto &[name, files] : cases)
        QTest::newRow(name) << files << true;
    // The limit's signal, left at its default, would end the program.
    for (const auto &[name, files] : cases)
        QTest::addRow("%s, signal at its default", name) << files << false;
}

// A file size limit makes every write past 64 KiB fail, as a full disk does.
void tst_Build::writeFailureKeepsEarlierOutput()
{
    QFETCH(Files, files);
    QFETCH(bool, signalIgnored);

    const QByteArray earlier = "earlier output\n";
    QVERIFY(writeFile(path(u"out/output.txt"_s), earlier));
    QCOMPARE(listFiles(files).size(), files.size());
    // What an earlier build left on the bar stays there.
    auto *progress = member<QProgressBar>("progressBar");
    progress->setRange(0, 7);
    progress->setValue(5);

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, signalIgnored ? SIG_IGN : SIG_DFL);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto seen = build();
    setrlimit(RLIMIT_FSIZE, &saved);
    // The build leaves the signal as it found it.
    QVERIFY(std::signal(SIGXFSZ, oldHandler) == (signalIgnored ? SIG_IGN : SIG_DFL));

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Write failed"_s);
    QCOMPARE(seen.first().text, QString::fromLocal8Bit(strerror(EFBIG)));
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
    QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 7);
    QCOMPARE(progress->value(), 5);
}

#endif

void tst_Build::listedOutputRefused_data()
{
    QTest::addColumn<QString>("listed"); // what the list holds, relative to the folder
    QTest::addColumn<QString>("outDir"); // how the output folder is spelt
    QTest::addColumn<bool>("exists");

    QTest::newRow("same path") << u"out/output.txt"_s << u"out"_s << true;
    QTest::newRow("other spelling of the folder") << u"out/output.txt"_s << u"out/x/.."_s << true;
#ifdef Q_OS_UNIX
    QTest::newRow("symbolic link to the output") << u"in/link.txt"_s << u"out"_s << true;
    QTest::newRow("hard link to the output") << u"in/hard.txt"_s << u"out"_s << true;
#endif
    QTest::newRow("output listed, then deleted") << u"out/output.txt"_s << u"out"_s << false;
#ifdef Q_OS_WIN
    // Windows names ignore letter case, and take backslashes for slashes.
    QTest::newRow("other letter case") << u"OUT/OUTPUT.TXT"_s << u"out"_s << true;
    QTest::newRow("backslashes, lower-case drive")
            << u"native-lower:out/output.txt"_s << u"out"_s << true;
#endif
}

void tst_Build::listedOutputRefused()
{
    QFETCH(QString, listed);
    QFETCH(QString, outDir);
    QFETCH(bool, exists);

    const QByteArray earlier = "precious\n";
    QVERIFY(writeFile(path(u"out/output.txt"_s), earlier));
    QVERIFY(QDir().mkpath(path(u"out/x"_s)));
    QVERIFY(QDir().mkpath(path(u"in"_s)));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(path(u"out/output.txt"_s), path(u"in/link.txt"_s)));
    QCOMPARE(::link(QFile::encodeName(path(u"out/output.txt"_s)).constData(),
                    QFile::encodeName(path(u"in/hard.txt"_s)).constData()),
             0);
#endif
    listFiles({ { u"a.txt"_s, "a" } });
    QString listedPath = path(listed);
#ifdef Q_OS_WIN
    if (listed.startsWith(u"native-lower:"_s))
        listedPath = QDir::toNativeSeparators(path(listed.mid(13)).toLower());
#endif
    addFilesToList(m_list, { listedPath });
    QCOMPARE(m_list->count(), 2);
    if (!exists)
        QVERIFY(QFile::remove(path(u"out/output.txt"_s)));

    setOutput(path(outDir), u"output.txt"_s);
    auto *progress = member<QProgressBar>("progressBar");
    progress->setValue(7);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Output in list"_s);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 7);
    QCOMPARE(seen.first().text,
             u"The output file is one of the listed files. Remove it from "
             u"the list or choose another name."_s);
    if (exists)
        QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
    else
        QVERIFY(!QFileInfo::exists(path(u"out/output.txt"_s)));
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
}

#ifdef Q_OS_LINUX
// /proc/self/mem opens, but reading its first page fails.
void tst_Build::readErrorAfterOpen()
{
    const QString mem = u"/proc/self/mem"_s;
    if (!QFileInfo(mem).isFile())
        QSKIP("needs /proc/self/mem");
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    member<QCheckBox>("includeHeaderCheck")->setChecked(true);
    listFiles({ { u"a.txt"_s, "a" } });
    addFilesToList(m_list, { mem });
    QCOMPARE(m_list->count(), 2);

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    const QByteArray expected = path(u"in/a.txt"_s).toUtf8() + "\n\na\n\n" + mem.toUtf8()
            + "\n\n<ERROR reading /proc/self/mem: " + QByteArray(strerror(EIO)) + ">\n\n";
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
    QCOMPARE(member<QLabel>("statusLabel")->text(),
             u"Wrote 2 files to "_s + path(u"out/output.txt"_s));
}

void tst_Build::outputLinkedFromLockedFolder_data()
{
    QTest::addColumn<bool>("immutable");

    // Qt writes in place when making the temporary file is not permitted
    // to the user; root is made an ordinary user for the build's file
    // accesses, as the folder would not stop it otherwise.
    QTest::newRow("folder the user may not write to") << false;
    // Not even root may make a file there, and Qt does not write in place.
    QTest::newRow("immutable folder") << true;
}

// Where no temporary file can be made beside the output, a hard link to it
// among the inputs is refused before the output is cut short: written in
// place, the build would read what it writes.
void tst_Build::outputLinkedFromLockedFolder()
{
    QFETCH(bool, immutable);

    const QString output = path(u"out/output.txt"_s);
    const QByteArray earlier = "earlier output, kept\n";
    QVERIFY(writeFile(output, earlier));
    listFiles({ { u"a.txt"_s, "a" } });
    QCOMPARE(::link(QFile::encodeName(output).constData(),
                    QFile::encodeName(path(u"in/hl"_s)).constData()),
             0);
    addFilesToList(m_list, { path(u"in/hl"_s) });
    QCOMPARE(m_list->count(), 2);

    const QString out = path(u"out"_s);
    const QFile::Permissions openFolder = QFile::permissions(m_dir.path());
    const auto restore = qScopeGuard([&] {
        ::setfsuid(::geteuid());
        setImmutable(out, false);
        QFile::setPermissions(out, openFolder);
        QFile::setPermissions(m_dir.path(), openFolder);
    });
    if (immutable) {
        if (!setImmutable(out, true))
            QSKIP("the file system keeps no immutable flag, or it may not be set here");
    } else {
        const QFile::Permissions readAndSearch = QFile::ReadOwner | QFile::ExeOwner
                | QFile::ReadUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(m_dir.path(), openFolder | readAndSearch));
        QVERIFY(QFile::setPermissions(out, readAndSearch));
        QVERIFY(QFile::setPermissions(output, QFile::permissions(output) | QFile::WriteOther));
        if (::geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            ::setfsuid(Nobody);
            if (::setfsuid(Nobody) != int(Nobody))
                QSKIP("cannot take an ordinary user's file accesses");
        }
    }
    QVERIFY(!QFile(path(u"out/new"_s)).open(QIODevice::WriteOnly));
    const auto seen = build();
    ::setfsuid(::geteuid());

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Output in list"_s);
    QCOMPARE(readFile(output), earlier);
    QCOMPARE(TestHelpers::filesIn(out), QStringList { u"output.txt"_s });
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
}

// The path is swapped for a named pipe with a writer waiting on it right
// after the build first looks at it: whatever the build does, it must not
// open the pipe.
void tst_Build::pipeSwappedInWhileOpening()
{
    const QString x = listFiles({ { u"swapped-x"_s, "x\n" } }).first();
    const QByteArray name = QFile::encodeName(x);
    std::atomic<int> writer { -1 };
    std::thread waiting;
    SyscallShim::afterFirstLook("swapped-x", [&] {
        ::unlink(name.constData());
        ::mkfifo(name.constData(), 0600);
        waiting = std::thread([&] { writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC); });
    });
    ModalAnswerer answerer;
    TestHelpers::invoke(m_window.get(), "onBuild");
    const int pipesOpened = SyscallShim::pipesOpened();
    SyscallShim::reset();
    const bool released = writer.load() >= 0;

    // Let the writer go in any case before checking.
    const bool swapped = waiting.joinable();
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (swapped)
        waiting.join();
    ::close(writer);
    ::close(reader);
    QVERIFY2(swapped, "the build never looked at the path");
    QCOMPARE(pipesOpened, 0);
    QVERIFY2(!released, "the build opened the pipe");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, u"Done"_s);
    // Either the file that was looked at, or nothing of it.
    const QByteArray written = readFile(path(u"out/output.txt"_s));
    if (written != "x\n\n")
        QCOMPARE(written, "<ERROR reading " + name + ": Not a regular file>\n\n");
}

// Log rotation copies a log and then cuts it to nothing. Cut right after
// the kernel copied it, the input no longer holds the byte that decides
// whether a line break is added: the bytes written do.
void tst_Build::inputCutAfterKernelCopy()
{
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    const QByteArray log = QByteArray(400000, 'l') + '\n';
    const QStringList paths = listFiles({ { u"log"_s, log }, { u"next"_s, "n\n" } });
    QVERIFY(!paths.isEmpty());
    bool cut = false;
    SyscallShim::afterKernelCopy([&] { cut = QFile::resize(paths.first(), 0); });
    ModalAnswerer answerer;
    TestHelpers::invoke(m_window.get(), "onBuild");
    SyscallShim::reset();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, u"Done"_s);
    if (!cut)
        QSKIP("the kernel copied nothing here");
    QCOMPARE(readFile(path(u"out/output.txt"_s)), log + "\nn\n\n");
}

#endif

#ifdef Q_OS_UNIX
// The system reads a path only up to a NUL: a row holding one must not
// open the file named by the part before it.
void tst_Build::nulInsidePathNeverShortened()
{
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    listFiles({ { u"a.txt"_s, "a" } });
    const QString broken = path(u"in/a.txt"_s) + QChar(0) + u".png"_s;
    m_list->addItem(new FileListItem(broken));
    QCOMPARE(m_list->count(), 2);

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    QCOMPARE(readFile(path(u"out/output.txt"_s)),
             "a\n\n<ERROR reading " + broken.toUtf8() + ": " + qt_error_string(EINVAL).toUtf8()
                     + ">\n\n");
}

#endif

// The wait cursor shows from the first written record to the last, and is
// gone before the box that ends the build, whichever box that is.
void tst_Build::busyCursorWhileBuilding()
{
    listFiles({ { u"a.txt"_s, "a" }, { u"b.txt"_s, "b" } });
    QList<Qt::CursorShape> during;
    connect(member<QProgressBar>("progressBar"), &QProgressBar::valueChanged, this, [&] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        during.append(cursor ? cursor->shape() : Qt::ArrowCursor);
    });
    auto seen = build();
    QCOMPARE(seen.first().title, u"Done"_s);
    QVERIFY(!during.isEmpty());
    QVERIFY(std::all_of(during.cbegin(), during.cend(),
                        [](Qt::CursorShape shape) { return shape == Qt::WaitCursor; }));
    QVERIFY(!seen.first().overBusyCursor);

    setOutput(path(u"out"_s), u"a/b.txt"_s); // refused before writing
    seen = build();
    QCOMPARE(seen.first().title, u"Invalid name"_s);
    QVERIFY(!seen.first().overBusyCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_Build::changedAfterListing_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("description");

    QTest::newRow("deleted") << u"nothing"_s << QString::fromUtf8(missingFileText());
    QTest::newRow("a folder in its place") << u"folder"_s << u"Not a regular file"_s;
#ifdef Q_OS_UNIX
    QTest::newRow("a named pipe in its place") << u"fifo"_s << u"Not a regular file"_s;
    QTest::newRow("a link to /dev/zero in its place") << u"zero"_s << u"Not a regular file"_s;
    QTest::newRow("a link to a folder in its place") << u"dirlink"_s << u"Not a regular file"_s;
#endif
}

// Never opened, never read endlessly, never waited on: the path gets the
// placeholder and the build goes on.
void tst_Build::changedAfterListing()
{
    QFETCH(QString, replacement);
    QFETCH(QString, description);

    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    const QStringList paths =
            listFiles({ { u"a.txt"_s, "a\n" }, { u"x"_s, "x\n" }, { u"c.txt"_s, "c\n" } });
    const QString x = paths.at(1);
    QVERIFY(QFile::remove(x));
    const QByteArray name = QFile::encodeName(x);
    if (replacement == u"folder"_s)
        QVERIFY(QDir().mkdir(x));
#ifdef Q_OS_UNIX
    else if (replacement == u"fifo"_s)
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (replacement == u"zero"_s)
        QVERIFY(QFile::link(u"/dev/zero"_s, x));
    else if (replacement == u"dirlink"_s)
        QVERIFY(QFile::link(path(u"in"_s), x));
#endif

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    const QByteArray expected =
            "a\n\n<ERROR reading " + name + ": " + description.toUtf8() + ">\n\nc\n\n";
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
    QCOMPARE(member<QLabel>("statusLabel")->text(),
             u"Wrote 3 files to "_s + path(u"out/output.txt"_s));
}

#ifdef Q_OS_UNIX
// A writer waiting for a reader on a named pipe that took a listed file's
// place must go on waiting: the build does not open the pipe at all.
void tst_Build::pipeWithWaitingWriterNeverOpened()
{
    const QString x = listFiles({ { u"x"_s, "x\n" } }).first();
    QVERIFY(QFile::remove(x));
    const QByteArray name = QFile::encodeName(x);
    QCOMPARE(::mkfifo(name.constData(), 0600), 0);

    std::atomic<int> writer { -1 };
    std::thread waiting([&] { writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC); });
    const auto seen = build();
    QTest::qWait(100);
    const bool released = writer.load() >= 0;

    // Let the writer go in any case before checking.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    waiting.join();
    ::close(writer);
    ::close(reader);
    QVERIFY2(!released, "the build opened the pipe");
    QCOMPARE(seen.first().title, u"Done"_s);
    QCOMPARE(readFile(path(u"out/output.txt"_s)),
             "<ERROR reading " + name + ": Not a regular file>\n\n");
}

void tst_Build::symbolicLinkOutput()
{
    QVERIFY(writeFile(path(u"out/real/target.txt"_s), "old contents\n"));
    QVERIFY(QFile::link(path(u"out/real/target.txt"_s), path(u"out/link.txt"_s)));
    listFiles({ { u"a.txt"_s, "new" } });
    setOutput(path(u"out"_s), u"link.txt"_s);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    QVERIFY(QFileInfo(path(u"out/link.txt"_s)).isSymLink());
    QCOMPARE(QFileInfo(path(u"out/link.txt"_s)).symLinkTarget(), path(u"out/real/target.txt"_s));
    QCOMPARE(readFile(path(u"out/real/target.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), (QStringList { u"link.txt"_s, u"real"_s }));
    QCOMPARE(TestHelpers::filesIn(path(u"out/real"_s)), QStringList { u"target.txt"_s });
}

void tst_Build::outputPermissionsKept()
{
    const QString output = path(u"out/output.txt"_s);
    QVERIFY(writeFile(output, "old"));
    const QFile::Permissions unusual = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
            | QFile::ReadUser | QFile::WriteUser;
    QVERIFY(QFile::setPermissions(output, unusual));
    listFiles({ { u"a.txt"_s, "a" } });
    QCOMPARE(build().first().title, u"Done"_s);
    QCOMPARE(readFile(output), QByteArray("a\n\n"));
    QCOMPARE(QFileInfo(output).permissions(), unusual);

    // A new output gets the usual permissions for a new file.
    QVERIFY(QFile::remove(output));
    const mode_t mask = ::umask(022);
    QCOMPARE(build().first().title, u"Done"_s);
    ::umask(mask);
    QCOMPARE(QFileInfo(output).permissions() & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions(QFile::ReadOther));
}

#endif

void tst_Build::badOutputNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

#ifdef Q_OS_WIN
    // Refused by name there, as every name that ends in a dot is.
    const QString dots = u"Invalid name"_s;
#else
    const QString dots = u"Write failed"_s;
#endif
    QTest::newRow("longer than the file system allows")
            << u"out"_s << QString(300, u'n') << u"Write failed"_s;
    QTest::newRow("a dot") << u"out"_s << u"."_s << dots;
    QTest::newRow("two dots") << u"out"_s << u".."_s << dots;
    QTest::newRow("an existing folder") << u"out"_s << u"sub"_s << u"Write failed"_s;
    QTest::newRow("folder is a regular file")
            << u"out/plain"_s << u"x.txt"_s << u"Cannot create folder"_s;
    QTest::newRow("folder under a regular file")
            << u"out/plain/deeper"_s << u"x.txt"_s << u"Cannot create folder"_s;
    QTest::newRow("a slash") << u"out"_s << u"../x.txt"_s << u"Invalid name"_s;
}

void tst_Build::badOutputNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, title);

    QVERIFY(QDir().mkpath(path(u"out/sub"_s)));
    QVERIFY(writeFile(path(u"out/plain"_s), "plain"));
    listFiles({ { u"a.txt"_s, "a" } });
    setOutput(path(folder), name);
    const QStringList before = TestHelpers::filesIn(path(u"out"_s));
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, title);
    QVERIFY(!seen.first().text.isEmpty());
    qInfo("%s: %s", qPrintable(title), qPrintable(seen.first().text));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), before);
    QCOMPARE(TestHelpers::filesIn(path(u"out/sub"_s)), QStringList {});
    QCOMPARE(readFile(path(u"out/plain"_s)), QByteArray("plain"));
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
}

#ifdef Q_OS_UNIX
// Names the file system allows but that are easy to get wrong on the way
// into the header line.
void tst_Build::unusualInputNames()
{
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    member<QCheckBox>("includeHeaderCheck")->setChecked(true);
    const QStringList names { u"with space .txt"_s, u"new\nline.txt"_s, u"ñandú €.txt"_s,
                              u" leading"_s };
    Files files;
    for (const QString &name : names)
        files.append({ name, name.toUtf8() });
    const QStringList paths = listFiles(files);
    QCOMPARE(TestHelpers::rows(m_list), paths);

    // A name whose bytes are not UTF-8 has no exact spelling as a path
    // string: Qt's listings (the browser's too) leave it out, and the
    // nearest spelling cannot be listed. Nothing breaks for trying.
    const QByteArray raw = QFile::encodeName(path(u"in/"_s)) + "bad\xff\xfe.txt";
    FILE *rawFile = ::fopen(raw.constData(), "w");
    QVERIFY(rawFile);
    ::fclose(rawFile);
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    QCOMPARE(QDir(path(u"in"_s)).entryList(QDir::Files).size(), names.size());
    addFilesToList(m_list, { QFile::decodeName(raw), path(u"in/bad\uFFFD\uFFFD.txt"_s) });
    QCOMPARE(m_list->count(), names.size());

    QCOMPARE(build().first().title, u"Done"_s);
    QByteArray expected;
    for (const QString &p : paths)
        expected += p.toUtf8() + "\n\n" + QFileInfo(p).fileName().toUtf8() + "\n\n";
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
}

#endif

void tst_Build::hundredThousandRows()
{
#ifdef Q_OS_WIN
    // Every file access costs milliseconds under Wine, where the Windows
    // suite runs here: the same steps on fewer rows.
    const int count = 10000;
#else
    const int count = 100000;
#endif
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = path(u"in/%1/%2"_s.arg(i / 1000).arg(i));
        if (i % 1000 == 0)
            QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        paths.append(name);
    }
    m_window->show();
    QElapsedTimer timer;
    timer.start();
    addFilesToList(m_list, paths);
    QCOMPARE(m_list->count(), count);
    qInfo("added %d rows in %lld ms", count, timer.restart());

    // Every other row selected, then removed.
    {
        QItemSelection selection;
        for (int row = 0; row < count; row += 2)
            selection.select(m_list->model()->index(row, 0), m_list->model()->index(row, 0));
        m_list->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    QCOMPARE(m_list->selectedItems().size(), count / 2);
    timer.restart();
    TestHelpers::invoke(m_window.get(), "onRemoveSelected");
    qInfo("removed %d rows in %lld ms", count / 2, timer.restart());
    QCOMPARE(m_list->count(), count / 2);
    for (int row = 0; row < count / 2; row += 997) {
        const QListWidgetItem *item = m_list->item(row);
        QCOMPARE(item->data(Qt::UserRole).toString(), paths.at(2 * row + 1));
        QCOMPARE(item->text(), paths.at(2 * row + 1));
        QCOMPARE(item->toolTip(), paths.at(2 * row + 1));
        QCOMPARE(item->type(), int(QListWidgetItem::Type));
    }
    QCOMPARE(m_list->item(count / 2 - 1)->data(Qt::UserRole).toString(), paths.at(count - 1));
    QVERIFY(m_list->selectedItems().isEmpty());

    member<QCheckBox>("groupByFolderCheck")->setChecked(true);
    const auto seen = build();
    qInfo("built %d files in %lld ms", count / 2, timer.restart());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Done"_s);
    const QByteArray output = readFile(path(u"out/output.txt"_s));
    QCOMPARE(output.count('\n'), count);
    QVERIFY(output.startsWith("1\n\n"));

    m_list->clear();
    QCOMPARE(m_list->count(), 0);
    QCOMPARE(build().first().title, u"No files"_s);
}

#ifdef Q_OS_LINUX
// A 4 GiB file, nearly all hole: the build's memory stays flat.
void tst_Build::sparseFourGiBWithFlatMemory()
{
    const qint64 size = 4LL * 1024 * 1024 * 1024;
    const QString sparse = path(u"in/sparse.bin"_s);
    QVERIFY(QDir().mkpath(path(u"in"_s)));
    {
        QFile file(sparse);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size - 1));
        QVERIFY(file.seek(size - 1));
        QVERIFY(file.putChar('!'));
    }
    addFilesToList(m_list, { sparse });

    if (!TestHelpers::resetPeakMemory())
        QSKIP("cannot reset the resident high-water mark here");
    const qint64 before = TestHelpers::statusKiB("VmRSS:");
    const auto seen = build();
    const qint64 peak = TestHelpers::statusKiB("VmHWM:");
    qInfo("resident peak %lld KiB above the %lld KiB before the build", peak - before, before);
    QCOMPARE(seen.first().title, u"Done"_s);
    QVERIFY2(peak - before < 16 * 1024, "the build's memory grew with its input");

    QFile output(path(u"out/output.txt"_s));
    QCOMPARE(output.size(), size + 2);
    QVERIFY(output.open(QIODevice::ReadOnly));
    QVERIFY(output.seek(size - 2));
    QCOMPARE(output.read(4), QByteArray("\0!\n\n", 4));
    output.close();
    QVERIFY(output.remove());
    QVERIFY(QFile::remove(sparse));
}

#endif

#ifdef Q_OS_WIN
void tst_Build::windowsCases_data()
{
    QTest::addColumn<QString>("folder"); // absolute, or below the test folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // where the output must be; empty: nowhere

    const QString separators = u"Filename must not contain path separators."_s;
    const QString badName = qt_error_string(ERROR_INVALID_NAME);
    QTest::newRow("backslash out of the folder")
            << u"out"_s << u"..\\escape.txt"_s << u"Invalid name"_s << separators << QString();
    QTest::newRow("backslash into a subfolder")
            << u"out"_s << u"sub\\x.txt"_s << u"Invalid name"_s << separators << QString();
    QTest::newRow("colon, a stream of a file a")
            << u"out"_s << u"a:b.txt"_s << u"Invalid name"_s << separators << QString();
    QTest::newRow("question mark")
            << u"out"_s << u"x?.txt"_s << u"Write failed"_s << badName << QString();
    QTest::newRow("less-than sign")
            << u"out"_s << u"a<b.txt"_s << u"Write failed"_s << badName << QString();
    // Windows would write these as "out.txt" and "out", other files than
    // the ones named.
    const QString dot = u"Filename must not end with a dot: Windows would leave the dot out."_s;
    QTest::newRow("dot at the end")
            << u"out"_s << u"out.txt."_s << u"Invalid name"_s << dot << QString();
    QTest::newRow("dot left at the end by trimming")
            << u"out"_s << u" out.txt. \t"_s << u"Invalid name"_s << dot << QString();
    QTest::newRow("dots and a space at the end")
            << u"out"_s << u"out. ."_s << u"Invalid name"_s << dot << QString();
    QTest::newRow("only dots") << u"out"_s << u"..."_s << u"Invalid name"_s << dot << QString();
    // Device names open the device, not a file in the folder.
    QTest::newRow("device nul") << u"out"_s << u"nul"_s << u"Write failed"_s << badName
                                << QString();
    QTest::newRow("device con with an extension")
            << u"out"_s << u"con.txt"_s << u"Write failed"_s << badName << QString();
    QTest::newRow("device com1") << u"out"_s << u"com1"_s << u"Write failed"_s << badName
                                 << QString();
    QTest::newRow("drive root") << u"C:/"_s << u"output.txt"_s << u"Done"_s
                                << u"Output written to:\nC:/output.txt"_s << u"C:/output.txt"_s;
}

void tst_Build::windowsCases()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, written);

    QVERIFY(QDir().mkpath(path(u"out/sub"_s)));
    listFiles({ { u"a.txt"_s, "a" } });
    const QString outDir = QDir::isAbsolutePath(folder) ? folder : path(folder);
    setOutput(outDir, name);
    const QStringList before = TestHelpers::filesIn(path(u"out"_s));
    const QStringList rootBefore = TestHelpers::filesIn(u"C:/"_s);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, title);
    QCOMPARE(seen.first().text, text);
    if (written.isEmpty()) {
        QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), before);
        QCOMPARE(TestHelpers::filesIn(path(u"out/sub"_s)), QStringList {});
        QCOMPARE(TestHelpers::filesIn(path(QString())), (QStringList { u"in"_s, u"out"_s }));
        QCOMPARE(TestHelpers::filesIn(u"C:/"_s), rootBefore);
        QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
    } else {
        QCOMPARE(readFile(written), QByteArray("a\n\n"));
        QCOMPARE(member<QLabel>("statusLabel")->text(), u"Wrote 1 files to "_s + written);
        QVERIFY(QFile::remove(written));
    }
}

// A file another program holds open without read sharing gets Windows'
// own description in its placeholder; the build goes on.
void tst_Build::inputHeldWithoutSharing()
{
    member<QCheckBox>("groupByFolderCheck")->setChecked(false);
    const QStringList paths =
            listFiles({ { u"a.txt"_s, "a\n" }, { u"held.txt"_s, "h\n" }, { u"c.txt"_s, "c\n" } });
    const HANDLE held = ::CreateFileW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(paths.at(1)).utf16()),
            GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const auto seen = build();
    ::CloseHandle(held);
    QCOMPARE(seen.first().title, u"Done"_s);
    QCOMPARE(readFile(path(u"out/output.txt"_s)),
             "a\n\n<ERROR reading " + paths.at(1).toUtf8() + ": "
                     + qt_error_string(ERROR_SHARING_VIOLATION).toUtf8() + ">\n\nc\n\n");
    QCOMPARE(member<QLabel>("statusLabel")->text(),
             u"Wrote 3 files to "_s + path(u"out/output.txt"_s));
}

// Windows will not replace a read-only file: the build says so and the old
// output stays as it was.
void tst_Build::readOnlyOutput()
{
    const QString output = path(u"out/output.txt"_s);
    QVERIFY(writeFile(output, "old\n"));
    QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::ReadUser));
    listFiles({ { u"a.txt"_s, "a" } });
    const auto seen = build();
    QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Write failed"_s);
    QVERIFY(!seen.first().text.isEmpty());
    QCOMPARE(readFile(output), QByteArray("old\n"));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
}

void tst_Build::outputUnderAnotherSpelling_data()
{
    QTest::addColumn<QString>("outDir"); // {d}: the test folder in Windows' spelling
    QTest::addColumn<QString>("listed");

    // No temporary file can be made under the device namespace, so the
    // output is written in place there.
    QTest::newRow("output folder in the device namespace")
            << u"\\\\.\\{d}\\out"_s << u"{d}\\out\\output.txt"_s;
    QTest::newRow("listed with a dot at the end") << u"{d}\\out"_s << u"{d}\\out\\output.txt."_s;
    QTest::newRow("listed with spaces at the end") << u"{d}\\out"_s << u"{d}\\out\\output.txt  "_s;
    QTest::newRow("listed in the device namespace")
            << u"{d}\\out"_s << u"\\\\.\\{d}\\out\\output.txt"_s;
    QTest::newRow("listed in the literal namespace")
            << u"{d}\\out"_s << u"\\\\?\\{d}\\out\\output.txt"_s;
}

// Rows put in as they are, past the list's own clean-up, as the inputs of
// a build may come: the output is recognised by the file it is.
void tst_Build::outputUnderAnotherSpelling()
{
    QFETCH(QString, outDir);
    QFETCH(QString, listed);
    const QString folder = QDir::toNativeSeparators(m_dir.path());
    outDir.replace(u"{d}"_s, folder);
    listed.replace(u"{d}"_s, folder);

    const QByteArray earlier = "precious\n";
    QVERIFY(writeFile(path(u"out/output.txt"_s), earlier));
    // Wine, for one, keeps spaces at the end of a name: another file then.
    if (!QFileInfo::exists(listed))
        QSKIP("this system reads the listed spelling as another file");
    listFiles({ { u"a.txt"_s, "a" } });
    m_list->addItem(new FileListItem(listed));
    setOutput(outDir, u"output.txt"_s);
    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Output in list"_s);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
}
#endif

QTEST_MAIN(tst_Build)
#include "tst_build.moc"
