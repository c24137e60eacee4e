// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The build engine on its own, without a window or a QApplication: what it
// writes, in what order, what it refuses and how it fails.
#include "coretesthelpers.h"
#include "outputbuild.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "ordinaryuser_linux.h"
#include "syscallshim.h"

#include <linux/fs.h>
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
    void largeInputsByteIdentical();

    void ordering_data();
    void ordering();
    void groupedByFolderThenName();

    void missingFolderCreated();
    void folderCannotBeCreated();
    void names_data();
    void names();
    void slashRefusedAfterFolderCreated();
    void emptyFolderFieldUsesWorkingFolder();
    void existingOutputReplaced();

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

    void changedAfterListing_data();
    void changedAfterListing();
    void halfPairNamesNoOtherFile();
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
#ifdef Q_OS_LINUX
    void sparseFourGiBWithFlatMemory();
#endif
#ifdef Q_OS_WIN
    void windowsCases_data();
    void windowsCases();
    void inputHeldWithoutSharing();
    void shortcutInputsReadAsThemselves();
    void readOnlyOutput();
    void outputUnderAnotherSpelling_data();
    void outputUnderAnotherSpelling();
#endif

private:
    // What a build reports, which the window turns into its box and status
    // line.
    struct Built
    {
        OutputBuild::Outcome outcome;
        QString outputPath;
        QString error;
        int count;
    };

    QString path(const QString &name) const;
    Built build(const QStringList &paths);
    static QByteArray checksum(const QString &path);
    QStringList writeFiles(const Files &files);

    QTemporaryDir m_dir;
    OutputBuild::Options m_options;
    QString m_cwd;
    bool m_inputsChanged = false;
};

QString tst_Build::path(const QString &name) const
{
    return m_dir.filePath(name);
}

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
    const auto progress = [&](int done, int total) { told.append({ done, total }); };
    const OutputBuild::Outcome result = build.run(progress);
    QCOMPARE(result, outcome);
    QCOMPARE(readFile(at(u"out/listed.txt"_s)), QByteArray("old output"));

    if (outcome == OutputBuild::Outcome::NoFiles)
        QVERIFY(!QFileInfo::exists(at(folder)));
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
    m_cwd = QDir::currentPath();
}

void tst_Build::init()
{
    QVERIFY(QDir(path(u"in"_s)).removeRecursively());
    QVERIFY(QDir(path(u"out"_s)).removeRecursively());
    // As the window starts: grouped by folder, no headers.
    m_options = { path(u"out"_s), u"output.txt"_s, true, false };
}

void tst_Build::cleanup()
{
    QVERIFY2(!m_inputsChanged, "a build changed one of its inputs");
    QDir::setCurrent(m_cwd);
}

// Runs a build of the paths with the test's options. Every input that is a
// regular file must come out of it byte for byte as it went in.
tst_Build::Built tst_Build::build(const QStringList &paths)
{
    QHash<QString, QByteArray> before;
    for (const QString &path : paths) {
        if (QFileInfo(path).isFile() && !path.startsWith(u"/proc/"_s))
            before.insert(path, checksum(path));
    }
    OutputBuild build(paths, m_options);
    const OutputBuild::Outcome outcome = build.run();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (checksum(it.key()) != it.value())
            qCritical("input changed by the build: %s", qPrintable(it.key()));
        m_inputsChanged = m_inputsChanged || checksum(it.key()) != it.value();
    }
    return { outcome, build.outputPath(), build.errorString(), build.count() };
}

QByteArray tst_Build::checksum(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5); // to notice a change, not to resist one
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

// Writes the files into the input folder; their paths in the same order.
QStringList tst_Build::writeFiles(const Files &files)
{
    QStringList paths;
    for (const auto &file : files) {
        const QString name = path(u"in/"_s + file.first);
        if (!writeFile(name, file.second))
            return {};
        paths.append(name);
    }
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

    m_options.withHeaders = headers;
    m_options.groupByFolder = false;
    const QStringList paths = writeFiles(files);
    QCOMPARE(paths.size(), files.size());
    for (const QString &name : deleteAfterListing)
        QVERIFY(QFile::remove(path(u"in/"_s + name)));

    const Built built = build(paths);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    expected.replace("{in}", path(u"in"_s).toUtf8());
    expected.replace("{missing}", missingFileText());
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
    QCOMPARE(built.count, int(files.size()));
    QCOMPARE(built.outputPath, path(u"out/output.txt"_s));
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

    m_options.groupByFolder = false;
    const Built built = build(writeFiles({ { u"big"_s, big },
                                           { u"small"_s, smallBytes },
                                           { u"medium"_s, medium },
                                           { u"two"_s, twoChunks } }));
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    const QByteArray expected = big + "\n\n" + smallBytes + "\n" + medium + "\n" + twoChunks
            + (twoChunks.endsWith('\n') || twoChunks.endsWith('\r') ? "\n" : "\n\n");
    const QByteArray output = readFile(path(u"out/output.txt"_s));
    QCOMPARE(output.size(), expected.size());
    QVERIFY(output == expected);
}

