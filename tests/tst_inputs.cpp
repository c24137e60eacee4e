// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the build opens and reads its inputs on Linux: in one call where only
// this user and root can change the folder, carefully elsewhere; inputs of
// the kernel's own read to a bound; a stop that ends a build waiting on an
// input that never answers.
#include "coretesthelpers.h"
#include "linuxtestguards.h"
#include "outputbuild.h"
#include "syscallshim.h"
#include "trustedfolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using TestHelpers::readFile;
using TestHelpers::writeFile;

namespace {

constexpr uid_t Nobody = 65534;
// How much of a file that tells no size is read.
constexpr qint64 Bound = Q_INT64_C(64) * 1024 * 1024;
constexpr gid_t NoGroup = 65534;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

using TestHelpers::SizeLimit;
using TestHelpers::SmallFileSystem;
using TestHelpers::Watchdog;

// A named pipe with a writer waiting for a reader on it, which only an
// open of the pipe lets go.
class WaitingWriter
{
public:
    explicit WaitingWriter(const QByteArray &name)
        : m_name(name)
        , m_thread([this] { m_writer = ::open(m_name.constData(), O_WRONLY | O_CLOEXEC); })
    { }
    ~WaitingWriter()
    {
        const int reader = ::open(m_name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        ::close(m_writer);
        ::close(reader);
    }
    WaitingWriter(const WaitingWriter &) = delete;
    WaitingWriter &operator=(const WaitingWriter &) = delete;
    bool released() const { return m_writer.load() >= 0; }

private:
    QByteArray m_name;
    std::atomic<int> m_writer { -1 };
    std::thread m_thread;
};

// /dev/null's numbers: a device that does nothing when opened, so that a
// test that fails does no harm.
bool makeDevice(const QByteArray &name)
{
    return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// An access list that lets the user nobody write (setfacl -m u:nobody:rwx).
bool letNobodyWrite(const QByteArray &folder)
{
    struct Entry
    {
        quint16 tag;
        quint16 permissions;
        quint32 id;
    };
    struct List
    {
        quint32 version;
        Entry entries[5];
    };
    const List list = { 2,
                        { { 0x01, 7, quint32(-1) },
                          { 0x02, 7, Nobody },
                          { 0x04, 5, quint32(-1) },
                          { 0x10, 7, quint32(-1) },
                          { 0x20, 5, quint32(-1) } } };
    return ::setxattr(folder.constData(), "system.posix_acl_access", &list, sizeof list, 0) == 0;
}

QByteArray waitChannel(pid_t process)
{
    return readFile(u"/proc/%1/wchan"_s.arg(process)).trimmed();
}

} // namespace

class tst_Inputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trustedFolders_data();
    void trustedFolders();
    void oneOpenInOurOwnFolder();
    void notRegularInOurOwnFolder_data();
    void notRegularInOurOwnFolder();
    void swappedInWhereOthersMayWrite_data();
    void swappedInWhereOthersMayWrite();

    void unsizedInputReadToItsBound();
    void fullDiskNamesTheOutput();

    void stopEndsBuildOnStuckInput_data();
    void stopEndsBuildOnStuckInput();

private:
    QString at(const QString &name) const { return m_dir->filePath(name); }
    bool baseTrusted() const;

    std::optional<QTemporaryDir> m_dir;
};

void tst_Inputs::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("these cases make devices, mount file systems and change owners: run as root");
}

