// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The window's part in a build: the fields it reads, the box it shows for
// each outcome, the progress bar, the status line and the busy cursor, and
// the rows, which a build never changes.
#include "addfilestolist.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef TESSARO_TEST_XCB
#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <xcb/xcb.h>
#endif

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using TestHelpers::readFile;
using TestHelpers::writeFile;

using Files = QList<QPair<QString, QByteArray>>;

class tst_BuildWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outcomeShown_data();
    void outcomeShown();
    void progressAndStatus();
#ifdef Q_OS_UNIX
    void writeFailurePutsBarBack();
    void sharedFolderRefusal_data();
    void sharedFolderRefusal();
#endif
    void busyCursorWhileBuilding();
    void closeDuringBuildCarriedOut();

    void rowOrderSetByMovingRows();
    void ordering_data();
    void ordering();
    void groupingSortsOnlyTheBuildsCopy();
#ifdef Q_OS_UNIX
    void unusualInputNames();
#endif
    void hundredThousandRows();

private:
    QString path(const QString &name) const;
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

QString tst_BuildWindow::path(const QString &name) const
{
    return m_dir.filePath(name);
}

void tst_BuildWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    m_cwd = QDir::currentPath();
}

void tst_BuildWindow::init()
{
    QVERIFY(QDir(path(u"in"_s)).removeRecursively());
    QVERIFY(QDir(path(u"out"_s)).removeRecursively());
    m_window.reset(new MainWindow);
    m_list = m_window->findChild<FileListWidget *>(u"fileList"_s);
    QVERIFY(m_list);
    setOutput(path(u"out"_s), u"output.txt"_s);
}

void tst_BuildWindow::cleanup()
{
    QVERIFY2(!m_inputsChanged, "a build changed one of its inputs");
    QVERIFY2(!m_boxOverBusyCursor, "a box showed while the busy cursor was still set");
    QVERIFY2(!QGuiApplication::overrideCursor(), "the busy cursor outlived the build");
    m_window.reset();
    QDir::setCurrent(m_cwd);
}

// Runs the build as the button does. Every listed input that is a regular
// file must come out of it byte for byte as it went in.
QList<ModalAnswerer::Seen> tst_BuildWindow::build()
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

QByteArray tst_BuildWindow::checksum(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5); // to notice a change, not to resist one
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

void tst_BuildWindow::setOutput(const QString &folder, const QString &name)
{
    member<QLineEdit>("outDirEdit")->setText(folder);
    member<QLineEdit>("outNameEdit")->setText(name);
}

QStringList tst_BuildWindow::listFiles(const Files &files)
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

// One row for each way a build ends: the box, its title and text, the
// status line, the bar, and the fields and rows as they were.
void tst_BuildWindow::outcomeShown_data()
{
    QTest::addColumn<QStringList>("listed"); // below the test folder; each file holds its name
    QTest::addColumn<QString>("folder"); // below the test folder; empty: the field left empty
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // {d}: the test folder; {error}: what the build said
    QTest::addColumn<QString>("status");

    const QStringList one { u"in/a.txt"_s };
    QTest::newRow("no files") << QStringList {} << u"never/created"_s << u"out.txt"_s
                              << u"No files"_s << u"Add some files first."_s << QString();
    QTest::newRow("folder cannot be created")
            << one << u"in/a.txt/sub/../sub2"_s << u"x.txt"_s << u"Cannot create folder"_s
            << u"{error}"_s << QString();
    QTest::newRow("separator in the name")
            << one << u"out/new/deeper"_s << u"sub/name.txt"_s << u"Invalid name"_s
            << u"Filename must not contain path separators."_s << QString();
#ifdef Q_OS_WIN
    QTest::newRow("dot at the end of the name")
            << one << u"out"_s << u"out.txt."_s << u"Invalid name"_s
            << u"Filename must not end with a dot: Windows would leave the dot out."_s << QString();
#endif
    QTest::newRow("output listed") << QStringList { u"in/a.txt"_s, u"out/output.txt"_s } << u"out"_s
                                   << u"output.txt"_s << u"Output in list"_s
                                   << u"The output file is one of the listed files. Remove it from "
                                      u"the list or choose another name."_s
                                   << QString();
    QTest::newRow("write failed") << one << u"out"_s << u"sub"_s << u"Write failed"_s
                                  << u"{error}"_s << QString();
    QTest::newRow("written, name as typed")
            << QStringList { u"in/a.txt"_s, u"in/b.txt"_s } << u"out"_s << u"  joined.md \t"_s
            << u"Done"_s << u"Output written to:\n{d}/out/joined.md"_s
            << u"Wrote 2 files to {d}/out/joined.md"_s;
    QTest::newRow("written, both fields empty")
            << one << QString() << QString() << u"Done"_s << u"Output written to:\n./output.txt"_s
            << u"Wrote 1 files to ./output.txt"_s;
}