void tst_Build::ordering_data()
{
    TestHelpers::addFolderThenNameRows();
}

void tst_Build::ordering()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);

    OutputBuild::sortByFolderThenName(input);
    QCOMPARE(input, expected);
    // Sorted again, nothing moves.
    OutputBuild::sortByFolderThenName(input);
    QCOMPARE(input, expected);
}

void tst_Build::groupedByFolderThenName()
{
    const Built built = build(writeFiles({ { u"z/B.txt"_s, "zB" },
                                           { u"a b/x.txt"_s, "ab" },
                                           { u"a/c.txt"_s, "ac" },
                                           { u"a/A.txt"_s, "aA" },
                                           { u"a/sub/0.txt"_s, "as" } }));
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    // Folder "a b" lies between "a" and "a/sub": a space is below "/".
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("aA\n\nac\n\nab\n\nas\n\nzB\n\n"));
}

void tst_Build::missingFolderCreated()
{
    m_options.folder = path(u"out/one/two/three"_s);
    m_options.name = u"joined.txt"_s;
    const Built built = build(writeFiles({ { u"a.txt"_s, "a" } }));
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    QCOMPARE(built.outputPath, path(u"out/one/two/three/joined.txt"_s));
    QCOMPARE(readFile(path(u"out/one/two/three/joined.txt"_s)), QByteArray("a\n\n"));
}

void tst_Build::folderCannotBeCreated()
{
    const QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    QVERIFY(writeFile(path(u"out/plain-file"_s), "not a folder"));
    m_options.folder = path(u"out/plain-file/sub/../sub2"_s);
    m_options.name = u"x.txt"_s;
    const Built built = build(paths);
    QCOMPARE(built.outcome, OutputBuild::Outcome::FolderNotCreated);
    QCOMPARE(built.error, QDir(path(u"out/plain-file/sub/../sub2"_s)).absolutePath());
    QCOMPARE(readFile(path(u"out/plain-file"_s)), QByteArray("not a folder"));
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

    m_options.name = typed;
    const Built built = build(writeFiles({ { u"a.txt"_s, "a" } }));
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    const QString outPath = path(u"out/"_s + written);
    QCOMPARE(built.outputPath, outPath);
    QCOMPARE(readFile(outPath), QByteArray("a\n\n"));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { written });
}

void tst_Build::slashRefusedAfterFolderCreated()
{
    m_options.folder = path(u"out/new/deeper"_s);
    m_options.name = u"sub/name.txt"_s;
    const Built built = build(writeFiles({ { u"a.txt"_s, "a" } }));
    QCOMPARE(built.outcome, OutputBuild::Outcome::NameHasSeparator);
    QVERIFY(QFileInfo(path(u"out/new/deeper"_s)).isDir());
    QCOMPARE(TestHelpers::filesIn(path(u"out/new/deeper"_s)), QStringList {});
}

void tst_Build::emptyFolderFieldUsesWorkingFolder()
{
    const QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    QVERIFY(QDir().mkpath(path(u"out/cwd"_s)));
    QDir::setCurrent(path(u"out/cwd"_s));
    m_options.folder = QString();
    m_options.name = QString();
    const Built built = build(paths);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    QCOMPARE(built.outputPath, u"./output.txt"_s);
    QCOMPARE(built.count, 1);
    QCOMPARE(readFile(path(u"out/cwd/output.txt"_s)), QByteArray("a\n\n"));
}