// Under the build folder, not /tmp: a folder in /tmp is a shared folder's
// and never trusted, which would hide the one side of the rule.
void tst_Inputs::init()
{
    m_dir.emplace(QStringLiteral(TESSARO_BINARY_DIR) + u"/tst_inputs-XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::setPermissions(m_dir->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther));
    SyscallShim::reset();
}

void tst_Inputs::cleanup()
{
    SyscallShim::reset();
    m_dir.reset();
}

bool tst_Inputs::baseTrusted() const
{
    const QByteArray base = encoded(m_dir->path());
    const int fd = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    TrustedFolders trust;
    const bool trusted = fd >= 0 && trust.onlyOursToChange(base, fd);
    ::close(fd);
    return trusted;
}

void tst_Inputs::trustedFolders_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("our own folder") << u"own"_s << true;
    QTest::newRow("a group of our own may write") << u"own group"_s << true;
    QTest::newRow("others may write") << u"open"_s << false;
    QTest::newRow("a shared folder (sticky, anyone may write)") << u"sticky"_s << false;
    QTest::newRow("another user's folder") << u"nobody's"_s << false;
    QTest::newRow("another group may write") << u"other group"_s << false;
    QTest::newRow("an access list lets another user write") << u"access list"_s << false;
    QTest::newRow("our folder in one others may write") << u"under open"_s << false;
    QTest::newRow("our folder in a shared one (sticky, as /tmp)") << u"under sticky"_s << true;
    QTest::newRow("our folder in another user's shared one") << u"under nobody's sticky"_s << false;
    QTest::newRow("a link on the way") << u"link"_s << false;
    QTest::newRow("a relative name") << u"relative"_s << false;
}

void tst_Inputs::trustedFolders()
{
    QFETCH(QString, setup);
    QFETCH(bool, trusted);
    if (!baseTrusted())
        QSKIP("the build folder is in a folder others may change");

    QString folder = at(u"f"_s);
    QVERIFY(QDir().mkpath(folder));
    QByteArray name = encoded(folder);
    int mode = 0755;
    if (setup == u"own group"_s || setup == u"other group"_s)
        mode = 0775;
    else if (setup == u"open"_s)
        mode = 0777;
    else if (setup == u"sticky"_s)
        mode = 01777;
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    if (setup == u"own group"_s)
        QCOMPARE(::chown(name.constData(), ::geteuid(), ::getegid()), 0);
    if (setup == u"other group"_s)
        QCOMPARE(::chown(name.constData(), ::geteuid(), NoGroup), 0);
    if (setup == u"nobody's"_s)
        QCOMPARE(::chown(name.constData(), Nobody, NoGroup), 0);
    if (setup == u"access list"_s && !letNobodyWrite(name))
        QSKIP("this file system keeps no access lists");
    if (setup.startsWith(u"under"_s)) {
        QCOMPARE(::chmod(name.constData(), setup == u"under open"_s ? 0777 : 01777), 0);
        if (setup == u"under nobody's sticky"_s)
            QCOMPARE(::chown(name.constData(), Nobody, NoGroup), 0);
        folder += u"/inner"_s;
        QVERIFY(QDir().mkpath(folder));
        name = encoded(folder);
    }
    if (setup == u"link"_s) {
        QCOMPARE(::symlink(name.constData(), encoded(at(u"l"_s)).constData()), 0);
        name = encoded(at(u"l"_s));
    }
    const int fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    const QString working = QDir::currentPath();
    const auto goingBack = qScopeGuard([&] { QDir::setCurrent(working); });
    if (setup == u"relative"_s) {
        QVERIFY(QDir::setCurrent(m_dir->path()));
        name = "f";
    }
    TrustedFolders trust;
    QCOMPARE(trust.onlyOursToChange(name, fd), trusted);
}

// In a folder only we can change, each input costs one open, not a look
// followed by a second open through /proc.
void tst_Inputs::oneOpenInOurOwnFolder()
{
    if (!baseTrusted())
        QSKIP("the build folder is in a folder others may change");
    QStringList paths;
    QByteArray expected;
    constexpr int Count = 40;
    for (int i = 0; i < Count; ++i) {
        const QString name = at(u"own/in-%1"_s.arg(i, 2, 10, QChar(u'0')));
        QVERIFY(writeFile(name, "x\n"));
        paths.append(name);
        expected += "x\n\n";
    }
    OutputBuild build(paths, { at(u"out"_s), u"o.txt"_s, false, false });
    SyscallShim::recordOpens();
    const OutputBuild::Outcome outcome = build.run();
    const QList<QByteArray> names = SyscallShim::openedNames();
    SyscallShim::reset();

    QCOMPARE(outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(at(u"out/o.txt"_s)), expected);
    int inputOpens = 0;
    for (const QByteArray &name : names) {
        QVERIFY2(
                name.isEmpty() || !std::all_of(name.begin(), name.end(), ::isdigit),
                QByteArray("an input was opened again through /proc/self/fd: " + name).constData());
        inputOpens += name.contains("in-") ? 1 : 0;
    }
    QCOMPARE(inputOpens, Count);
}