void tst_BuildWindow::outcomeShown()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, status);

    QVERIFY(QDir().mkpath(path(u"out/sub"_s)));
    QVERIFY(QDir().mkpath(path(u"out/cwd"_s)));
    QDir::setCurrent(path(u"out/cwd"_s));
    QStringList paths;
    for (const QString &file : std::as_const(listed)) {
        QVERIFY(writeFile(path(file), file.toUtf8()));
        paths.append(path(file));
    }
    addFilesToList(m_list, paths);
    QCOMPARE(TestHelpers::rows(m_list), paths);
    const QString outDir = folder.isEmpty() ? QString() : path(folder);
    setOutput(outDir, name);
    // What an earlier build left on the bar.
    auto *progress = member<QProgressBar>("progressBar");
    progress->setRange(0, 7);
    progress->setValue(5);

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, u"QMessageBox"_s);
    QCOMPARE(seen.first().title, title);
    if (text == u"{error}"_s) {
        // The same build again, to hear what it says.
        OutputBuild again(paths,
                          { outDir, name, member<QCheckBox>("groupByFolderCheck")->isChecked(),
                            member<QCheckBox>("includeHeaderCheck")->isChecked() });
        QVERIFY(again.run() != OutputBuild::Outcome::Written);
        text = again.errorString();
        QVERIFY(!text.isEmpty());
    }
    text.replace(u"{d}"_s, m_dir.path());
    status.replace(u"{d}"_s, m_dir.path());
    QCOMPARE(seen.first().text, text);
    QCOMPARE(member<QLabel>("statusLabel")->text(), status);
    QCOMPARE(member<QLabel>("statusLabel")->toolTip(), status);

    QCOMPARE(member<QLineEdit>("outDirEdit")->text(), outDir);
    QCOMPARE(member<QLineEdit>("outNameEdit")->text(), name);
    QCOMPARE(TestHelpers::rows(m_list), paths);
    QCOMPARE(progress->minimum(), 0);
    if (title == u"Done"_s) {
        QCOMPARE(progress->maximum(), int(paths.size()));
        QCOMPARE(progress->value(), int(paths.size()));
    } else {
        // A build that fails leaves the bar as it found it.
        QCOMPARE(progress->maximum(), 7);
        QCOMPARE(progress->value(), 5);
    }
}

void tst_BuildWindow::progressAndStatus()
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
// A write that fails once the bar was set for the build (a file size limit
// makes every write past 64 KiB fail, as a full disk does): the bar goes
// back to what an earlier build left on it.
void tst_BuildWindow::writeFailurePutsBarBack()
{
    const QByteArray earlier = "earlier output\n";
    QVERIFY(writeFile(path(u"out/output.txt"_s), earlier));
    listFiles({ { u"big"_s, QByteArray(600 * 1024, 'b') } });
    auto *progress = member<QProgressBar>("progressBar");
    progress->setRange(0, 7);
    progress->setValue(5);
    QList<int> maxima; // while the build ran
    connect(progress, &QProgressBar::valueChanged, this,
            [&] { maxima.append(progress->maximum()); });

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto seen = build();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Write failed"_s);
    QCOMPARE(seen.first().text,
             path(u"out/output.txt"_s) + u" could not be written: "_s
                     + QString::fromLocal8Bit(strerror(EFBIG)));
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
    QVERIFY2(maxima.contains(1), "the bar was never set for the build");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 7);
    QCOMPARE(progress->value(), 5);
    QCOMPARE(readFile(path(u"out/output.txt"_s)), earlier);
}

// In a folder everybody may write to (mode 1777, like /tmp), another user
// plants the output's name: a link to the builder's notes, or a set-ID
// file of theirs. The button's build says which file it left alone and
// why, and leaves both as they were.
void tst_BuildWindow::sharedFolderRefusal_data()
{
    QTest::addColumn<bool>("plantedLink");
    QTest::newRow("another user's link") << true;
    QTest::newRow("another user's set-ID file") << false;
}