void tst_Build::existingOutputReplaced()
{
    QVERIFY(writeFile(path(u"out/output.txt"_s), QByteArray(10000, 'o')));
    const QStringList paths = writeFiles({ { u"a.txt"_s, "new" } });
    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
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
    const QStringList paths = writeFiles(files);
    QCOMPARE(paths.size(), files.size());

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, signalIgnored ? SIG_IGN : SIG_DFL);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Built built = build(paths);
    setrlimit(RLIMIT_FSIZE, &saved);
    // The build leaves the signal as it found it.
    QVERIFY(std::signal(SIGXFSZ, oldHandler) == (signalIgnored ? SIG_IGN : SIG_DFL));

    QCOMPARE(built.outcome, OutputBuild::Outcome::WriteFailed);
    // The message names the file that could not be written.
    QCOMPARE(built.error,
             path(u"out/output.txt"_s) + u" could not be written: "_s
                     + QString::fromLocal8Bit(strerror(EFBIG)));
    QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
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
    QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    QString listedPath = path(listed);
#ifdef Q_OS_WIN
    // As the list takes such a path in: made absolute, in Qt's separators.
    if (listed.startsWith(u"native-lower:"_s))
        listedPath = QFileInfo(QDir::toNativeSeparators(path(listed.mid(13)).toLower()))
                             .absoluteFilePath();
#endif
    QVERIFY(QFileInfo(listedPath).isFile());
    paths.append(listedPath);
    if (!exists)
        QVERIFY(QFile::remove(path(u"out/output.txt"_s)));

    m_options.folder = path(outDir);
    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::OutputListed);
    if (exists)
        QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
    else
        QVERIFY(!QFileInfo::exists(path(u"out/output.txt"_s)));
}

#ifdef Q_OS_LINUX
// /proc/self/mem opens, but reading its first page fails.
void tst_Build::readErrorAfterOpen()
{
    const QString mem = u"/proc/self/mem"_s;
    if (!QFileInfo(mem).isFile())
        QSKIP("needs /proc/self/mem");
    m_options.groupByFolder = false;
    m_options.withHeaders = true;
    QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    paths.append(mem);

    const Built built = build(paths);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    const QByteArray expected = path(u"in/a.txt"_s).toUtf8() + "\n\na\n\n" + mem.toUtf8()
            + "\n\n<ERROR reading /proc/self/mem: " + QByteArray(strerror(EIO)) + ">\n\n";
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
    QCOMPARE(built.count, 2);
    QCOMPARE(built.outputPath, path(u"out/output.txt"_s));
}

void tst_Build::outputLinkedFromLockedFolder_data()
{
    QTest::addColumn<bool>("immutable");

    // The output is written in place when the folder refuses a new file to
    // the user; root is made an ordinary user for the build's file accesses,
    // as the folder would not stop it otherwise.
    QTest::newRow("folder the user may not write to") << false;
    // Not even root may make a file there.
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
    QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    QCOMPARE(::link(QFile::encodeName(output).constData(),
                    QFile::encodeName(path(u"in/hl"_s)).constData()),
             0);
    paths.append(path(u"in/hl"_s));

    const QString out = path(u"out"_s);
    const QFile::Permissions openFolder = QFile::permissions(m_dir.path());
    std::optional<OrdinaryUser> user;
    const auto restore = qScopeGuard([&] {
        user.reset();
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
            user.emplace();
            if (!user->taken())
                QSKIP("cannot take an ordinary user's file accesses");
        }
    }
    QVERIFY(!QFile(path(u"out/new"_s)).open(QIODevice::WriteOnly));
    const Built built = build(paths);
    user.reset();

    QCOMPARE(built.outcome, OutputBuild::Outcome::OutputListed);
    QCOMPARE(readFile(output), earlier);
    QCOMPARE(TestHelpers::filesIn(out), QStringList { u"output.txt"_s });
}