// What only we could have put there is opened without waiting or taking
// it as a terminal, and never read.
void tst_Inputs::notRegularInOurOwnFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << u"pipe"_s;
    QTest::newRow("a device") << u"device"_s;
}

void tst_Inputs::notRegularInOurOwnFolder()
{
    QFETCH(QString, kind);
    const QString x = at(u"own/x"_s);
    QVERIFY(QDir().mkpath(at(u"own"_s)));
    const QByteArray name = encoded(x);
    QVERIFY(kind == u"pipe"_s ? ::mkfifo(name.constData(), 0600) == 0 : makeDevice(name));
    const Watchdog watchdog(60);
    OutputBuild build({ x }, { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(at(u"out/o.txt"_s)), "<ERROR reading " + name + ": Not a regular file>\n\n");
}

// A listed file that another user could swap for a pipe (with a writer
// waiting on it) or a device: the build never opens either.
void tst_Inputs::swappedInWhereOthersMayWrite_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("kind");
    for (const char *folder : { "others may write", "shared (sticky)", "another user's" }) {
        for (const char *kind : { "pipe", "device" })
            QTest::addRow("%s, %s", folder, kind)
                    << QString::fromLatin1(folder) << QString::fromLatin1(kind);
    }
}

void tst_Inputs::swappedInWhereOthersMayWrite()
{
    QFETCH(QString, folder);
    QFETCH(QString, kind);
    if (!baseTrusted())
        QSKIP("the build folder is in a folder others may change: the case would prove nothing");
    const QString x = at(u"shared/x"_s);
    QVERIFY(writeFile(x, "x\n"));
    const QByteArray shared = encoded(at(u"shared"_s));
    if (folder == u"another user's"_s)
        QCOMPARE(::chown(shared.constData(), Nobody, NoGroup), 0);
    else
        QCOMPARE(::chmod(shared.constData(), folder == u"shared (sticky)"_s ? 01777 : 0777), 0);

    const QByteArray name = encoded(x);
    QCOMPARE(::unlink(name.constData()), 0);
    std::optional<WaitingWriter> writer;
    if (kind == u"pipe"_s) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        writer.emplace(name);
    } else {
        QVERIFY(makeDevice(name));
    }
    const Watchdog watchdog(60);
    OutputBuild build({ x }, { at(u"out"_s), u"o.txt"_s, false, false });
    SyscallShim::recordOpens();
    const OutputBuild::Outcome outcome = build.run();
    const int pipes = SyscallShim::pipesOpened();
    const int devices = SyscallShim::devicesOpened();
    SyscallShim::reset();
    const bool released = writer && writer->released();
    writer.reset();

    QCOMPARE(pipes, 0);
    QCOMPARE(devices, 0);
    QVERIFY2(!released, "the build opened the pipe");
    QCOMPARE(outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(at(u"out/o.txt"_s)), "<ERROR reading " + name + ": Not a regular file>\n\n");
}