void tst_BuildWindow::sharedFolderRefusal()
{
    QFETCH(bool, plantedLink);
    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    constexpr uid_t Nobody = 65534;
    const QString shared = path(u"out/shared"_s);
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QByteArray notes = "precious notes\n";
    QVERIFY(writeFile(path(u"out/notes.txt"_s), notes));
    const QString output = shared + u"/output.txt"_s;
    const QByteArray name = QFile::encodeName(output);
    if (plantedLink) {
        QVERIFY(QFile::link(path(u"out/notes.txt"_s), output));
        QCOMPARE(::lchown(name.constData(), Nobody, Nobody), 0);
    } else {
        QVERIFY(writeFile(output, "theirs\n"));
        QCOMPARE(::chown(name.constData(), Nobody, Nobody), 0);
        QCOMPARE(::chmod(name.constData(), 06777), 0);
    }
    struct stat before = {};
    QCOMPARE(::lstat(name.constData(), &before), 0);
    listFiles({ { u"a.txt"_s, "a\n" } });
    setOutput(shared, u"output.txt"_s);

    const auto seen = build();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Write failed"_s);
    QVERIFY2(seen.first().text.startsWith(output + u" "_s)
                     && seen.first().text.contains(u"another user"_s),
             qPrintable(seen.first().text));
    QCOMPARE(member<QLabel>("statusLabel")->text(), QString());
    QCOMPARE(readFile(path(u"out/notes.txt"_s)), notes);
    struct stat after = {};
    QCOMPARE(::lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, Nobody);
    if (!plantedLink)
        QCOMPARE(readFile(output), QByteArray("theirs\n"));
}

#endif

// The wait cursor shows from the first written record to the last, and is
// gone before the box that ends the build, whichever box that is.
void tst_BuildWindow::busyCursorWhileBuilding()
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

#ifdef TESSARO_TEST_XCB
namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Asks for the window to be closed as a window manager does for Alt+F4 or
// the title bar's button, and waits until the X server has handed the
// request to the program.
bool askToClose(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *connection = x11->connection();
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    // Answered once the server has sent everything before it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

// Moves the window one pixel as seen by the X server, and waits until Qt
// has handled the move: by then it has handled every event the server
// sent before it.
bool eventsHandled(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow *handle = window->windowHandle();
    if (!x11 || !handle)
        return false;
    const int x = handle->x() + 1;
    const uint32_t values[] = { uint32_t(x) };
    xcb_configure_window(x11->connection(), xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_X,
                         values);
    xcb_flush(x11->connection());
    return QTest::qWaitFor([&] { return handle->x() == x; }, 20000);
}

} // namespace
#endif

// Asked for while a build keeps the window busy, a close is carried out
// once the build's box has been answered.
void tst_BuildWindow::closeDuringBuildCarriedOut()
{
#ifndef TESSARO_TEST_XCB
    QSKIP("needs the X11 platform's window manager protocol (built without xcb)");
#else
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs the X11 platform, where a close request comes as from a window manager");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    listFiles({ { u"a.txt"_s, "a" }, { u"b.txt"_s, "b" } });
    bool asked = false;
    connect(member<QProgressBar>("progressBar"), &QProgressBar::valueChanged, this, [&] {
        if (asked)
            return;
        asked = askToClose(m_window.get());
        // A build that takes a while, long enough for the request to be
        // read.
        QThread::msleep(200);
    });
    bool openUnderBox = false;
    bool handled = false;
    ModalAnswerer answerer;
    answerer.queue([&](QWidget *box) {
        // The box is answered only once the request has been handled, as
        // a user reads the box first.
        handled = eventsHandled(m_window.get());
        openUnderBox = m_window->isVisible();
        box->close();
    });
    TestHelpers::invoke(m_window.get(), "onBuild");
    QVERIFY(asked);
    QVERIFY(handled);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, u"Done"_s);
    QVERIFY(openUnderBox);
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(readFile(path(u"out/output.txt"_s)), QByteArray("a\n\nb\n\n"));
#endif
}

void tst_BuildWindow::rowOrderSetByMovingRows()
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

void tst_BuildWindow::ordering_data()
{
    TestHelpers::addFolderThenNameRows();
}

void tst_BuildWindow::ordering()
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

void tst_BuildWindow::groupingSortsOnlyTheBuildsCopy()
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

#ifdef Q_OS_UNIX
// Names the file system allows but that are easy to get wrong are listed
// and built as they are.
void tst_BuildWindow::unusualInputNames()
{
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
    QCOMPARE(TestHelpers::rows(m_list), paths);
}

#endif

void tst_BuildWindow::hundredThousandRows()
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

QTEST_MAIN(tst_BuildWindow)
#include "tst_buildwindow.moc"