// The path is swapped for a named pipe with a writer waiting on it right
// after the build first looks at it: whatever the build does, it must not
// open the pipe.
void tst_Build::pipeSwappedInWhileOpening()
{
    const QString x = writeFiles({ { u"swapped-x"_s, "x\n" } }).first();
    const QByteArray name = QFile::encodeName(x);
    std::atomic<int> writer { -1 };
    std::thread waiting;
    SyscallShim::afterFirstLook("swapped-x", [&] {
        ::unlink(name.constData());
        ::mkfifo(name.constData(), 0600);
        waiting = std::thread([&] { writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC); });
    });
    OutputBuild build({ x }, m_options);
    const OutputBuild::Outcome outcome = build.run();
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
    QCOMPARE(outcome, OutputBuild::Outcome::Written);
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
    m_options.groupByFolder = false;
    const QByteArray log = QByteArray(400000, 'l') + '\n';
    const QStringList paths = writeFiles({ { u"log"_s, log }, { u"next"_s, "n\n" } });
    QVERIFY(!paths.isEmpty());
    bool cut = false;
    SyscallShim::afterKernelCopy([&] { cut = QFile::resize(paths.first(), 0); });
    // Not through build(): the input changes on purpose.
    OutputBuild build(paths, m_options);
    const OutputBuild::Outcome outcome = build.run();
    SyscallShim::reset();

    QCOMPARE(outcome, OutputBuild::Outcome::Written);
    if (!cut)
        QSKIP("the kernel copied nothing here");
    QCOMPARE(readFile(path(u"out/output.txt"_s)), log + "\nn\n\n");
}

#endif

#ifdef Q_OS_UNIX
// The system reads a path only up to a NUL: a path holding one must not
// open the file named by the part before it.
void tst_Build::nulInsidePathNeverShortened()
{
    m_options.groupByFolder = false;
    QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    const QString broken = path(u"in/a.txt"_s) + QChar(0) + u".png"_s;
    paths.append(broken);

    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(path(u"out/output.txt"_s)),
             "a\n\n<ERROR reading " + broken.toUtf8() + ": " + qt_error_string(EINVAL).toUtf8()
                     + ">\n\n");
}

#endif

// Half of a UTF-16 pair has no UTF-8 of its own: a header or placeholder
// holding it must never read as the path of another file, such as the one
// whose name has U+FFFD or "?" in its place.
void tst_Build::halfPairNamesNoOtherFile()
{
    m_options.groupByFolder = false;
    m_options.withHeaders = true;
    const QStringList others = writeFiles({ { u"e\ufffd"_s, "replacement" } });
    const QString half = path(u"in/e"_s) + QChar(0xd800);
    const QByteArray written = path(u"in/e"_s).toUtf8() + "<U+D800>";
#ifdef Q_OS_WIN
    // A legal Windows name: its own bytes follow their header.
    if (!TestHelpers::writeFile(half, "half"))
        QSKIP("this file system cannot hold half a UTF-16 pair in a name (Wine keeps names "
              "as UTF-8)");
#endif

    QCOMPARE(build({ half }).outcome, OutputBuild::Outcome::Written);
    const QByteArray output = readFile(path(u"out/output.txt"_s));
    QVERIFY2(output.startsWith(QByteArray(written + "\n\n")), output.constData());
#ifdef Q_OS_WIN
    QCOMPARE(output, written + "\n\nhalf\n\n");
#else
    QVERIFY2(output.mid(written.size() + 2)
                     .startsWith(QByteArray("<ERROR reading " + written + ": ")),
             output.constData());
    QVERIFY(!output.contains("replacement"));
#endif
    QVERIFY(!output.contains(others.first().toUtf8()));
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

    m_options.groupByFolder = false;
    const QStringList paths =
            writeFiles({ { u"a.txt"_s, "a\n" }, { u"x"_s, "x\n" }, { u"c.txt"_s, "c\n" } });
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

    const Built built = build(paths);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    const QByteArray expected =
            "a\n\n<ERROR reading " + name + ": " + description.toUtf8() + ">\n\nc\n\n";
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
    QCOMPARE(built.count, 3);
    QCOMPARE(built.outputPath, path(u"out/output.txt"_s));
}

#ifdef Q_OS_UNIX
// A writer waiting for a reader on a named pipe that took a listed file's
// place, in a folder another user may write to, must go on waiting: the
// build does not open the pipe at all. (In a folder only this user can
// change, the pipe would be the user's own, and is opened without waiting.)
void tst_Build::pipeWithWaitingWriterNeverOpened()
{
    const QString x = writeFiles({ { u"x"_s, "x\n" } }).first();
    QVERIFY(QFile::setPermissions(QFileInfo(x).path(),
                                  QFileDevice::ReadOther | QFileDevice::WriteOther
                                          | QFileDevice::ExeOther | QFileDevice::ReadOwner
                                          | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QFile::remove(x));
    const QByteArray name = QFile::encodeName(x);
    QCOMPARE(::mkfifo(name.constData(), 0600), 0);

    std::atomic<int> writer { -1 };
    std::thread waiting([&] { writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC); });
    const Built built = build({ x });
    QTest::qWait(100);
    const bool released = writer.load() >= 0;

    // Let the writer go in any case before checking.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    waiting.join();
    ::close(writer);
    ::close(reader);
    QVERIFY2(!released, "the build opened the pipe");
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(path(u"out/output.txt"_s)),
             "<ERROR reading " + name + ": Not a regular file>\n\n");
}