// /proc/self/pagemap tells a size of 0 and goes on for 256 GiB: the build
// reads its bound, says so in the record, and ends.
void tst_Inputs::unsizedInputReadToItsBound()
{
    const SmallFileSystem small(at(u"small"_s), 96 * 1024 * 1024);
    if (!small.mounted())
        QSKIP("no file system may be mounted here");
    // Far beyond the bound, far below what an unbounded read writes.
    const SizeLimit limit(rlim_t(Bound) * 2);
    const QString input = u"/proc/self/pagemap"_s;
    OutputBuild build({ input }, { at(u"small"_s), u"o.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    QVERIFY2(outcome == OutputBuild::Outcome::Written, qPrintable(build.errorString()));

    QFile output(at(u"small/o.txt"_s));
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QByteArray tail = "<ERROR reading " + input.toUtf8()
            + ": Only the first 64 MiB were read: the system gives this file no size of its own, "
              "so it may have no end>\n\n";
    QVERIFY2(output.size() >= Bound + tail.size(), qPrintable(QString::number(output.size())));
    QVERIFY(output.size() <= Bound + tail.size() + 1);
    QVERIFY(output.seek(output.size() - tail.size()));
    QCOMPARE(output.readAll(), tail);
}

// A disk that fills is named in the message: "No space left on device"
// alone does not say which file filled it.
void tst_Inputs::fullDiskNamesTheOutput()
{
    const SmallFileSystem small(at(u"small"_s), 4 * 1024 * 1024);
    if (!small.mounted())
        QSKIP("no file system may be mounted here");
    const SizeLimit limit(rlim_t(Bound) * 2);
    OutputBuild build({ u"/proc/self/pagemap"_s }, { at(u"small"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::WriteFailed);
    QCOMPARE(build.errorString(),
             build.outputPath() + u" could not be written: "_s + qt_error_string(ENOSPC));
    QCOMPARE(TestHelpers::filesIn(at(u"small"_s)), QStringList());
}

// A FUSE file system whose server has stopped, as a network file system
// whose link has died: the kernel lets only a fatal signal end the wait. A
// stop still ends the build, as the signal would end the program.
void tst_Inputs::stopEndsBuildOnStuckInput_data()
{
    QTest::addColumn<QList<int>>("stops");
    QTest::newRow("SIGTERM") << QList<int> { SIGTERM };
    QTest::newRow("SIGINT") << QList<int> { SIGINT };
    QTest::newRow("SIGHUP") << QList<int> { SIGHUP };
    QTest::newRow("SIGTERM, then SIGINT") << QList<int> { SIGTERM, SIGINT };
}

void tst_Inputs::stopEndsBuildOnStuckInput()
{
    QFETCH(QList<int>, stops);
    if (!QFileInfo::exists(u"/dev/fuse"_s))
        QSKIP("no /dev/fuse here");
    const QString bindfs = QStandardPaths::findExecutable(u"bindfs"_s);
    if (bindfs.isEmpty())
        QSKIP("bindfs is not installed");
    QVERIFY(writeFile(at(u"served/in.txt"_s), "in\n"));
    QVERIFY(QDir().mkpath(at(u"mounted"_s)));
    const QByteArray mounted = encoded(at(u"mounted"_s));

    QProcess server;
    server.start(bindfs, { u"-f"_s, at(u"served"_s), at(u"mounted"_s) });
    QVERIFY(server.waitForStarted());
    const pid_t serverId = pid_t(server.processId());
    pid_t child = -1;
    const auto ending = qScopeGuard([&] {
        if (child > 0 && ::kill(child, SIGKILL) == 0)
            ::waitpid(child, nullptr, 0);
        ::kill(serverId, SIGCONT);
        ::umount2(mounted.constData(), MNT_DETACH);
        server.terminate();
        server.waitForFinished();
    });
    QTRY_VERIFY2_WITH_TIMEOUT(
            readFile(u"/proc/self/mountinfo"_s).contains(QByteArray(" " + mounted + " ")),
            server.readAllStandardError().constData(), 20000);
    QCOMPARE(::kill(serverId, SIGSTOP), 0);

    child = ::fork();
    if (child == 0) {
        // As in the program, not Qt Test's handlers.
        for (const int stop : { SIGHUP, SIGINT, SIGQUIT, SIGTERM })
            ::signal(stop, SIG_DFL);
        ::alarm(120);
        OutputBuild build({ at(u"mounted/in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
        build.run();
        ::_exit(0);
    }
    QVERIFY(child > 0);
    QTRY_COMPARE_WITH_TIMEOUT(waitChannel(child), QByteArray("request_wait_answer"), 20000);
    for (const int stop : stops)
        QCOMPARE(::kill(child, stop), 0);

    int status = 0;
    QDeadlineTimer watchdog(20000);
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && !watchdog.hasExpired())
        QTest::qSleep(10);
    QVERIFY2(ended == child, "the build went on after the stop");
    child = -1;
    QVERIFY2(WIFSIGNALED(status), "the build ended of itself");
    QVERIFY2(stops.contains(WTERMSIG(status)), strsignal(WTERMSIG(status)));
    QCOMPARE(TestHelpers::filesIn(at(u"out"_s)), QStringList());
}

QTEST_GUILESS_MAIN(tst_Inputs)
#include "tst_inputs.moc"