void tst_Build::symbolicLinkOutput()
{
    QVERIFY(writeFile(path(u"out/real/target.txt"_s), "old contents\n"));
    QVERIFY(QFile::link(path(u"out/real/target.txt"_s), path(u"out/link.txt"_s)));
    m_options.name = u"link.txt"_s;
    const Built built = build(writeFiles({ { u"a.txt"_s, "new" } }));
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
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
    const QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(output), QByteArray("a\n\n"));
    QCOMPARE(QFileInfo(output).permissions(), unusual);

    // A new output gets the usual permissions for a new file.
    QVERIFY(QFile::remove(output));
    const mode_t mask = ::umask(022);
    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::Written);
    ::umask(mask);
    QCOMPARE(QFileInfo(output).permissions() & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions(QFile::ReadOther));
}

#endif

void tst_Build::badOutputNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<OutputBuild::Outcome>("outcome");

    using O = OutputBuild::Outcome;
#ifdef Q_OS_WIN
    // Refused by name there, as every name that ends in a dot is.
    const O dots = O::NameEndsWithDot;
#else
    const O dots = O::WriteFailed;
#endif
    QTest::newRow("longer than the file system allows")
            << u"out"_s << QString(300, u'n') << O::WriteFailed;
    QTest::newRow("a dot") << u"out"_s << u"."_s << dots;
    QTest::newRow("two dots") << u"out"_s << u".."_s << dots;
    QTest::newRow("an existing folder") << u"out"_s << u"sub"_s << O::WriteFailed;
    QTest::newRow("folder is a regular file")
            << u"out/plain"_s << u"x.txt"_s << O::FolderNotCreated;
    QTest::newRow("folder under a regular file")
            << u"out/plain/deeper"_s << u"x.txt"_s << O::FolderNotCreated;
    QTest::newRow("a slash") << u"out"_s << u"../x.txt"_s << O::NameHasSeparator;
}

void tst_Build::badOutputNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(OutputBuild::Outcome, outcome);

    QVERIFY(QDir().mkpath(path(u"out/sub"_s)));
    QVERIFY(writeFile(path(u"out/plain"_s), "plain"));
    const QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    m_options.folder = path(folder);
    m_options.name = name;
    const QStringList before = TestHelpers::filesIn(path(u"out"_s));
    const Built built = build(paths);
    QCOMPARE(built.outcome, outcome);
    // These two say why, and the window shows it.
    if (outcome == OutputBuild::Outcome::WriteFailed
        || outcome == OutputBuild::Outcome::FolderNotCreated)
        QVERIFY(!built.error.isEmpty());
    qInfo("outcome %d: %s", int(built.outcome), qPrintable(built.error));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), before);
    QCOMPARE(TestHelpers::filesIn(path(u"out/sub"_s)), QStringList {});
    QCOMPARE(readFile(path(u"out/plain"_s)), QByteArray("plain"));
}

#ifdef Q_OS_UNIX
// Names the file system allows but that are easy to get wrong on the way
// into the header line.
void tst_Build::unusualInputNames()
{
    m_options.groupByFolder = false;
    m_options.withHeaders = true;
    const QStringList names { u"with space .txt"_s, u"new\nline.txt"_s, u"ñandú €.txt"_s,
                              u" leading"_s };
    Files files;
    for (const QString &name : names)
        files.append({ name, name.toUtf8() });
    const QStringList paths = writeFiles(files);
    QCOMPARE(paths.size(), names.size());

    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::Written);
    QByteArray expected;
    for (const QString &p : paths)
        expected += p.toUtf8() + "\n\n" + QFileInfo(p).fileName().toUtf8() + "\n\n";
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
}

#endif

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

    if (!TestHelpers::resetPeakMemory())
        QSKIP("cannot reset the resident high-water mark here");
    const qint64 before = TestHelpers::statusKiB("VmRSS:");
    const Built built = build({ sparse });
    const qint64 peak = TestHelpers::statusKiB("VmHWM:");
    qInfo("resident peak %lld KiB above the %lld KiB before the build", peak - before, before);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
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
    QTest::addColumn<OutputBuild::Outcome>("outcome");
    QTest::addColumn<QString>("error"); // errorString(); empty where the window has its own text
    QTest::addColumn<QString>("written"); // where the output must be; empty: nowhere

    using O = OutputBuild::Outcome;
    const QString badName = qt_error_string(ERROR_INVALID_NAME);
    QTest::newRow("backslash out of the folder")
            << u"out"_s << u"..\\escape.txt"_s << O::NameHasSeparator << QString() << QString();
    QTest::newRow("backslash into a subfolder")
            << u"out"_s << u"sub\\x.txt"_s << O::NameHasSeparator << QString() << QString();
    QTest::newRow("colon, a stream of a file a")
            << u"out"_s << u"a:b.txt"_s << O::NameHasSeparator << QString() << QString();
    QTest::newRow("question mark")
            << u"out"_s << u"x?.txt"_s << O::WriteFailed << badName << QString();
    QTest::newRow("less-than sign")
            << u"out"_s << u"a<b.txt"_s << O::WriteFailed << badName << QString();
    // Windows would write these as "out.txt" and "out", other files than
    // the ones named.
    QTest::newRow("dot at the end")
            << u"out"_s << u"out.txt."_s << O::NameEndsWithDot << QString() << QString();
    QTest::newRow("dot left at the end by trimming")
            << u"out"_s << u" out.txt. \t"_s << O::NameEndsWithDot << QString() << QString();
    QTest::newRow("dots and a space at the end")
            << u"out"_s << u"out. ."_s << O::NameEndsWithDot << QString() << QString();
    QTest::newRow("only dots") << u"out"_s << u"..."_s << O::NameEndsWithDot << QString()
                               << QString();
    // Device names open the device, not a file in the folder.
    QTest::newRow("device nul") << u"out"_s << u"nul"_s << O::WriteFailed << badName << QString();
    QTest::newRow("device con with an extension")
            << u"out"_s << u"con.txt"_s << O::WriteFailed << badName << QString();
    QTest::newRow("device com1") << u"out"_s << u"com1"_s << O::WriteFailed << badName << QString();
    QTest::newRow("drive root") << u"C:/"_s << u"output.txt"_s << O::Written << QString()
                                << u"C:/output.txt"_s;
    // Windows refuses the text: the box says why, in its own words.
    QTest::newRow("a slash behind the literal prefix")
            << u"\\\\?\\<out>\\sub/x"_s << u"output.txt"_s << O::FolderNotCreated
            << u"\\\\?\\<out>\\sub/x is not a folder: behind \\\\?\\ every character belongs "
               "to a name, and no name may hold “/”."_s
            << QString();
}

void tst_Build::windowsCases()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(OutputBuild::Outcome, outcome);
    QFETCH(QString, error);
    QFETCH(QString, written);

    QVERIFY(QDir().mkpath(path(u"out/sub"_s)));
    const QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    folder.replace(u"<out>"_s, QDir::toNativeSeparators(path(u"out"_s)));
    error.replace(u"<out>"_s, QDir::toNativeSeparators(path(u"out"_s)));
    m_options.folder = QDir::isAbsolutePath(folder) ? folder : path(folder);
    m_options.name = name;
    const QStringList before = TestHelpers::filesIn(path(u"out"_s));
    const QStringList rootBefore = TestHelpers::filesIn(u"C:/"_s);
    const Built built = build(paths);
    QCOMPARE(built.outcome, outcome);
    QCOMPARE(built.error, error);
    if (written.isEmpty()) {
        QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), before);
        QCOMPARE(TestHelpers::filesIn(path(u"out/sub"_s)), QStringList {});
        QCOMPARE(TestHelpers::filesIn(path(QString())), (QStringList { u"in"_s, u"out"_s }));
        QCOMPARE(TestHelpers::filesIn(u"C:/"_s), rootBefore);
    } else {
        QCOMPARE(built.outputPath, written);
        QCOMPARE(built.count, 1);
        QCOMPARE(readFile(written), QByteArray("a\n\n"));
        QVERIFY(QFile::remove(written));
    }
}

// A file another program holds open without read sharing gets Windows'
// own description in its placeholder; the build goes on.
void tst_Build::inputHeldWithoutSharing()
{
    m_options.groupByFolder = false;
    const QStringList paths =
            writeFiles({ { u"a.txt"_s, "a\n" }, { u"held.txt"_s, "h\n" }, { u"c.txt"_s, "c\n" } });
    const HANDLE held = ::CreateFileW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(paths.at(1)).utf16()),
            GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const Built built = build(paths);
    ::CloseHandle(held);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(path(u"out/output.txt"_s)),
             "a\n\n<ERROR reading " + paths.at(1).toUtf8() + ": "
                     + qt_error_string(ERROR_SHARING_VIOLATION).toUtf8() + ">\n\nc\n\n");
    QCOMPARE(built.count, 3);
    QCOMPARE(built.outputPath, path(u"out/output.txt"_s));
}

// Windows opens a shortcut (.lnk) as the file it is: listed, it is joined
// with its own bytes, whether it leads to a folder, to a missing file or to
// another file.
void tst_Build::shortcutInputsReadAsThemselves()
{
    m_options.groupByFolder = false;
    const QStringList targets = writeFiles({ { u"target.txt"_s, "target\n" } });
    QVERIFY(QDir().mkpath(path(u"in/folder"_s)));
    const QStringList shortcuts { path(u"in/to-folder.lnk"_s), path(u"in/to-missing.lnk"_s),
                                  path(u"in/to-file.lnk"_s) };
    if (!TestHelpers::makeShortcut(shortcuts.at(0), path(u"in/folder"_s))
        || !TestHelpers::makeShortcut(shortcuts.at(1), path(u"in/missing.txt"_s))
        || !TestHelpers::makeShortcut(shortcuts.at(2), targets.first()))
        QSKIP("the shell makes no shortcuts here");
    QByteArray expected;
    for (const QString &shortcut : shortcuts) {
        const QByteArray bytes = TestHelpers::readLiteralFile(shortcut);
        QVERIFY(!bytes.isEmpty() && !bytes.startsWith('<'));
        expected += bytes;
        if (!bytes.endsWith('\n') && !bytes.endsWith('\r'))
            expected += '\n';
        expected += '\n';
    }
    const Built built = build(shortcuts);
    QCOMPARE(built.outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), expected);
}

// Windows will not replace a read-only file: the build says so and the old
// output stays as it was.
void tst_Build::readOnlyOutput()
{
    const QString output = path(u"out/output.txt"_s);
    QVERIFY(writeFile(output, "old\n"));
    QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::ReadUser));
    const Built built = build(writeFiles({ { u"a.txt"_s, "a" } }));
    QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(built.outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY(!built.error.isEmpty());
    QCOMPARE(readFile(output), QByteArray("old\n"));
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
}

void tst_Build::outputUnderAnotherSpelling_data()
{
    QTest::addColumn<QString>("outDir"); // {d}: the test folder in Windows' spelling
    QTest::addColumn<QString>("listed");

    // The device namespace is read as the plain folder: the output is
    // still recognised among the rows.
    QTest::newRow("output folder in the device namespace")
            << u"\\\\.\\{d}\\out"_s << u"{d}\\out\\output.txt"_s;
    QTest::newRow("listed with a dot at the end") << u"{d}\\out"_s << u"{d}\\out\\output.txt."_s;
    QTest::newRow("listed with spaces at the end") << u"{d}\\out"_s << u"{d}\\out\\output.txt  "_s;
    QTest::newRow("listed in the device namespace")
            << u"{d}\\out"_s << u"\\\\.\\{d}\\out\\output.txt"_s;
    QTest::newRow("listed in the literal namespace")
            << u"{d}\\out"_s << u"\\\\?\\{d}\\out\\output.txt"_s;
}

// Paths as they are, past the list's own clean-up, as the inputs of a build
// may come: the output is recognised by the file it is.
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
    QStringList paths = writeFiles({ { u"a.txt"_s, "a" } });
    paths.append(listed);
    m_options.folder = outDir;
    QCOMPARE(build(paths).outcome, OutputBuild::Outcome::OutputListed);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
    QCOMPARE(TestHelpers::filesIn(path(u"out"_s)), QStringList { u"output.txt"_s });
}
#endif

QTEST_GUILESS_MAIN(tst_Build)
#include "tst_build.moc"
