// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Where the output goes: the file the system reaches through links and
// "..", what is never written over, and what a killed build leaves.
#include "coretesthelpers.h"
#include "outputbuild.h"
#include "outputtarget.h"
#include "buildstops.h"
#include "inputfile.h"
#ifdef Q_OS_LINUX
#include "fileidentity.h"
#include "linuxtestguards.h"
#include "ordinaryuser_linux.h"
#include "syscallshim.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>
#endif
#ifdef Q_OS_WIN
#include "earliercopy.h"
#include "fileidentity.h"
#include "filenames.h"

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>
#endif

using namespace Qt::StringLiterals;

namespace {

using TestHelpers::writeFile;

// A file that is not there reads as a marker of its own.
QByteArray readFile(const QString &path)
{
    return QFileInfo::exists(path) ? TestHelpers::readFile(path) : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

#ifdef Q_OS_LINUX
bool link(const QString &target, const QString &at)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// Runs work in a child process; the signal that ended it, or 0 where it
// returned or could not start.
int signalThatEnds(const std::function<void()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // A stop that dumps core (SIGQUIT) leaves no core file behind.
        const struct rlimit noCore = { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
        return 0;
    return WTERMSIG(status);
}

// Runs the build, as an ordinary user where asked. False where the process
// cannot take one.
bool runAs(bool ordinaryUser, OutputBuild &build, OutputBuild::Outcome *outcome)
{
    std::optional<OrdinaryUser> user;
    if (ordinaryUser) {
        user.emplace();
        if (!user->taken())
            return false;
    }
    *outcome = build.run();
    return true;
}

using TestHelpers::SizeLimit;
using TestHelpers::SmallFileSystem;
using TestHelpers::Watchdog;

// A bindfs view of the folder real at view, for as long as this lives;
// mounted() is false where bindfs or FUSE mounts are missing.
class BindfsView
{
public:
    BindfsView(const QString &real, const QString &view)
        : m_view(view)
    {
        m_mounted = !QStandardPaths::findExecutable(u"bindfs"_s).isEmpty() && QDir().mkpath(view)
                && QProcess::execute(u"bindfs"_s, { real, view }) == 0;
    }
    ~BindfsView()
    {
        if (!m_mounted)
            return;
        QProcess::execute(u"fusermount"_s, { u"-u"_s, m_view });
        ::umount2(QFile::encodeName(m_view).constData(), MNT_DETACH);
    }
    BindfsView(const BindfsView &) = delete;
    BindfsView &operator=(const BindfsView &) = delete;
    bool mounted() const { return m_mounted; }

private:
    QString m_view;
    bool m_mounted = false;
};

// The temporary folder the build sees, for as long as this lives.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const QString &path)
        : m_saved(qgetenv("TMPDIR"))
        , m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

const QFile::Permissions ReadAndSearch = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions Everything = ReadAndSearch | QFile::WriteOwner | QFile::WriteUser
        | QFile::WriteGroup | QFile::WriteOther;
#endif

} // namespace

Q_DECLARE_METATYPE(OutputBuild::Outcome)

class tst_OutputTarget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void inputReadNoFurtherThanItWasLong();

#ifdef Q_OS_LINUX
    void linksFollowedAsTheSystemDoes_data();
    void linksFollowedAsTheSystemDoes();
    void inPlaceFollowsTheSameLinks_data();
    void inPlaceFollowsTheSameLinks();
    void inPlaceFailureKeepsTheEarlierOutput_data();
    void inPlaceFailureKeepsTheEarlierOutput();
    void onlyRegularFilesWrittenOver_data();
    void onlyRegularFilesWrittenOver();
    void killedBuildLeavesNothing();
    void stopWhileRenamingLeavesNothing_data();
    void stopWhileRenamingLeavesNothing();
    void overlayLayerOfTheOutputRefused();
    void fewDescriptors();
    void fewDescriptorsSayWhy();
    void sharedFolderAsSafeAsTheKernel_data();
    void sharedFolderAsSafeAsTheKernel();
    void replacedOutputStaysTheFile_data();
    void replacedOutputStaysTheFile();
    void namedTemporaryFileNeverReadableByOthers();
    void refusedRenameWritesInPlace_data();
    void refusedRenameWritesInPlace();
    void machineFaultsFailTheBuild_data();
    void machineFaultsFailTheBuild();
    void distinctFileSystemsNeverOneFile_data();
    void distinctFileSystemsNeverOneFile();
    void processLinksNotReadAsText();
    void earlierOutputSurvivesAStop_data();
    void earlierOutputSurvivesAStop();
    void killLeavesTheEarlierBytesNamed();
    void killWhileCopyingAsideLeavesNoCopy_data();
    void killWhileCopyingAsideLeavesNoCopy();
    void nothingCutWithoutACopy_data();
    void nothingCutWithoutACopy();
    void nothingCutShortOfMemory();
    void sparseEarlierOutputKeptSparse();
    void neverWidened_data();
    void neverWidened();
    void sharedFolderNamesNeverWrittenThrough();
    void sharedFolderLinksOnTheWay_data();
    void sharedFolderLinksOnTheWay();
    void fuseViewOfAListedFile();
    void fuseViewWithCachedAttributes();
    void twoBuildsOfOneOutputAtOnce();
    void lockedOutputWaitedForThenRefused();
    void earlierCopyOutOfOthersReach_data();
    void earlierCopyOutOfOthersReach();
    void ownFolderKeptOwn_data();
    void ownFolderKeptOwn();
    void inputReadToTheSizeItHad();
#endif
#ifdef Q_OS_WIN
    void folderNamesReadOneByOne_data();
    void folderNamesReadOneByOne();
    void volumeFoldersNeverInTheWorkingFolder_data();
    void volumeFoldersNeverInTheWorkingFolder();
    void folderSpellingsReadAsWindowsReadsThem_data();
    void folderSpellingsReadAsWindowsReadsThem();
    void longNames_data();
    void longNames();
    void devicesAndPipesNeverRead();
    void identityPastTheOldPathLimit();
    void replacedOutputKeepsWhatItShows();
    void outputWithTwoNamesWrittenInPlace_data();
    void outputWithTwoNamesWrittenInPlace();
    void killedBuildLeavesNothingBehind_data();
    void killedBuildLeavesNothingBehind();
    void sessionEndCancelsTheBuild_data();
    void sessionEndCancelsTheBuild();
    void stopWhileCopyingAsideLeavesTheOutput();
    void outputOpenForWritingWaitedForThenRefused();
    void mappedOutputLeavesNoCopy();
    void longNameWrittenInPlace();
    void outputFolderIsTheOneWindowsOpens_data();
    void outputFolderIsTheOneWindowsOpens();
    void shortcutOutputWrittenAsItself_data();
    void shortcutOutputWrittenAsItself();
    void onlyAccessDeniedWritesAOneNameOutputInPlace();
    void keptCopyNamedAsWindowsSpellsPaths_data();
    void keptCopyNamedAsWindowsSpellsPaths();
#endif

private:
    QString at(const QString &relative) const;
    // The folder of the output refuses a new file to an ordinary user.
    void lockFolder(const QString &folder);
    // T/real/sub/o.txt holding earlier, with a second name o-link.txt, so
    // that it is written in place.
    void makeTwoNamedOutput(const QString &folder, const QByteArray &earlier);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_locked;
};

QString tst_OutputTarget::at(const QString &relative) const
{
    return m_dir->filePath(relative);
}

void tst_OutputTarget::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
#ifdef Q_OS_LINUX
    // T/out leads to T/real/sub; T/link too.
    QVERIFY(QDir().mkpath(at(u"real/sub"_s)));
    QVERIFY(link(u"real/sub"_s, at(u"out"_s)));
    QVERIFY(link(u"real/sub"_s, at(u"link"_s)));
    // The user's own folder, for whichever user the case builds as first.
    QVERIFY(QDir().mkpath(at(u"state"_s)));
    QVERIFY(QFile::setPermissions(at(u"state"_s), Everything));
    qputenv("XDG_STATE_HOME", QFile::encodeName(at(u"state"_s)));
#endif
    QVERIFY(writeFile(at(u"in.txt"_s), "new\n"));
}

void tst_OutputTarget::cleanup()
{
#ifdef Q_OS_LINUX
    for (const QString &folder : std::as_const(m_locked))
        QFile::setPermissions(folder, Everything);
    QFile::setPermissions(m_dir->path(), Everything);
    qunsetenv("XDG_STATE_HOME");
#endif
    m_locked.clear();
#ifdef Q_OS_WIN
    TestHelpers::removeLiteralTree(m_dir->path());
#endif
    m_dir.reset();
}

// An input that grows while it is read (an output written into its own
// input's folder, a log) is read to the size it had when opened, on every
// platform, so no build reads without end.
void tst_OutputTarget::inputReadNoFurtherThanItWasLong()
{
    const QString path = at(u"grows.txt"_s);
    QVERIFY(writeFile(path, QByteArray(100 * 1024, 'g')));
    InputFile input;
    QVERIFY(input.open(path));
    QFile other(path);
    QVERIFY(other.open(QIODevice::Append));
    QByteArray read;
    char buffer[16 * 1024];
    for (qint64 n = 0; (n = input.read(buffer, qint64(sizeof buffer))) > 0;) {
        read.append(buffer, n);
        QVERIFY(read.size() <= 10 * 1024 * 1024);
        QCOMPARE(other.write(QByteArray(64 * 1024, 'x')), qint64(64 * 1024));
        QVERIFY(other.flush());
    }
    QCOMPARE(read, QByteArray(100 * 1024, 'g'));
}

#ifdef Q_OS_LINUX
void tst_OutputTarget::lockFolder(const QString &folder)
{
    // The fixture is open to everybody but for the locked folder.
    QVERIFY(QFile::setPermissions(m_dir->path(), ReadAndSearch | QFile::WriteOwner));
    m_locked.append(folder);
    QVERIFY(QFile::setPermissions(folder, ReadAndSearch));
}

// Each row: links made in the fixture (name -> target as written), files
// with their bytes, what is listed, the output folder and name as typed;
// then what the build says and which files hold what afterwards.
void tst_OutputTarget::linksFollowedAsTheSystemDoes_data()
{
    QTest::addColumn<QStringList>("links"); // "name=target"
    QTest::addColumn<QStringList>("files"); // "name=bytes"
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<OutputBuild::Outcome>("outcome");
    QTest::addColumn<QStringList>("after"); // "name=bytes", "<missing>" for none

    using O = OutputBuild::Outcome;
    // o.txt in the real folder leads up one level from there, to
    // real/victim.txt; read as text, T/out/../victim.txt is T/victim.txt.
    QTest::newRow("link with .. inside a linked folder")
            << QStringList { u"real/sub/o.txt=../victim.txt"_s }
            << QStringList { u"victim.txt=unrelated\n"_s, u"real/victim.txt=old\n"_s }
            << QStringList { u"in.txt"_s } << u"out"_s << u"o.txt"_s << O::Written
            << QStringList { u"victim.txt=unrelated\n"_s, u"real/victim.txt=new\n\n"_s };
    QTest::newRow("the text's target is listed, the system's is not")
            << QStringList { u"real/sub/o.txt=../notes.txt"_s }
            << QStringList { u"notes.txt=precious notes\n"_s, u"real/notes.txt=old\n"_s }
            << QStringList { u"in.txt"_s, u"notes.txt"_s } << u"out"_s << u"o.txt"_s << O::Written
            << QStringList { u"notes.txt=precious notes\n"_s,
                             u"real/notes.txt=new\n\nprecious notes\n\n"_s };
    QTest::newRow("the system's target is listed")
            << QStringList { u"real/sub/o.txt=../notes.txt"_s }
            << QStringList { u"real/notes.txt=precious notes\n"_s }
            << QStringList { u"in.txt"_s, u"real/notes.txt"_s } << u"out"_s << u"o.txt"_s
            << O::OutputListed << QStringList { u"real/notes.txt=precious notes\n"_s };
    QTest::newRow("dangling link with ..: target made, link kept")
            << QStringList { u"real/sub/o.txt=../made.txt"_s } << QStringList {}
            << QStringList { u"in.txt"_s } << u"out"_s << u"o.txt"_s << O::Written
            << QStringList { u"real/made.txt=new\n\n"_s, u"made.txt=<missing>"_s };
    QTest::newRow("new folder after a link and ..")
            << QStringList {} << QStringList {} << QStringList { u"in.txt"_s }
            << u"link/../newdir"_s << u"o.txt"_s << O::Written
            << QStringList { u"real/newdir/o.txt=new\n\n"_s, u"newdir/o.txt=<missing>"_s };
    QTest::newRow("folder .. after a link; unrelated namesake listed")
            << QStringList {} << QStringList { u"o.txt=unrelated\n"_s }
            << QStringList { u"in.txt"_s, u"o.txt"_s } << u"out/.."_s << u"o.txt"_s << O::Written
            << QStringList { u"o.txt=unrelated\n"_s, u"real/o.txt=new\n\nunrelated\n\n"_s };
    QTest::newRow("the real output listed under the linked folder's spelling")
            << QStringList {} << QStringList { u"real/sub/o.txt=old\n"_s }
            << QStringList { u"out/o.txt"_s } << u"link/../sub"_s << u"o.txt"_s << O::OutputListed
            << QStringList { u"real/sub/o.txt=old\n"_s };
}

void tst_OutputTarget::linksFollowedAsTheSystemDoes()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(OutputBuild::Outcome, outcome);
    QFETCH(QStringList, after);

    for (const QString &made : std::as_const(links)) {
        const QStringList parts = made.split(u'=');
        QVERIFY(link(parts.at(1), at(parts.at(0))));
    }
    for (const QString &file : std::as_const(files)) {
        const qsizetype eq = file.indexOf(u'=');
        QVERIFY(writeFile(at(file.left(eq)), file.mid(eq + 1).toUtf8()));
    }
    QStringList paths;
    for (const QString &path : std::as_const(listed))
        paths.append(at(path));

    const SizeLimit limit(1024 * 1024);
    OutputBuild build(paths, { at(folder), name, false, false });
    QCOMPARE(build.run(), outcome);
    for (const QString &file : std::as_const(after)) {
        const qsizetype eq = file.indexOf(u'=');
        QCOMPARE(readFile(at(file.left(eq))), file.mid(eq + 1).toUtf8());
    }
    for (const QString &made : std::as_const(links))
        QVERIFY(QFileInfo(at(made.section(u'=', 0, 0))).isSymLink());
    // No temporary file stays behind anywhere.
    QCOMPARE(entries(at(u"real/sub"_s)).filter(u".tessaro"_s), QStringList());
    QCOMPARE(entries(at(u"real"_s)).filter(u".tessaro"_s), QStringList());
}

void tst_OutputTarget::inPlaceFollowsTheSameLinks_data()
{
    QTest::addColumn<bool>("realTargetListed");

    QTest::newRow("the text's target listed") << false;
    QTest::newRow("the system's target listed") << true;
}

// As above, where the real folder refuses a new file: the build writes in
// place, and must neither cut short nor read the file it writes.
void tst_OutputTarget::inPlaceFollowsTheSameLinks()
{
    QFETCH(bool, realTargetListed);

    QVERIFY(link(u"../notes.txt"_s, at(u"real/sub/o.txt"_s)));
    QVERIFY(writeFile(at(u"notes.txt"_s), "precious notes\n"));
    QVERIFY(writeFile(at(u"real/notes.txt"_s), "old output\n"));
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(2 * 1024 * 1024, 'b')));
    for (const QString &file : { at(u"notes.txt"_s), at(u"real/notes.txt"_s), at(u"big.txt"_s) })
        QVERIFY(QFile::setPermissions(file, Everything));
    lockFolder(at(u"real"_s));

    const QStringList paths { at(u"big.txt"_s),
                              at(realTargetListed ? u"real/notes.txt"_s : u"notes.txt"_s) };
    const SizeLimit limit(8 * 1024 * 1024);
    OutputBuild build(paths, { at(u"out"_s), u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    {
        const OrdinaryUser user;
        if (!user.taken())
            QSKIP("cannot take an ordinary user's file accesses");
        QVERIFY(!QFile(at(u"real/new"_s)).open(QIODevice::WriteOnly));
        outcome = build.run();
    }
    QCOMPARE(readFile(at(u"notes.txt"_s)), QByteArray("precious notes\n"));
    if (realTargetListed) {
        QCOMPARE(outcome, OutputBuild::Outcome::OutputListed);
        QCOMPARE(readFile(at(u"real/notes.txt"_s)), QByteArray("old output\n"));
    } else {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(readFile(at(u"real/notes.txt"_s)),
                 QByteArray(2 * 1024 * 1024, 'b') + "\n\nprecious notes\n\n");
    }
}

void tst_OutputTarget::inPlaceFailureKeepsTheEarlierOutput_data()
{
    QTest::addColumn<int>("earlierSize");
    QTest::addColumn<int>("newSize");

    // The new bytes wait in a file of their own, which the limit stops.
    QTest::newRow("new bytes past the limit") << 11 << 256 * 1024;
    // Past the size limit, not even the copy can be made: nothing is cut.
    QTest::newRow("too big to copy aside") << 128 * 1024 << 11;
}

// Written in place, a build that fails before every input is read, or
// cannot copy the earlier bytes aside, leaves the output as it was.
void tst_OutputTarget::inPlaceFailureKeepsTheEarlierOutput()
{
    QFETCH(int, earlierSize);
    QFETCH(int, newSize);

    const QByteArray earlier(earlierSize, 'o');
    QVERIFY(writeFile(at(u"real/sub/o.txt"_s), earlier));
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(newSize, 'b')));
    QVERIFY(QFile::setPermissions(at(u"real/sub/o.txt"_s), Everything));
    lockFolder(at(u"real/sub"_s));

    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(at(u"real/sub/o.txt"_s)).constData(), &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    OutputBuild build({ at(u"big.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    {
        const SizeLimit limit(64 * 1024);
        const OrdinaryUser user;
        if (!user.taken())
            QSKIP("cannot take an ordinary user's file accesses");
        outcome = build.run();
    }
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    if (newSize > earlierSize)
        QCOMPARE(build.errorString(),
                 build.outputPath() + u" could not be written: "_s + qt_error_string(EFBIG));
    else
        QVERIFY2(build.errorString().contains(u"could not be copied aside"_s),
                 qPrintable(build.errorString()));
    QCOMPARE(readFile(at(u"real/sub/o.txt"_s)), earlier);
    // Not even its date changed.
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(at(u"real/sub/o.txt"_s)).constData(), &after), 0);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

void tst_OutputTarget::onlyRegularFilesWrittenOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inPlace");

    for (const bool inPlace : { false, true }) {
        for (const char *kind : { "pipe", "pipe with a reader", "socket", "device", "folder" })
            QTest::addRow("%s%s", kind, inPlace ? ", in place" : "")
                    << QString::fromLatin1(kind) << inPlace;
    }
}

// Nothing but a regular file is opened for writing or replaced: a pipe
// would hang the build, a device would take the bytes or be replaced.
void tst_OutputTarget::onlyRegularFilesWrittenOver()
{
    QFETCH(QString, kind);
    QFETCH(bool, inPlace);

    const QString output = at(u"real/sub/o.txt"_s);
    const QByteArray name = QFile::encodeName(output);
    int reader = -1;
    int socket = -1;
    const auto close = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
        if (socket >= 0)
            ::close(socket);
    });
    mode_t type = 0;
    if (kind.startsWith(u"pipe"_s)) {
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
        if (kind.endsWith(u"reader"_s))
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        type = S_IFIFO;
    } else if (kind == u"socket"_s) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (name.size() >= qsizetype(sizeof address.sun_path))
            QSKIP("the fixture's path is too long for a socket");
        qstrcpy(address.sun_path, name.constData());
        QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        type = S_IFSOCK;
    } else if (kind == u"device"_s) {
        // The null device's numbers, under the output's name.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("no device node may be made here");
        type = S_IFCHR;
    } else {
        QVERIFY(QDir().mkpath(output));
        type = S_IFDIR;
    }
    if (inPlace)
        lockFolder(at(u"real/sub"_s));

    const Watchdog watchdog(60);
    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    if (!runAs(inPlace, build, &outcome))
        QSKIP("cannot take an ordinary user's file accesses");
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(u"not a regular file"_s),
             qPrintable(build.errorString()));
    struct stat st = {};
    QCOMPARE(::lstat(name.constData(), &st), 0);
    QCOMPARE(st.st_mode & S_IFMT, type);
    if (reader >= 0) {
        // Not a byte went into the pipe.
        char byte = 0;
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
    }
    QCOMPARE(entries(at(u"real/sub"_s)), QStringList { u"o.txt"_s });
}

// A build ended by SIGKILL after its last record, just before the new output
// takes the old one's place: the old output stays, and no temporary file is
// left in the folder.
void tst_OutputTarget::killedBuildLeavesNothing()
{
    QVERIFY(writeFile(at(u"real/sub/o.txt"_s), "old output\n"));
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(1024 * 1024, 'b')));
    const int signal = signalThatEnds([&] {
        OutputBuild build({ at(u"in.txt"_s), at(u"big.txt"_s) },
                          { at(u"out"_s), u"o.txt"_s, false, false });
        build.run([](int done, int total) {
            if (done == total)
                ::raise(SIGKILL);
        });
    });
    QCOMPARE(signal, SIGKILL);
    QCOMPARE(readFile(at(u"real/sub/o.txt"_s)), QByteArray("old output\n"));
    QCOMPARE(entries(at(u"real/sub"_s)), QStringList { u"o.txt"_s });
}

// A stop asked for just as the written output takes the old one's place,
// where it holds a temporary name of its own: the program ends once the
// output has its name, with nothing else left in the folder.
void tst_OutputTarget::stopWhileRenamingLeavesNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_OutputTarget::stopWhileRenamingLeavesNothing()
{
    QFETCH(int, signal);
    QVERIFY(writeFile(at(u"real/sub/o.txt"_s), "old output\n"));
    const int ended = signalThatEnds([&] {
        // As in the program, not Qt Test's crash handler.
        ::signal(signal, SIG_DFL);
        SyscallShim::beforeRename([signal] { ::raise(signal); });
        OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
        build.run();
    });
    QCOMPARE(ended, signal);
    QCOMPARE(readFile(at(u"real/sub/o.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(entries(at(u"real/sub"_s)), QStringList { u"o.txt"_s });
}

// The upper layer of an overlay holds the very file the merged folder shows,
// under another device number: written in place through the merged folder,
// the upper path among the inputs is the output.
void tst_OutputTarget::overlayLayerOfTheOutputRefused()
{
    for (const char *folder : { "lower", "upper", "work", "merged" })
        QVERIFY(QDir().mkpath(at(QString::fromLatin1(folder))));
    const QByteArray options = "lowerdir=" + QFile::encodeName(at(u"lower"_s)) + ",upperdir="
            + QFile::encodeName(at(u"upper"_s)) + ",workdir=" + QFile::encodeName(at(u"work"_s));
    const QByteArray merged = QFile::encodeName(at(u"merged"_s));
    if (::mount("overlay", merged.constData(), "overlay", 0, options.constData()) != 0)
        QSKIP("no overlay may be mounted here");
    const auto unmount = qScopeGuard([&] { ::umount2(merged.constData(), MNT_DETACH); });
    QVERIFY(writeFile(at(u"merged/notes.txt"_s), "precious notes\n"));
    QVERIFY(QFile::setPermissions(at(u"merged/notes.txt"_s), Everything));
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(2 * 1024 * 1024, 'b')));
    QCOMPARE(readFile(at(u"upper/notes.txt"_s)), QByteArray("precious notes\n"));
    lockFolder(at(u"merged"_s));

    const SizeLimit limit(8 * 1024 * 1024);
    OutputBuild build({ at(u"big.txt"_s), at(u"upper/notes.txt"_s) },
                      { at(u"merged"_s), u"notes.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    {
        const OrdinaryUser user;
        if (!user.taken())
            QSKIP("cannot take an ordinary user's file accesses");
        QVERIFY(!QFile(at(u"merged/new"_s)).open(QIODevice::WriteOnly));
        outcome = build.run();
    }
    QCOMPARE(outcome, OutputBuild::Outcome::OutputListed);
    QCOMPARE(readFile(at(u"merged/notes.txt"_s)), QByteArray("precious notes\n"));
}

namespace {

// Every free descriptor number below the highest in use is taken and the
// limit set so that exactly spare more can be opened, for as long as this
// lives.
class FewDescriptors
{
public:
    explicit FewDescriptors(int spare)
    {
        const QStringList open =
                QDir(u"/proc/self/fd"_s)
                        .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries);
        int highest = 0;
        for (const QString &fd : open)
            highest = std::max(highest, fd.toInt());
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
            if (fd > highest) {
                ::close(fd);
                break;
            }
            m_filler.append(fd);
        }
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit few = m_saved;
        few.rlim_cur = rlim_t(highest + 1 + spare);
        m_limited = ::setrlimit(RLIMIT_NOFILE, &few) == 0;
    }
    ~FewDescriptors()
    {
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
        for (const int fd : std::as_const(m_filler))
            ::close(fd);
    }
    FewDescriptors(const FewDescriptors &) = delete;
    FewDescriptors &operator=(const FewDescriptors &) = delete;
    bool limited() const { return m_limited; }

private:
    QList<int> m_filler;
    rlimit m_saved {};
    bool m_limited = false;
};

} // namespace

// With barely a descriptor to spare, the folders the inputs keep open
// between them are let go, and every input is still read.
void tst_OutputTarget::fewDescriptors()
{
    QStringList paths;
    QByteArray expected;
    for (int i = 0; i < 5; ++i) {
        const QString name = at(u"few/%1/f.txt"_s.arg(i));
        QVERIFY(writeFile(name, QByteArray::number(i) + '\n'));
        paths.append(name);
        expected += QByteArray::number(i) + "\n\n";
    }
    OutputBuild build(paths, { at(u"out"_s), u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    {
        // The output's folder and file, and two more.
        const FewDescriptors few(4);
        QVERIFY(few.limited());
        outcome = build.run();
    }
    QCOMPARE(outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(at(u"real/sub/o.txt"_s)), expected);
}

// Short of descriptors at any step, a build that replaces an output says
// so, and never that the output's owner could not be carried over; the
// output is the earlier one or the new one.
void tst_OutputTarget::fewDescriptorsSayWhy()
{
    const QString output = at(u"real/sub/o.txt"_s);
    for (int spare = 1; spare <= 8; ++spare) {
        QVERIFY(writeFile(output, "earlier\n"));
        OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
        OutputBuild::Outcome outcome;
        {
            const FewDescriptors few(spare);
            QVERIFY(few.limited());
            outcome = build.run();
        }
        const QByteArray left = readFile(output);
        QVERIFY2(left == "earlier\n" || left == "new\n\n", left.constData());
        if (outcome == OutputBuild::Outcome::Written)
            continue;
        QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
        QVERIFY2(!build.errorString().contains(u"owner, group or access list"_s),
                 qPrintable(u"%1 spare: %2"_s.arg(spare).arg(build.errorString())));
    }
}

// Each row: who owns the link or file planted as the output in a folder
// everybody may write to (mode 1777, like /tmp, owned by root), what it is,
// and who builds. Another user's link is never followed and another user's
// file never written over, as the kernel's rules for such folders say.
void tst_OutputTarget::sharedFolderAsSafeAsTheKernel_data()
{
    QTest::addColumn<QString>("planted"); // "link", "dangling link", "file"
    QTest::addColumn<uint>("owner");
    QTest::addColumn<bool>("asOrdinaryUser");
    QTest::addColumn<bool>("refused");

    QTest::newRow("another user's link") << u"link"_s << uint(Nobody) << false << true;
    QTest::newRow("another user's dangling link")
            << u"dangling link"_s << uint(Nobody) << false << true;
    QTest::newRow("another user's set-ID file") << u"file"_s << uint(Nobody) << false << true;
    QTest::newRow("the builder's own link") << u"link"_s << 0u << false << false;
    QTest::newRow("the folder owner's link, followed by another user")
            << u"link"_s << 0u << true << false;
    QTest::newRow("the folder owner's file, written by another user")
            << u"file"_s << 0u << true << false;
}

void tst_OutputTarget::sharedFolderAsSafeAsTheKernel()
{
    QFETCH(QString, planted);
    QFETCH(uint, owner);
    QFETCH(bool, asOrdinaryUser);
    QFETCH(bool, refused);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    const QString shared = at(u"shared"_s);
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    QVERIFY(QFile::setPermissions(m_dir->path(), Everything));
    QVERIFY(QFile::setPermissions(at(u"in.txt"_s), Everything));
    const QString notes = at(u"notes.txt"_s);
    QVERIFY(writeFile(notes, "precious notes\n"));
    QVERIFY(QFile::setPermissions(notes, Everything));
    const QByteArray output = QFile::encodeName(shared + u"/output.txt"_s);
    if (planted == u"file"_s) {
        QVERIFY(writeFile(shared + u"/output.txt"_s, "theirs\n"));
        QCOMPARE(::chown(output.constData(), owner, owner), 0);
        QCOMPARE(::chmod(output.constData(), owner == 0 ? 0666 : 06777), 0);
    } else {
        QVERIFY(link(planted == u"link"_s ? notes : at(u"made.txt"_s), shared + u"/output.txt"_s));
        QCOMPARE(::lchown(output.constData(), owner, owner), 0);
    }
    struct stat before = {};
    QCOMPARE(::lstat(output.constData(), &before), 0);

    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { shared, QString(), false, false });
    OutputBuild::Outcome outcome;
    if (!runAs(asOrdinaryUser, build, &outcome))
        QSKIP("cannot take an ordinary user's file accesses");
    if (!refused) {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(readFile(planted == u"file"_s ? shared + u"/output.txt"_s : notes),
                 QByteArray("new\n\n"));
        return;
    }
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(shared + u"/output.txt"_s)
                     && build.errorString().contains(u"another user"_s),
             qPrintable(build.errorString()));
    QCOMPARE(readFile(notes), QByteArray("precious notes\n"));
    QCOMPARE(readFile(at(u"made.txt"_s)), QByteArray("<missing>"));
    struct stat after = {};
    QCOMPARE(::lstat(output.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(entries(shared), QStringList { u"output.txt"_s });
}

// Each row changes what the earlier output is; whoever builds, the new
// output is still that file: its owner, group, permissions (without set-ID
// bits), ACL, attributes and other names.
void tst_OutputTarget::replacedOutputStaysTheFile_data()
{
    QTest::addColumn<QString>("kind");

    for (const char *kind :
         { "another owner and group, built by root", "set-ID bits", "extended attribute", "ACL",
           "hard link", "a group the builder is not in" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_OutputTarget::replacedOutputStaysTheFile()
{
    QFETCH(QString, kind);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    const QString folder = at(u"keep"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(m_dir->path(), Everything));
    QVERIFY(QFile::setPermissions(folder, Everything));
    QVERIFY(QFile::setPermissions(at(u"in.txt"_s), Everything));
    const QString output = folder + u"/o.txt"_s;
    const QByteArray name = QFile::encodeName(output);
    QVERIFY(writeFile(output, "old\n"));
    QCOMPARE(::chmod(name.constData(), 0640), 0);

    // The ACL's binary form: version 2, then entries of tag, permissions
    // and id; user nobody is given no access at all.
    const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
        QByteArray bytes(8, '\0');
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(perm, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    QByteArray acl(4, '\0');
    qToLittleEndian(quint32(2), acl.data());
    acl += entry(0x01, 6, quint32(-1)) + entry(0x02, 0, Nobody) + entry(0x04, 4, quint32(-1))
            + entry(0x10, 4, quint32(-1)) + entry(0x20, 0, quint32(-1));

    bool asOrdinaryUser = false;
    QByteArray attribute = "user.tessaro";
    QByteArray value = "kept";
    if (kind.startsWith(u"another owner"_s)) {
        QCOMPARE(::chown(name.constData(), Nobody, Nobody), 0);
    } else if (kind == u"set-ID bits"_s) {
        QCOMPARE(::chmod(name.constData(), 06750), 0);
    } else if (kind == u"extended attribute"_s) {
        if (::setxattr(name.constData(), attribute.constData(), value.constData(),
                       size_t(value.size()), 0)
            != 0)
            QSKIP("this file system keeps no extended attributes");
    } else if (kind == u"ACL"_s) {
        attribute = "system.posix_acl_access";
        value = acl;
        if (::setxattr(name.constData(), attribute.constData(), value.constData(),
                       size_t(value.size()), 0)
            != 0)
            QSKIP("this file system keeps no ACLs");
    } else if (kind == u"hard link"_s) {
        QCOMPARE(::link(name.constData(), QFile::encodeName(folder + u"/other.txt"_s).constData()),
                 0);
    } else {
        // Nobody's own file, in root's group, which nobody is not in.
        QCOMPARE(::chown(name.constData(), Nobody, 0), 0);
        asOrdinaryUser = true;
    }
    struct stat before = {};
    QCOMPARE(::stat(name.constData(), &before), 0);

    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    if (!runAs(asOrdinaryUser, build, &outcome))
        QSKIP("cannot take an ordinary user's file accesses");
    QCOMPARE(outcome, OutputBuild::Outcome::Written);
    QCOMPARE(readFile(output), QByteArray("new\n\n"));
    struct stat after = {};
    QCOMPARE(::stat(name.constData(), &after), 0);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode & ~mode_t(S_ISUID | S_ISGID | S_ISVTX));
    if (kind.startsWith(u"ext"_s) || kind == u"ACL"_s) {
        QByteArray kept(256, '\0');
        const ssize_t n = ::getxattr(name.constData(), attribute.constData(), kept.data(),
                                     size_t(kept.size()));
        QVERIFY2(n >= 0, "the attribute was dropped");
        kept.resize(n);
        QCOMPARE(kept, value);
    }
    if (kind == u"hard link"_s || asOrdinaryUser) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, before.st_nlink);
    }
    if (kind == u"hard link"_s)
        QCOMPARE(readFile(folder + u"/other.txt"_s), QByteArray("new\n\n"));
    QCOMPARE(entries(folder).filter(u".tessaro"_s), QStringList());
}

// Where the temporary file has a name from the start (a file system without
// unnamed files, such as NFS), nobody else may open it even for a moment:
// it is made for its owner alone.
void tst_OutputTarget::namedTemporaryFileNeverReadableByOthers()
{
    const QString folder = at(u"secret"_s);
    const QByteArray output = QFile::encodeName(folder + u"/o.txt"_s);
    QVERIFY(writeFile(folder + u"/o.txt"_s, "old secret\n"));
    QCOMPARE(::chmod(output.constData(), 0600), 0);

    mode_t made = 0;
    SyscallShim::failOpens(".", EOPNOTSUPP);
    SyscallShim::afterCreate([&](int fd) {
        struct stat st = {};
        if (::fstat(fd, &st) == 0)
            made = st.st_mode & 07777;
    });
    const auto reset = qScopeGuard([] { SyscallShim::reset(); });
    const mode_t savedMask = ::umask(0);
    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"o.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    ::umask(savedMask);
    SyscallShim::reset();
    QCOMPARE(outcome, OutputBuild::Outcome::Written);
    QVERIFY(made != 0);
    QCOMPARE(made & 077, mode_t(0));
    struct stat after = {};
    QCOMPARE(::stat(output.constData(), &after), 0);
    QCOMPARE(after.st_mode & 07777, mode_t(0600));
    QCOMPARE(readFile(folder + u"/o.txt"_s), QByteArray("new\n\n"));
    QCOMPARE(entries(folder), QStringList { u"o.txt"_s });
}

void tst_OutputTarget::refusedRenameWritesInPlace_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("append-only folder") << u"append-only"_s;
    QTest::newRow("a file bound over the output") << u"bind mount"_s;
}

// Where no new file may take the output's place, the output is written in
// place, and no temporary file is left behind.
void tst_OutputTarget::refusedRenameWritesInPlace()
{
    QFETCH(QString, kind);

    const QString folder = at(u"fixed"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString output = folder + u"/o.txt"_s;
    QVERIFY(writeFile(output, "old\n"));
    const QString source = at(u"source.txt"_s);
    QVERIFY(writeFile(source, "bound\n"));
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray outputName = QFile::encodeName(output);
    std::function<void()> undo;
    if (kind == u"append-only"_s) {
        const int dir = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(dir >= 0);
        int flags = 0;
        if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) != 0) {
            ::close(dir);
            QSKIP("this file system has no append-only folders");
        }
        flags |= FS_APPEND_FL;
        if (::ioctl(dir, FS_IOC_SETFLAGS, &flags) != 0) {
            ::close(dir);
            QSKIP("no folder may be made append-only here");
        }
        undo = [dir, flags] {
            const int cleared = flags & ~FS_APPEND_FL;
            ::ioctl(dir, FS_IOC_SETFLAGS, &cleared);
            ::close(dir);
        };
    } else {
        if (::mount(QFile::encodeName(source).constData(), outputName.constData(), nullptr, MS_BIND,
                    nullptr)
            != 0)
            QSKIP("no file may be bound over another here");
        undo = [outputName] { ::umount2(outputName.constData(), MNT_DETACH); };
    }
    const auto restore = qScopeGuard([&] { undo(); });

    const Watchdog watchdog(60);
    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(output), QByteArray("new\n\n"));
    QCOMPARE(entries(folder), QStringList { u"o.txt"_s });
    if (kind == u"bind mount"_s)
        QCOMPARE(readFile(source), QByteArray("new\n\n"));
}

void tst_OutputTarget::machineFaultsFailTheBuild_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("fails");

    QTest::newRow("out of descriptors") << EMFILE << true;
    QTest::newRow("out of the system's descriptors") << ENFILE << true;
    QTest::newRow("out of memory") << ENOMEM << true;
    // What concerns the input itself is its record's placeholder.
    QTest::newRow("input unreadable") << EACCES << false;
    QTest::newRow("input gone") << ENOENT << false;
}

// A machine that runs short while an input is opened says nothing about
// the input: the build fails, and the earlier output stays.
void tst_OutputTarget::machineFaultsFailTheBuild()
{
    QFETCH(int, error);
    QFETCH(bool, fails);

    QVERIFY(writeFile(at(u"real/sub/o.txt"_s), "old output\n"));
    QVERIFY(writeFile(at(u"short/busy.txt"_s), "busy\n"));
    const QStringList paths { at(u"in.txt"_s), at(u"short/busy.txt"_s), at(u"in.txt"_s) };
    SyscallShim::failOpens("busy.txt", error);
    const auto reset = qScopeGuard([] { SyscallShim::reset(); });
    OutputBuild build(paths, { at(u"out"_s), u"o.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    SyscallShim::reset();
    if (!fails) {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QVERIFY(readFile(at(u"real/sub/o.txt"_s)).contains("<ERROR reading "));
        return;
    }
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(paths.at(1))
                     && build.errorString().contains(qt_error_string(error)),
             qPrintable(build.errorString()));
    QCOMPARE(readFile(at(u"real/sub/o.txt"_s)), QByteArray("old output\n"));
    QCOMPARE(entries(at(u"real/sub"_s)), QStringList { u"o.txt"_s });
}

void tst_OutputTarget::distinctFileSystemsNeverOneFile_data()
{
    QTest::addColumn<QString>("listed"); // below the test folder
    QTest::addColumn<OutputBuild::Outcome>("outcome");

    QTest::newRow("the clone's file: another file")
            << u"b/o.txt"_s << OutputBuild::Outcome::Written;
    QTest::newRow("the file the view shows") << u"a/o.txt"_s << OutputBuild::Outcome::OutputListed;
    QTest::newRow("its other name") << u"a/o-link.txt"_s << OutputBuild::Outcome::OutputListed;
}

// Two file systems hold two files, however alike they look: a disk image
// and its clone (a backup, a snapshot), both mounted, hold files with the
// same inode numbers, sizes, times and bytes. Through a FUSE view of the
// one (bindfs), the output is refused only where a listed file is the one
// the view shows.
void tst_OutputTarget::distinctFileSystemsNeverOneFile()
{
    QFETCH(QString, listed);
    QFETCH(OutputBuild::Outcome, outcome);

    if (QStandardPaths::findExecutable(u"bindfs"_s).isEmpty()
        || QStandardPaths::findExecutable(u"mkfs.ext4"_s).isEmpty())
        QSKIP("bindfs or mkfs.ext4 is not installed");
    const QString image = at(u"a.img"_s);
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(8 * 1024 * 1024));
    }
    if (QProcess::execute(u"mkfs.ext4"_s, { u"-q"_s, image }) != 0)
        QSKIP("mkfs.ext4 cannot make a file system here");
    std::vector<QString> mounted;
    const auto unmount = qScopeGuard([&] {
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it) {
            QProcess::execute(u"fusermount"_s, { u"-u"_s, *it });
            ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
        }
    });
    const auto mountAt = [&](const QStringList &command, const QString &where) {
        QDir().mkpath(where);
        if (QProcess::execute(command.first(), command.mid(1) << where) != 0)
            return false;
        mounted.push_back(where);
        return true;
    };
    if (!mountAt({ u"mount"_s, u"-o"_s, u"loop"_s, image }, at(u"a"_s)))
        QSKIP("no disk image may be mounted here");
    makeTwoNamedOutput(at(u"a"_s), "earlier output\n");
    ::umount2(QFile::encodeName(at(u"a"_s)).constData(), 0);
    mounted.clear();
    QVERIFY(QFile::copy(image, at(u"b.img"_s)));
    QVERIFY(mountAt({ u"mount"_s, u"-o"_s, u"loop"_s, image }, at(u"a"_s)));
    QVERIFY(mountAt({ u"mount"_s, u"-o"_s, u"loop"_s, at(u"b.img"_s) }, at(u"b"_s)));
    if (!mountAt({ u"bindfs"_s, at(u"a"_s) }, at(u"va"_s)))
        QSKIP("no FUSE file system may be mounted here");

    const Watchdog watchdog(120);
    const SizeLimit limit(16 * 1024 * 1024);
    OutputBuild build({ at(listed) }, { at(u"va"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), outcome);
    QCOMPARE(readFile(at(u"b/o.txt"_s)), QByteArray("earlier output\n"));
    QCOMPARE(readFile(at(u"a/o-link.txt"_s)),
             outcome == OutputBuild::Outcome::Written ? QByteArray("earlier output\n\n")
                                                      : QByteArray("earlier output\n"));
}

// A link of /proc leads where the kernel keeps it, never where its text
// says: the output is not made under a name like "x (deleted)".
void tst_OutputTarget::processLinksNotReadAsText()
{
    const QString gone = at(u"real/sub/gone.txt"_s);
    QVERIFY(writeFile(gone, "held open\n"));
    const int held = ::open(QFile::encodeName(gone).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    QCOMPARE(::unlink(QFile::encodeName(gone).constData()), 0);
    QVERIFY(link(u"/proc/self/fd/%1"_s.arg(held), at(u"real/sub/o.txt"_s)));

    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    QCOMPARE(entries(at(u"real/sub"_s)), QStringList { u"o.txt"_s });
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(u"holds open"_s), qPrintable(build.errorString()));
    QVERIFY(QFileInfo(at(u"real/sub/o.txt"_s)).isSymLink());
}

void tst_OutputTarget::makeTwoNamedOutput(const QString &folder, const QByteArray &earlier)
{
    QVERIFY(writeFile(folder + u"/o.txt"_s, earlier));
    QCOMPARE(::link(QFile::encodeName(folder + u"/o.txt"_s).constData(),
                    QFile::encodeName(folder + u"/o-link.txt"_s).constData()),
             0);
}

void tst_OutputTarget::earlierOutputSurvivesAStop_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("how"); // "in place", "unnamed", "named"

    for (const char *how : { "in place", "unnamed", "named" }) {
        for (const char *when : { "file made", "kernel copy", "last record" }) {
            for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
                QTest::addRow("%s, %s, %s", how, when, strsignal(signal))
                        << signal << QString::fromLatin1(when) << QString::fromLatin1(how);
        }
    }
}

// A stop at any moment of a build ends it as a failure does (the earlier
// output whole, no temporary file or copy left), and then ends the program
// as the stop asks.
void tst_OutputTarget::earlierOutputSurvivesAStop()
{
    QFETCH(int, signal);
    QFETCH(QString, when);
    QFETCH(QString, how);

    const QString folder = at(u"real/sub"_s);
    const QByteArray earlier = QByteArray(64 * 1024, 'o') + "old output\n";
    QStringList left { u"o.txt"_s };
    if (how == u"in place"_s) {
        makeTwoNamedOutput(folder, earlier);
        left.prepend(u"o-link.txt"_s);
    } else {
        QVERIFY(writeFile(folder + u"/o.txt"_s, earlier));
    }
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(1024 * 1024, 'b')));
    const TemporaryFolder temporary(at(u"tmp"_s));

    const int ended = signalThatEnds([&] {
        const Watchdog watchdog(60);
        const SizeLimit limit(16 * 1024 * 1024);
        ::signal(signal, SIG_DFL);
        const auto stop = [signal] { ::raise(signal); };
        if (how == u"named"_s)
            SyscallShim::failOpens(".", EOPNOTSUPP);
        if (when == u"file made"_s)
            SyscallShim::afterCreate([stop](int) { stop(); });
        else if (when == u"kernel copy"_s)
            SyscallShim::afterKernelCopy(stop);
        OutputBuild build({ at(u"in.txt"_s), at(u"big.txt"_s) },
                          { at(u"out"_s), u"o.txt"_s, false, false });
        build.run([&](int done, int total) {
            if (when == u"last record"_s && done == total)
                stop();
        });
    });
    QCOMPARE(ended, signal);
    QCOMPARE(readFile(folder + u"/o.txt"_s), earlier);
    if (how == u"in place"_s)
        QCOMPARE(readFile(folder + u"/o-link.txt"_s), earlier);
    QCOMPARE(entries(folder), left);
    QCOMPARE(entries(at(u"tmp"_s)), QStringList());
}

// Killed while the new bytes are copied in, an output written in place has
// its earlier bytes in a named copy beside it, for its owner alone. A later
// build neither trips over that copy nor removes it.
void tst_OutputTarget::killLeavesTheEarlierBytesNamed()
{
    const QString folder = at(u"real/sub"_s);
    const QByteArray earlier = QByteArray(64 * 1024, 'o') + "old output\n";
    makeTwoNamedOutput(folder, earlier);
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(1024 * 1024, 'b')));
    const TemporaryFolder temporary(at(u"tmp"_s));

    const int ended = signalThatEnds([&] {
        const Watchdog watchdog(60);
        const SizeLimit limit(16 * 1024 * 1024);
        SyscallShim::afterKernelCopy([] { ::raise(SIGKILL); }, "o.txt");
        OutputBuild build({ at(u"in.txt"_s), at(u"big.txt"_s) },
                          { at(u"out"_s), u"o.txt"_s, false, false });
        build.run();
    });
    QCOMPARE(ended, SIGKILL);
    const QStringList copies =
            entries(folder).filter(QRegularExpression(u"^\\.o\\.txt\\.tessaro-earlier-\\w{12}$"_s));
    QCOMPARE(copies.size(), 1);
    const QString copy = folder + u'/' + copies.first();
    QCOMPARE(readFile(copy), earlier);
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_uid, ::geteuid());
    const QByteArray cut = readFile(folder + u"/o.txt"_s);

    // A build that fails leaves what the output held, beside the copy.
    SyscallShim::failOpens("big.txt", ENOMEM);
    const auto reset = qScopeGuard([] { SyscallShim::reset(); });
    const SizeLimit limit(16 * 1024 * 1024);
    OutputBuild failing({ at(u"in.txt"_s), at(u"big.txt"_s) },
                        { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(failing.run(), OutputBuild::Outcome::WriteFailed);
    SyscallShim::reset();
    QCOMPARE(readFile(folder + u"/o.txt"_s), cut);
    QCOMPARE(readFile(copy), earlier);

    OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(folder + u"/o-link.txt"_s), QByteArray("new\n\n"));
    QCOMPARE(readFile(copy), earlier);
    QCOMPARE(entries(folder), QStringList({ copies.first(), u"o-link.txt"_s, u"o.txt"_s }));
    QCOMPARE(entries(at(u"tmp"_s)), QStringList());
}

void tst_OutputTarget::killWhileCopyingAsideLeavesNoCopy_data()
{
    QTest::addColumn<bool>("unnamedFiles");

    QTest::newRow("the copy made unnamed") << true;
    QTest::newRow("the copy made under a name (no unnamed files)") << false;
}

// Killed while the earlier bytes are being copied aside, a build leaves the
// output as it was, and nothing under the name a whole copy has: a copy
// left that way would be taken for the earlier output.
void tst_OutputTarget::killWhileCopyingAsideLeavesNoCopy()
{
    QFETCH(bool, unnamedFiles);

    const QString folder = at(u"real/sub"_s);
    const QString output = folder + u"/o.txt"_s;
    // Two runs of bytes with a hole between them are copied one run at a
    // time, so the kill comes with the copy half made.
    {
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(64 * 1024, 'a')) == 64 * 1024);
        QVERIFY(file.seek(1024 * 1024));
        QVERIFY(file.write(QByteArray(64 * 1024, 'z')) == 64 * 1024);
    }
    const QByteArray earlier = readFile(output);
    QCOMPARE(::link(QFile::encodeName(output).constData(),
                    QFile::encodeName(folder + u"/o-link.txt"_s).constData()),
             0);
    {
        // Where the file system shares extents the copy is made in one
        // step, with no moment to kill it in.
        const int from = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_CLOEXEC);
        const int to = ::open(QFile::encodeName(at(u"probe"_s)).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool shared = ::ioctl(to, FICLONE, from) == 0;
        ::close(from);
        ::close(to);
        QFile::remove(at(u"probe"_s));
        if (shared)
            QSKIP("this file system copies by shared extents, all at once");
    }
    const TemporaryFolder temporary(at(u"tmp"_s));

    const int ended = signalThatEnds([&] {
        const Watchdog watchdog(60);
        const SizeLimit limit(16 * 1024 * 1024);
        if (!unnamedFiles)
            SyscallShim::failOpens(".", EOPNOTSUPP);
        SyscallShim::afterKernelCopy([] { ::raise(SIGKILL); });
        OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
        build.run();
    });
    QCOMPARE(ended, SIGKILL);
    QCOMPARE(readFile(output), earlier);
    QCOMPARE(readFile(folder + u"/o-link.txt"_s), earlier);
    QStringList partial;
    for (const QString &name : entries(folder)) {
        if (name.startsWith(u".o.txt.tessaro-partial-"_s))
            partial.append(name);
        else
            QVERIFY2(name == u"o.txt"_s || name == u"o-link.txt"_s, qPrintable(name));
    }
    QCOMPARE(partial.size(), unnamedFiles ? 0 : 1);
    QCOMPARE(entries(at(u"tmp"_s)), QStringList());

    // A later build takes neither the partial copy nor its name.
    const SizeLimit limit(16 * 1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(folder + u"/o-link.txt"_s), QByteArray("new\n\n"));
    QCOMPARE(entries(folder), QStringList(partial) << u"o-link.txt"_s << u"o.txt"_s);
}

void tst_OutputTarget::nothingCutWithoutACopy_data()
{
    QTest::addColumn<QString>("limit"); // "file size", "full disk"
    QTest::addColumn<bool>("ownFolderFull");

    QTest::newRow("file size limit") << u"file size"_s << true;
    QTest::newRow("full disk, own folder free") << u"full disk"_s << false;
    QTest::newRow("full disk, own folder full") << u"full disk"_s << true;
}

// An output written in place is cut short only once a whole copy of it is
// on the disk, beside it or else in the user's own folder: where none can
// be made, it is not touched.
void tst_OutputTarget::nothingCutWithoutACopy()
{
    QFETCH(QString, limit);
    QFETCH(bool, ownFolderFull);

    const QString folder = at(u"small"_s);
    const QByteArray earlier(700 * 1024, 'o');
    std::optional<SmallFileSystem> small;
    if (limit == u"full disk"_s) {
        small.emplace(folder, 1024 * 1024);
        if (!small->mounted())
            QSKIP("no file system may be mounted here");
    }
    makeTwoNamedOutput(folder, earlier);
    if (ownFolderFull && small)
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder + u"/state"_s));
    const TemporaryFolder temporary(at(u"tmp"_s));
    const QStringList before = entries(folder);

    const auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    {
        const Watchdog watchdog(60);
        const SizeLimit size(limit == u"file size"_s ? 512 * 1024 : 64 * 1024 * 1024);
        outcome = build.run();
    }
    std::signal(SIGXFSZ, oldHandler);
    if (ownFolderFull) {
        QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
        QVERIFY2(build.errorString().contains(u"could not be copied aside"_s),
                 qPrintable(build.errorString()));
        QCOMPARE(readFile(folder + u"/o.txt"_s), earlier);
    } else {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(readFile(folder + u"/o-link.txt"_s), QByteArray("new\n\n"));
    }
    QStringList left = entries(folder);
    left.removeAll(u"state"_s);
    QCOMPARE(left, before);
    QCOMPARE(entries(at(u"state/tessaro"_s)), QStringList());
    QCOMPARE(entries(folder + u"/state/tessaro"_s), QStringList());
    QCOMPARE(entries(at(u"tmp"_s)), QStringList());
}

// With no memory left for the writer, the output written in place is not
// yet cut short: the build fails and the output stays as it was.
void tst_OutputTarget::nothingCutShortOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer ends the process where an allocation fails");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("the address sanitizer ends the process where an allocation fails");
#endif
#endif
    const QString folder = at(u"real/sub"_s);
    const QByteArray earlier = "old output\n";
    makeTwoNamedOutput(folder, earlier);
    const TemporaryFolder temporary(at(u"tmp"_s));

    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
        // Every byte the process may still have taken, then a few small
        // pieces given back: far less than the writer's buffer is left.
        const qint64 size = TestHelpers::statusKiB("VmSize:");
        rlimit tight {};
        tight.rlim_cur = tight.rlim_max = rlim_t(size + 1024) * 1024;
        if (size < 0 || ::setrlimit(RLIMIT_AS, &tight) != 0)
            ::_exit(2);
        std::vector<void *> taken;
        taken.reserve(1 << 16);
        for (void *piece = std::malloc(32 * 1024); piece && taken.size() < taken.capacity();
             piece = std::malloc(32 * 1024))
            taken.push_back(piece);
        for (int i = 0; i < 16 && !taken.empty(); ++i) {
            std::free(taken.back());
            taken.pop_back();
        }
        ::_exit(build.run() == OutputBuild::Outcome::WriteFailed ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), qPrintable(u"ended by signal %1"_s.arg(WTERMSIG(status))));
    if (WEXITSTATUS(status) == 2)
        QSKIP("cannot limit the address space here");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(folder + u"/o.txt"_s), earlier);
    QCOMPARE(entries(folder), QStringList({ u"o-link.txt"_s, u"o.txt"_s }));
    QCOMPARE(entries(at(u"tmp"_s)), QStringList());
}

// A sparse earlier output far larger than the disk is copied aside as what
// it holds, holes as holes, and put back whole when the build fails.
void tst_OutputTarget::sparseEarlierOutputKeptSparse()
{
    const QString folder = at(u"small"_s);
    const SmallFileSystem small(folder, 16 * 1024 * 1024);
    if (!small.mounted())
        QSKIP("no file system may be mounted here");
    const TemporaryFolder temporary(folder);
    const QString output = folder + u"/o.txt"_s;
    makeTwoNamedOutput(folder, "head");
    constexpr qint64 Size = Q_INT64_C(4) * 1024 * 1024 * 1024;
    {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(Size - 4));
        QCOMPARE(file.write("tail"), qint64(4));
    }
    QVERIFY(writeFile(at(u"busy.txt"_s), "busy\n"));

    SyscallShim::failOpens("busy.txt", ENOMEM);
    const auto reset = qScopeGuard([] { SyscallShim::reset(); });
    OutputBuild build({ at(u"in.txt"_s), at(u"busy.txt"_s) }, { folder, u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    {
        const Watchdog watchdog(120);
        outcome = build.run();
    }
    SyscallShim::reset();
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(u"busy.txt"_s), qPrintable(build.errorString()));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), Size);
    QCOMPARE(file.read(4), QByteArray("head"));
    QVERIFY(file.seek(Size - 4));
    QCOMPARE(file.read(4), QByteArray("tail"));
    QCOMPARE(entries(folder), QStringList({ u"o-link.txt"_s, u"o.txt"_s }));
}

void tst_OutputTarget::neverWidened_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("a group the builder may not give, and no write permission") << u"group"_s;
    QTest::newRow("attributes that cannot be read") << u"attributes"_s;
}

// Where what the earlier output is cannot be carried over to a new file,
// and it cannot be written in place either, the build fails: a new file of
// the builder's own would give it away, or open it to more people.
void tst_OutputTarget::neverWidened()
{
    QFETCH(QString, kind);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    const QString folder = at(u"keep"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(m_dir->path(), Everything));
    QVERIFY(QFile::setPermissions(folder, Everything));
    QVERIFY(QFile::setPermissions(at(u"in.txt"_s), Everything));
    const QString output = folder + u"/o.txt"_s;
    const QByteArray name = QFile::encodeName(output);
    QVERIFY(writeFile(output, "notes\n"));
    const bool asOrdinaryUser = kind == u"group"_s;
    if (asOrdinaryUser) {
        QCOMPARE(::chown(name.constData(), Nobody, 0), 0);
        QCOMPARE(::chmod(name.constData(), 0440), 0);
    } else {
        QCOMPARE(::chmod(name.constData(), 0600), 0);
        SyscallShim::failOpens("o.txt", EACCES);
    }
    const auto reset = qScopeGuard([] { SyscallShim::reset(); });
    struct stat before = {};
    QCOMPARE(::stat(name.constData(), &before), 0);

    const SizeLimit limit(1024 * 1024);
    const mode_t savedMask = ::umask(022);
    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    const bool ran = runAs(asOrdinaryUser, build, &outcome);
    ::umask(savedMask);
    SyscallShim::reset();
    if (!ran)
        QSKIP("cannot take an ordinary user's file accesses");
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(u"cannot be given to a new file"_s),
             qPrintable(build.errorString()));
    struct stat after = {};
    QCOMPARE(::stat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(readFile(output), QByteArray("notes\n"));
    QCOMPARE(entries(folder), QStringList { u"o.txt"_s });
}

// A second name of somebody's file planted in a shared folder (where the
// machine lets a link be made to a file one does not own) is never written
// through: the name given is replaced, the file it shares stays.
void tst_OutputTarget::sharedFolderNamesNeverWrittenThrough()
{
    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    const QString shared = at(u"shared"_s);
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString secret = at(u"secret.txt"_s);
    QVERIFY(writeFile(secret, "root only\n"));
    QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    QCOMPARE(::link(QFile::encodeName(secret).constData(),
                    QFile::encodeName(shared + u"/report.txt"_s).constData()),
             0);

    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) }, { shared, u"report.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(secret), QByteArray("root only\n"));
    QCOMPARE(readFile(shared + u"/report.txt"_s), QByteArray("new\n\n"));
    QCOMPARE(entries(shared), QStringList { u"report.txt"_s });
}

void tst_OutputTarget::sharedFolderLinksOnTheWay_data()
{
    QTest::addColumn<uint>("owner"); // of the folder link planted in the shared folder
    QTest::addColumn<QString>("below"); // typed after the link
    QTest::addColumn<bool>("refused");

    QTest::newRow("another user's folder link") << uint(Nobody) << QString() << true;
    QTest::newRow("another user's folder link, a folder below it")
            << uint(Nobody) << u"/sub"_s << true;
    QTest::newRow("another user's folder link, and back out")
            << uint(Nobody) << u"/sub/.."_s << true;
    QTest::newRow("the builder's own folder link") << 0u << u"/sub"_s << false;
}

// The rule for shared folders holds for every link the build follows, the
// output folder's own included, whatever the machine's settings: a folder
// link another user put in /tmp does not lead the output into a folder of
// the builder's.
void tst_OutputTarget::sharedFolderLinksOnTheWay()
{
    QFETCH(uint, owner);
    QFETCH(QString, below);
    QFETCH(bool, refused);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    const QString shared = at(u"shared"_s);
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString precious = at(u"private/sub/notes.txt"_s);
    QVERIFY(writeFile(precious, "precious notes\n"));
    QVERIFY(writeFile(at(u"private/notes.txt"_s), "precious notes\n"));
    QVERIFY(link(at(u"private"_s), shared + u"/proj"_s));
    QCOMPARE(::lchown(QFile::encodeName(shared + u"/proj"_s).constData(), owner, owner), 0);

    const SizeLimit limit(1024 * 1024);
    OutputBuild build({ at(u"in.txt"_s) },
                      { shared + u"/proj"_s + below, u"notes.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    const QString written = below == u"/sub"_s ? precious : at(u"private/notes.txt"_s);
    if (!refused) {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(readFile(written), QByteArray("new\n\n"));
        return;
    }
    QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(shared + u"/proj"_s)
                     && build.errorString().contains(u"another user"_s),
             qPrintable(build.errorString()));
    QCOMPARE(readFile(precious), QByteArray("precious notes\n"));
    QCOMPARE(readFile(at(u"private/notes.txt"_s)), QByteArray("precious notes\n"));
    QCOMPARE(entries(at(u"private/sub"_s)), QStringList { u"notes.txt"_s });
    QCOMPARE(entries(at(u"private"_s)), QStringList({ u"notes.txt"_s, u"sub"_s }));
}

// A FUSE view of a folder shows its files under another device with their
// own inode numbers: the listed file behind the output's view is the
// output, and is neither cut short nor read into itself.
void tst_OutputTarget::fuseViewOfAListedFile()
{
    const QString real = at(u"fuse-real"_s);
    const QString view = at(u"fuse-view"_s);
    QVERIFY(QDir().mkpath(real));
    const QByteArray listed(300 * 1024, 'l');
    makeTwoNamedOutput(real, listed);
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(2 * 1024 * 1024, 'b')));
    const BindfsView mount(real, view);
    if (!mount.mounted())
        QSKIP("bindfs is not installed, or no FUSE file system may be mounted here");
    const TemporaryFolder temporary(at(u"tmp"_s));

    const Watchdog watchdog(120);
    const SizeLimit limit(16 * 1024 * 1024);
    OutputBuild build({ at(u"big.txt"_s), real + u"/o.txt"_s }, { view, u"o.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    QCOMPARE(outcome, OutputBuild::Outcome::OutputListed);
    QCOMPARE(readFile(real + u"/o.txt"_s), listed);
    QCOMPARE(entries(real), QStringList({ u"o-link.txt"_s, u"o.txt"_s }));
}

// A FUSE view keeps a file's attributes for a while: the view of an output
// just rewritten through its real folder shows the size and times it had.
// Whether or not the build can tell it is the output, it never reads it
// after the output was touched: the build is refused, or the view's record
// holds the earlier bytes, and those are kept either way.
void tst_OutputTarget::fuseViewWithCachedAttributes()
{
    const QString real = at(u"fuse-real"_s);
    const QString view = at(u"fuse-view"_s);
    makeTwoNamedOutput(real, "earlier, first version\n");
    QVERIFY(writeFile(at(u"a.txt"_s), "first\n"));
    const BindfsView mount(real, view);
    if (!mount.mounted())
        QSKIP("bindfs is not installed, or no FUSE file system may be mounted here");

    const Watchdog watchdog(120);
    const SizeLimit limit(16 * 1024 * 1024);
    const QStringList listed { at(u"a.txt"_s), view + u"/o.txt"_s };
    OutputBuild first(listed, { real, u"o.txt"_s, false, false });
    first.run();
    // Rewritten in the same file, through the real folder: the view still
    // shows what it cached.
    const QByteArray earlier("EARLIER, SECOND VERSION\n");
    {
        QFile file(real + u"/o.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(earlier), qint64(earlier.size()));
    }
    OutputBuild again(listed, { real, u"o.txt"_s, false, false });
    const OutputBuild::Outcome outcome = again.run();
    if (outcome == OutputBuild::Outcome::Written) {
        QCOMPARE(readFile(real + u"/o.txt"_s), "first\n\n" + earlier + '\n');
    } else {
        QCOMPARE(outcome, OutputBuild::Outcome::OutputListed);
        QCOMPARE(readFile(real + u"/o.txt"_s), earlier);
    }
    QCOMPARE(entries(real), QStringList({ u"o-link.txt"_s, u"o.txt"_s }));
}

namespace {

// One end of a pipe read with a time limit: a child that hangs fails the
// case instead of holding it.
bool readByte(int fd, int seconds)
{
    struct timeval limit = { seconds, 0 };
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    char byte = 0;
    return ::select(fd + 1, &set, nullptr, nullptr, &limit) == 1 && ::read(fd, &byte, 1) == 1;
}

// Runs work in a child process and returns it, started.
pid_t start(const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const Watchdog watchdog(60);
        ::_exit(work());
    }
    return child;
}

int exitStatus(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Two builds of one output written in place, the second started while the
// first is writing (two windows): the output holds exactly one build's
// bytes, never the one's records over the other's.
void tst_OutputTarget::twoBuildsOfOneOutputAtOnce()
{
    const QString folder = at(u"real/sub"_s);
    makeTwoNamedOutput(folder, "earlier\n");
    const QByteArray a(3 * 1000 * 1000, 'A');
    const QByteArray b(500 * 1000, 'B');
    QVERIFY(writeFile(at(u"a1.txt"_s), a.first(a.size() / 2)));
    QVERIFY(writeFile(at(u"a2.txt"_s), a.first(a.size() / 2)));
    QVERIFY(writeFile(at(u"b.txt"_s), b));
    int ready[2];
    int go[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(go), 0);

    // The first build stops as its first bytes go into the output, until
    // the second has ended.
    const pid_t first = start([&] {
        const SizeLimit limit(16 * 1024 * 1024);
        SyscallShim::afterKernelCopy(
                [&] {
                    if (::write(ready[1], "r", 1) != 1)
                        ::_exit(100);
                    readByte(go[0], 30);
                },
                "o.txt");
        OutputBuild build({ at(u"a1.txt"_s), at(u"a2.txt"_s) },
                          { at(u"out"_s), u"o.txt"_s, false, false });
        return int(build.run());
    });
    const bool firstWriting = readByte(ready[0], 30);
    const pid_t second = start([&] {
        const SizeLimit limit(16 * 1024 * 1024);
        OutputBuild build({ at(u"b.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
        return int(build.run());
    });
    const int secondEnded = exitStatus(second);
    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
    const int firstEnded = exitStatus(first);
    for (const int fd : { ready[0], ready[1], go[0], go[1] })
        ::close(fd);
    QVERIFY(firstWriting);
    QCOMPARE(firstEnded, int(OutputBuild::Outcome::Written));
    QVERIFY(secondEnded == int(OutputBuild::Outcome::Written)
            || secondEnded == int(OutputBuild::Outcome::WriteFailed));
    const QByteArray written = readFile(folder + u"/o-link.txt"_s);
    const QByteArray firstBytes = a.first(a.size() / 2) + "\n\n" + a.first(a.size() / 2) + "\n\n";
    QVERIFY2(written == firstBytes || written == b + "\n\n",
             qPrintable(u"%1 bytes, from %2 to %3"_s.arg(written.size())
                                .arg(QLatin1Char(written.front()))
                                .arg(QLatin1Char(written.back() == '\n'
                                                         ? written.at(written.size() - 3)
                                                         : written.back()))));
    QCOMPARE(readFile(folder + u"/o.txt"_s), written);
    QCOMPARE(entries(folder), QStringList({ u"o-link.txt"_s, u"o.txt"_s }));
}

// While another build writes the output in place (it holds the output's
// lock), a build waits a moment, then fails with a message that says so;
// the output is as the other build leaves it.
void tst_OutputTarget::lockedOutputWaitedForThenRefused()
{
    const QString folder = at(u"real/sub"_s);
    makeTwoNamedOutput(folder, "earlier\n");
    const int held =
            ::open(QFile::encodeName(folder + u"/o.txt"_s).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    QCOMPARE(::fcntl(held, F_OFD_SETLK, &whole), 0);

    const Watchdog watchdog(60);
    OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(u"Another build is writing the output"_s),
             qPrintable(build.errorString()));
    QCOMPARE(readFile(folder + u"/o.txt"_s), QByteArray("earlier\n"));
    QCOMPARE(entries(folder), QStringList({ u"o-link.txt"_s, u"o.txt"_s }));
}

void tst_OutputTarget::earlierCopyOutOfOthersReach_data()
{
    QTest::addColumn<QString>("temporary"); // what another user made of the temporary folder

    QTest::newRow("names squatted and planted") << u"squatted"_s;
    QTest::newRow("a link to another user's folder") << u"link"_s;
    QTest::newRow("in memory (tmpfs)") << u"tmpfs"_s;
}

// An output whose folder takes no new file is written in place, its
// earlier bytes copied aside first. The copy goes to the user's own folder
// on the disk, never to the temporary folder, where another user may take
// or plant its name beforehand, lead it through a link of theirs, or where
// a power cut takes it: killed as the new bytes go in, the build leaves a
// whole copy that only the builder can reach, on a file system that keeps
// it.
void tst_OutputTarget::earlierCopyOutOfOthersReach()
{
    QFETCH(QString, temporary);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    constexpr uid_t Other = 12345;
    const QString folder = at(u"hunt"_s);
    const QByteArray earlier = QByteArray(64 * 1024, 'o') + "old output\n";
    QVERIFY(writeFile(folder + u"/o.txt"_s, earlier));
    QCOMPARE(::chown(QFile::encodeName(folder + u"/o.txt"_s).constData(), Nobody, Nobody), 0);
    lockFolder(folder);
    const QString shared = at(u"shared"_s);
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QString tmpdir = shared;
    std::optional<SmallFileSystem> memory;
    const QString others = at(u"others"_s);
    if (temporary == u"squatted"_s) {
        QVERIFY(writeFile(shared + u"/.o.txt.tessaro-earlier"_s, "FAKE-FROM-M\n"));
        for (int number = 2; number <= 100; ++number)
            QVERIFY(writeFile(shared + u"/.o.txt.tessaro-earlier-%1"_s.arg(number), QByteArray()));
        for (const QString &name : entries(shared))
            QCOMPARE(::chown(QFile::encodeName(shared + u'/' + name).constData(), Other, Other), 0);
    } else if (temporary == u"link"_s) {
        QVERIFY(QDir().mkpath(others));
        QCOMPARE(::chmod(QFile::encodeName(others).constData(), 0777), 0);
        tmpdir = shared + u"/a-tmp"_s;
        QVERIFY(link(others, tmpdir));
        QCOMPARE(::lchown(QFile::encodeName(tmpdir).constData(), Other, Other), 0);
    } else {
        tmpdir = at(u"memory"_s);
        memory.emplace(tmpdir, 8 * 1024 * 1024);
        if (!memory->mounted())
            QSKIP("no file system may be mounted here");
    }
    // Large enough to be copied in the kernel, where the build is killed.
    QVERIFY(writeFile(at(u"big.txt"_s), QByteArray(1024 * 1024, 'b')));
    const QStringList sharedBefore = entries(shared);
    const QStringList tmpdirBefore = entries(tmpdir);
    qputenv("TMPDIR", QFile::encodeName(tmpdir));
    const auto unset = qScopeGuard([] { qunsetenv("TMPDIR"); });

    const int ended = signalThatEnds([&] {
        const Watchdog watchdog(60);
        const SizeLimit limit(16 * 1024 * 1024);
        const OrdinaryUser user;
        if (!user.taken())
            return;
        SyscallShim::afterKernelCopy([] { ::raise(SIGKILL); }, "o.txt");
        OutputBuild build({ at(u"big.txt"_s) }, { folder, u"o.txt"_s, false, false });
        build.run();
    });
    QCOMPARE(ended, SIGKILL);
    QCOMPARE(entries(shared), sharedBefore);
    QCOMPARE(entries(tmpdir), tmpdirBefore);
    QCOMPARE(entries(others), QStringList());
    QCOMPARE(readFile(shared + u"/.o.txt.tessaro-earlier"_s),
             temporary == u"squatted"_s ? QByteArray("FAKE-FROM-M\n") : QByteArray("<missing>"));
    const QString own = at(u"state/tessaro"_s);
    const QStringList copies = entries(own);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(QRegularExpression(u"^\\.o\\.txt\\.tessaro-earlier-\\w{12}$"_s)
                     .match(copies.first())
                     .hasMatch(),
             qPrintable(copies.first()));
    const QString copy = own + u'/' + copies.first();
    QCOMPARE(readFile(copy), earlier);
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_uid, Nobody);
    QCOMPARE(::stat(QFile::encodeName(own).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
    QCOMPARE(st.st_uid, Nobody);
    constexpr decltype(statfs::f_type) TmpfsMagic = 0x01021994;
    struct statfs fs = {};
    QCOMPARE(::statfs(QFile::encodeName(copy).constData(), &fs), 0);
    QVERIFY(fs.f_type != TmpfsMagic);
}

void tst_OutputTarget::ownFolderKeptOwn_data()
{
    QTest::addColumn<QString>("found"); // what the user's own folder is before the build
    QTest::addColumn<bool>("written");

    QTest::newRow("missing") << u"missing"_s << true;
    QTest::newRow("open to others") << u"open"_s << true;
    QTest::newRow("another user's") << u"other"_s << false;
    QTest::newRow("a link of another user's") << u"link"_s << false;
}

// The user's own folder, where the earlier bytes go when the output's
// folder is no place for them, is made the user's alone, and never used
// where it is somebody else's or is reached through somebody else's link.
void tst_OutputTarget::ownFolderKeptOwn()
{
    QFETCH(QString, found);
    QFETCH(bool, written);

    if (::geteuid() != 0)
        QSKIP("files of other users are made as root");
    constexpr uid_t Other = 12345;
    const QString folder = at(u"hunt"_s);
    QVERIFY(writeFile(folder + u"/o.txt"_s, "earlier\n"));
    QCOMPARE(::chown(QFile::encodeName(folder + u"/o.txt"_s).constData(), Nobody, Nobody), 0);
    lockFolder(folder);
    const QString own = at(u"state/tessaro"_s);
    const QByteArray ownName = QFile::encodeName(own);
    if (found == u"open"_s || found == u"other"_s) {
        QVERIFY(QDir().mkpath(own));
        QCOMPARE(::chmod(ownName.constData(), 0777), 0);
        const uid_t owner = found == u"open"_s ? Nobody : Other;
        QCOMPARE(::chown(ownName.constData(), owner, owner), 0);
    } else if (found == u"link"_s) {
        QVERIFY(QDir().mkpath(at(u"others"_s)));
        QCOMPARE(::chmod(QFile::encodeName(at(u"others"_s)).constData(), 0777), 0);
        QVERIFY(link(at(u"others"_s), own));
        QCOMPARE(::lchown(ownName.constData(), Other, Other), 0);
    }

    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"o.txt"_s, false, false });
    OutputBuild::Outcome outcome;
    QVERIFY(runAs(true, build, &outcome));
    if (written) {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(readFile(folder + u"/o.txt"_s), QByteArray("new\n\n"));
        struct stat st = {};
        QCOMPARE(::lstat(ownName.constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_uid, Nobody);
        QCOMPARE(entries(own), QStringList());
    } else {
        QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
        QCOMPARE(readFile(folder + u"/o.txt"_s), QByteArray("earlier\n"));
        QCOMPARE(entries(at(u"others"_s)), QStringList());
    }
}

// An input that grows while it is copied is read to the size it had when
// it was opened: a file that is the output under a name nobody could tell
// cannot keep a build going.
void tst_OutputTarget::inputReadToTheSizeItHad()
{
    const QByteArray bytes(512 * 1024, 'g');
    const QString input = at(u"grows.txt"_s);
    QVERIFY(writeFile(input, bytes));
    SyscallShim::afterKernelCopy([&] {
        QFile file(input);
        if (file.open(QIODevice::Append))
            file.write(QByteArray(512 * 1024, 'x'));
    });
    const auto reset = qScopeGuard([] { SyscallShim::reset(); });
    const SizeLimit limit(16 * 1024 * 1024);
    OutputBuild build({ input }, { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    SyscallShim::reset();
    QCOMPARE(readFile(at(u"real/sub/o.txt"_s)), bytes + "\n\n");
}
#endif

#ifdef Q_OS_WIN
void tst_OutputTarget::folderNamesReadOneByOne_data()
{
    QTest::addColumn<QString>("folder"); // typed, below the test folder
    QTest::addColumn<QString>("written"); // where the output must be, names as they are
    QTest::addColumn<QString>("precious"); // a file made first that must stay as it was
    QTest::addColumn<QString>("absent"); // a name that must not be made

    // Only the last name loses its spaces and dots: "sub " above another
    // folder is another folder than "sub".
    QTest::newRow("a folder ending in a space, above another")
            << u"sub \\deeper"_s << u"sub /deeper/out.txt"_s << u"sub/deeper/out.txt"_s
            << QString();
    QTest::newRow("a missing folder ending in a space, made as it is")
            << u"new \\deeper"_s << u"new /deeper/out.txt"_s << QString() << u"new"_s;
    // A name above another loses one dot.
    QTest::newRow("a folder ending in two dots, above another")
            << u"v2..\\deeper"_s << u"v2./deeper/out.txt"_s << u"v2/deeper/out.txt"_s << QString();
    QTest::newRow("a missing folder ending in two dots, made with one")
            << u"n2..\\deeper"_s << u"n2./deeper/out.txt"_s << QString() << u"n2"_s;
    QTest::newRow("a folder ending in one dot, above another")
            << u"w.\\deeper"_s << u"w/deeper/out.txt"_s << u"w./deeper/out.txt"_s << QString();
    // The last folder is read with the name after it, as the window joins
    // them: as a folder above another, whatever ends it.
    QTest::newRow("the last folder loses one dot")
            << u"last . ."_s << u"last . /out.txt"_s << u"last/out.txt"_s << u"last . ."_s;
    QTest::newRow("the last folder keeps its spaces")
            << u"keep "_s << u"keep /out.txt"_s << u"keep/out.txt"_s << QString();
    QTest::newRow("a separator at the end keeps them")
            << u"keep \\"_s << u"keep /out.txt"_s << u"keep/out.txt"_s << QString();
}

// The output folder is read as Windows reads it with the name joined, name
// by name: the output is written where a program opening the joined path
// would write, and the file in the folder of another name stays as it was.
void tst_OutputTarget::folderNamesReadOneByOne()
{
    QFETCH(QString, folder);
    QFETCH(QString, written);
    QFETCH(QString, precious);
    QFETCH(QString, absent);

    if (!precious.isEmpty())
        QVERIFY(TestHelpers::writeLiteralFile(at(precious), "precious\n"));
    const QString typed = QDir::toNativeSeparators(m_dir->path()) + u'\\' + folder;
    OutputBuild build({ at(u"in.txt"_s) }, { typed, u"out.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(TestHelpers::readLiteralFile(at(written)), QByteArray("new\n\n"));
    if (!precious.isEmpty())
        QCOMPARE(TestHelpers::readLiteralFile(at(precious)), QByteArray("precious\n"));
    if (!absent.isEmpty())
        QVERIFY(!TestHelpers::literalExists(at(absent)));
}

void tst_OutputTarget::volumeFoldersNeverInTheWorkingFolder_data()
{
    QTest::addColumn<QString>("prefix"); // what names the drive the test folder is on
    QTest::addColumn<bool>("mayBeWritten"); // false: always refused

    // The volume of the test folder's drive, by the name the system gives it.
    const QString drive = QDir::toNativeSeparators(QDir::tempPath().left(3));
    wchar_t volume[MAX_PATH] = {};
    const bool named = GetVolumeNameForVolumeMountPointW(
            reinterpret_cast<const wchar_t *>(drive.utf16()), volume, MAX_PATH);
    QTest::newRow("volume of the drive")
            << (named ? QString::fromWCharArray(volume).chopped(1)
                      : u"\\\\?\\Volume{00000000-0000-0000-0000-000000000001}"_s)
            << named;
    wchar_t device[MAX_PATH] = {};
    const bool known = QueryDosDeviceW(reinterpret_cast<const wchar_t *>(drive.left(2).utf16()),
                                       device, MAX_PATH);
    QTest::newRow("device of the drive through GLOBALROOT")
            << (u"\\\\?\\GLOBALROOT"_s
                + (known ? QString::fromWCharArray(device) : u"\\Device\\NoSuchVolume"_s))
            << known;
    QTest::newRow("volume mounted nowhere")
            << u"\\\\?\\Volume{00000000-0000-0000-0000-000000000001}"_s << false;
    QTest::newRow("device through GLOBALROOT, no drive")
            << u"\\\\?\\GLOBALROOT\\Device\\NoSuchVolume"_s << false;
}

// Qt reads "\\?\Volume{…}\x" as the relative path "Volume{…}/x": the output
// is written where the system mounts the volume, or refused with a reason,
// and never in the working folder.
void tst_OutputTarget::volumeFoldersNeverInTheWorkingFolder()
{
    QFETCH(QString, prefix);
    QFETCH(bool, mayBeWritten);

    QTemporaryDir working;
    QVERIFY(working.isValid());
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });

    const QString folder = prefix + QDir::toNativeSeparators(at(u"vol"_s).mid(2));
    OutputBuild build({ at(u"in.txt"_s) }, { folder, u"out.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    QCOMPARE(entries(working.path()), QStringList());
    if (outcome == OutputBuild::Outcome::Written) {
        QVERIFY(mayBeWritten);
        QCOMPARE(readFile(at(u"vol/out.txt"_s)), QByteArray("new\n\n"));
        return;
    }
    // Where Wine cannot reach what Windows can, a refusal that says why.
    QCOMPARE(outcome, OutputBuild::Outcome::FolderNotCreated);
    QVERIFY2(build.errorString().contains(u"not a folder on a drive"_s),
             qPrintable(build.errorString()));
    QVERIFY(!QFileInfo::exists(at(u"vol"_s)));
}

void tst_OutputTarget::folderSpellingsReadAsWindowsReadsThem_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");

    for (const QString &prefix : { QString(), u"\\\\.\\"_s, u"\\\\?\\"_s }) {
        const QByteArray spelling = prefix.isEmpty() ? "plain" : prefix.toLatin1();
        QTest::addRow("%s, o.txt", spelling.constData()) << prefix << u"o.txt"_s << true;
        for (const char *device : { "nul", "con", "aux.txt", "conin$", "CON .txt" })
            QTest::addRow("%s, %s", spelling.constData(), device)
                    << prefix << QString::fromLatin1(device) << false;
    }
}

// "\\.\" and "\\?\" before a drive path name the plain folder: the
// temporary file is made there, and device names are refused there as in
// the plain folder.
void tst_OutputTarget::folderSpellingsReadAsWindowsReadsThem()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(bool, written);

    QVERIFY(QDir().mkpath(at(u"out"_s)));
    const QString folder = prefix + QDir::toNativeSeparators(at(u"out"_s));
    OutputTarget target;
    const OutputTarget::Result result = target.open(folder, name, {});
    if (!written) {
        QCOMPARE(result, OutputTarget::Result::Failed);
        QCOMPARE(entries(at(u"out"_s)), QStringList());
        return;
    }
    QCOMPARE(result, OutputTarget::Result::Opened);
    QVERIFY(!target.inPlace());
    QVERIFY(target.device()->write("joined\n") == 7);
    QVERIFY(target.commit());
    QCOMPARE(readFile(at(u"out/o.txt"_s)), QByteArray("joined\n"));
    QCOMPARE(entries(at(u"out"_s)), QStringList { u"o.txt"_s });
}

void tst_OutputTarget::longNames_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("written");

    QTest::newRow("248 characters") << 248 << true;
    for (const int length : { 249, 255 })
        QTest::addRow("%d characters", length) << length << false;
}

// The longest names are written, or refused as too long: never a "file not
// found" for the temporary file.
void tst_OutputTarget::longNames()
{
    QFETCH(int, length);
    QFETCH(bool, written);

    const QString name = QString(length - 4, u'n') + u".txt"_s;
    OutputBuild build({ at(u"in.txt"_s) }, { at(u"out"_s), name, false, false });
    const OutputBuild::Outcome outcome = build.run();
    if (written) {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(readFile(at(u"out/"_s + name)), QByteArray("new\n\n"));
    } else {
        QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
        QVERIFY2(build.errorString().contains(u"too long"_s), qPrintable(build.errorString()));
    }
}

// A name that leads to a device or a pipe: the open handle is asked what it
// is, and nothing but a file on a disk is read. A pipe with an idle writer
// would hang the build; the watchdog ends the test program instead.
void tst_OutputTarget::devicesAndPipesNeverRead()
{
    const QString pipeName = u"\\\\.\\pipe\\tessaro-test-%1"_s.arg(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t *>(pipeName.utf16()),
                                         PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, nullptr);
    QVERIFY(pipe != INVALID_HANDLE_VALUE);
    const auto closePipe = qScopeGuard([&] { CloseHandle(pipe); });
    std::atomic<bool> finished { false };
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !finished; ++i)
            Sleep(100);
        if (!finished)
            std::_Exit(3);
    });
    const auto stop = qScopeGuard([&] {
        finished = true;
        watchdog.join();
    });

    const QString pipePath = QDir::fromNativeSeparators(pipeName);
    const QStringList paths { at(u"in.txt"_s), u"//./nul"_s, pipePath };
    OutputBuild build(paths, { at(u"out"_s), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(at(u"out/o.txt"_s)),
             "new\n\n<ERROR reading //./nul: Not a regular file>\n\n<ERROR reading "
                     + pipePath.toUtf8() + ": Not a regular file>\n\n");
}

// The system's own calls get the "\\?\" form, so a path longer than 260
// characters is identified like a short one.
void tst_OutputTarget::identityPastTheOldPathLimit()
{
    QString deep = at(QString());
    while (deep.size() < 300)
        deep += u"/"_s + QString(40, u'd');
    const QString file = deep + u"/long.txt"_s;
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(writeFile(file, "long\n"));
    QCOMPARE(FileNames::extendedLengthName(file), u"\\\\?\\"_s + QDir::toNativeSeparators(file));
    quint64 device = 0;
    quint64 index = 0;
    QVERIFY(FileIdentity::ofPath(file, &device, &index));
    QVERIFY(FileIdentity::listed(file, { at(u"in.txt"_s), file }));

    // Written where the output itself lies that deep, the listed output is
    // still recognised.
    OutputBuild build({ at(u"in.txt"_s), file }, { deep, u"long.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::OutputListed);
    QCOMPARE(readFile(file), QByteArray("long\n"));
}

namespace {

// The access list of a file in the system's text form, or empty.
QString accessList(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(QDir::toNativeSeparators(path).toStdWString().c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                              &descriptor)
        != ERROR_SUCCESS)
        return {};
    LPWSTR text = nullptr;
    QString result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

bool setAccessList(const QString &path, const QString &sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                sddl.toStdWString().c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const bool set =
            SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr)
            == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
}

DWORD namesOf(const QString &path)
{
    quint64 device = 0;
    quint64 index = 0;
    quint32 names = 0;
    return FileIdentity::ofPath(path, &device, &index, &names) ? names : 0;
}

// Starts this test program again as a child that builds output from input
// and then waits, in the way mode names (TESSARO_BUILD_UNTIL_KILLED,
// TESSARO_BUILD_UNTIL_STOPPED); false where it did not start.
bool startChildBuild(QProcess &child, const QString &mode, const QString &output,
                     const QString &input)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(mode, output);
    environment.insert(u"TESSARO_BUILD_INPUT"_s, input);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForStarted();
}

bool makeSecondName(const QString &path, const QString &second)
{
    return CreateHardLinkW(QDir::toNativeSeparators(second).toStdWString().c_str(),
                           QDir::toNativeSeparators(path).toStdWString().c_str(), nullptr)
            && namesOf(path) == 2;
}

} // namespace

// A replaced output still shows what it showed: hidden, system and not
// indexed, and its own access list (here: only its owner, and the users
// group reading), not the folder's.
void tst_OutputTarget::replacedOutputKeepsWhatItShows()
{
    const QString output = at(u"o.txt"_s);
    QVERIFY(writeFile(output, "old output\n"));
    constexpr DWORD Shown =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const std::wstring name = QDir::toNativeSeparators(output).toStdWString();
    QVERIFY(SetFileAttributesW(name.c_str(), Shown));
    // What this file system keeps of them.
    const DWORD shown = attributesOf(output) & Shown;
    const bool accessSet = setAccessList(output, u"D:P(A;;FA;;;OW)(A;;FR;;;BU)"_s);
    const QString access = accessList(output);
    const bool accessKept = accessSet && access.contains(u"(A;;FR;;;BU)"_s);
    if (shown == 0 && !accessKept)
        QSKIP("this file system keeps neither attributes nor access lists");

    OutputBuild build({ at(u"in.txt"_s) }, { m_dir->path(), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(output), QByteArray("new\n\n"));
    QCOMPARE(attributesOf(output) & Shown, shown);
    if (accessKept)
        QCOMPARE(accessList(output), access);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({ u"in.txt"_s, u"o.txt"_s }));
}

// An output with a second name (a hard link) is written where it is: both
// names show the new bytes, or, where the build is given up, the earlier
// ones, put back from the copy made before it was cut short. Nothing else
// is left in the folder.
void tst_OutputTarget::outputWithTwoNamesWrittenInPlace_data()
{
    QTest::addColumn<bool>("committed");
    QTest::newRow("written") << true;
    QTest::newRow("given up") << false;
}

void tst_OutputTarget::outputWithTwoNamesWrittenInPlace()
{
    QFETCH(bool, committed);
    const QString output = at(u"o.txt"_s);
    const QString second = at(u"second.txt"_s);
    QVERIFY(writeFile(output, "old output\n"));
    if (!makeSecondName(output, second))
        QSKIP("this file system has no hard links");

    OutputTarget target;
    QCOMPARE(target.open(m_dir->path(), u"o.txt"_s, { at(u"in.txt"_s) }),
             OutputTarget::Result::Opened);
    QVERIFY(target.inPlace());
    QCOMPARE(target.device()->write("joined\n"), qint64(7));
    // Touched only on commit.
    QCOMPARE(readFile(output), QByteArray("old output\n"));
    QCOMPARE(readFile(second), QByteArray("old output\n"));
    if (committed)
        QVERIFY2(target.commit(), qPrintable(target.errorString()));
    else
        target.cancel();
    QVERIFY(target.earlierOutputKept());
    const QByteArray expected = committed ? "joined\n" : "old output\n";
    QCOMPARE(readFile(output), expected);
    QCOMPARE(readFile(second), expected);
    QCOMPARE(namesOf(output), DWORD(2));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({ u"in.txt"_s, u"o.txt"_s, u"second.txt"_s }));
}

// A build killed after its last input, before the new output takes the
// old one's place: the system deletes what it wrote, and the old output
// stays. Written in place, the earlier bytes outlive the build in a copy
// beside the output that only the builder may open, and a later build
// neither trips over that copy nor removes it.
void tst_OutputTarget::killedBuildLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("twoNames");
    QTest::newRow("replaced") << false;
    QTest::newRow("written in place") << true;
}

void tst_OutputTarget::killedBuildLeavesNothingBehind()
{
    QFETCH(bool, twoNames);
    const QString output = at(u"o.txt"_s);
    QVERIFY(writeFile(output, "old output\n"));
    QStringList left { u"in.txt"_s, u"o.txt"_s, u"o.txt.ready"_s };
    if (twoNames) {
        if (!makeSecondName(output, at(u"second.txt"_s)))
            QSKIP("this file system has no hard links");
        left.append(u"second.txt"_s);
    }
    QProcess child;
    QVERIFY2(startChildBuild(child, u"TESSARO_BUILD_UNTIL_KILLED"_s, output, at(u"in.txt"_s)),
             qPrintable(child.errorString()));
    const auto stop = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(output + u".ready"_s) || child.state() == QProcess::NotRunning, 60000);
    QCOMPARE(child.state(), QProcess::Running);
    // The file the new bytes go into is there while the child lives; an
    // output written in place is not touched before every input is read.
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), left.size() + 1);
    QCOMPARE(readFile(output), QByteArray("old output\n"));

    child.kill();
    QVERIFY(child.waitForFinished());
    left.sort(Qt::CaseInsensitive);
    QTRY_COMPARE_WITH_TIMEOUT(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), left,
                              10000);
    QCOMPARE(readFile(output), QByteArray("old output\n"));
    if (!twoNames)
        return;
    QCOMPARE(readFile(at(u"second.txt"_s)), QByteArray("old output\n"));
    OutputBuild later({ at(u"in.txt"_s) }, { m_dir->path(), u"o.txt"_s, false, false });
    QCOMPARE(later.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(output), QByteArray("new\n\n"));
    QCOMPARE(readFile(at(u"second.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), left);
}
#endif

#ifdef Q_OS_WIN
namespace {

// The hidden window through which a process hears the session end.
HWND stopsWindowOf(qint64 processId)
{
    for (HWND window = nullptr;
         (window = FindWindowExW(nullptr, window, L"TessaroBuildStops", nullptr));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == DWORD(processId))
            return window;
    }
    return nullptr;
}

} // namespace

void tst_OutputTarget::sessionEndCancelsTheBuild_data()
{
    QTest::addColumn<bool>("twoNames");
    QTest::newRow("replaced") << false;
    QTest::newRow("written in place") << true;
}

// The session ending (a logoff, a shutdown) during a build ends it as a
// failure does: the earlier output whole, nothing of the build's left.
void tst_OutputTarget::sessionEndCancelsTheBuild()
{
    QFETCH(bool, twoNames);
    const QString output = at(u"o.txt"_s);
    QVERIFY(writeFile(output, "old output\n"));
    QStringList left { u"in.txt"_s, u"o.txt"_s, u"o.txt.ended"_s, u"o.txt.ready"_s };
    if (twoNames) {
        if (!makeSecondName(output, at(u"second.txt"_s)))
            QSKIP("this file system has no hard links");
        left.append(u"second.txt"_s);
    }
    QProcess child;
    QVERIFY2(startChildBuild(child, u"TESSARO_BUILD_UNTIL_STOPPED"_s, output, at(u"in.txt"_s)),
             qPrintable(child.errorString()));
    const auto stop = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    HWND window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
            (QFile::exists(output + u".ready"_s) && (window = stopsWindowOf(child.processId())))
                    || child.state() == QProcess::NotRunning,
            60000);
    QCOMPARE(child.state(), QProcess::Running);

    // The answer comes once the build has ended.
    DWORD_PTR answer = 0;
    QVERIFY(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000,
                                &answer));
    QCOMPARE(answer, DWORD_PTR(TRUE));
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &answer);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(readFile(output + u".ended"_s), QByteArray("stopped"));
    QCOMPARE(readFile(output), QByteArray("old output\n"));
    if (twoNames)
        QCOMPARE(readFile(at(u"second.txt"_s)), QByteArray("old output\n"));
    left.sort(Qt::CaseInsensitive);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), left);
}

namespace {

QDateTime writtenAt(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

// A session's end asked for while the earlier bytes of an output written in
// place are being copied aside: the output, which the build has not
// touched, keeps its bytes and its date, and no copy is left.
void tst_OutputTarget::stopWhileCopyingAsideLeavesTheOutput()
{
    const QString output = at(u"o.txt"_s);
    {
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'o');
        for (int i = 0; i < 256; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
    }
    if (!makeSecondName(output, at(u"second.txt"_s)))
        QSKIP("this file system has no hard links");
    const QDateTime before = writtenAt(output);
    QProcess child;
    QVERIFY2(startChildBuild(child, u"TESSARO_BUILD_AND_TELL"_s, output, at(u"in.txt"_s)),
             qPrintable(child.errorString()));
    const auto stop = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    const auto copying = [&] {
        return !QDir(m_dir->path())
                        .entryList({ u".o.txt.tessaro-partial*"_s },
                                   QDir::Files | QDir::Hidden | QDir::System)
                        .isEmpty();
    };
    // Looked at as often as can be: the copy is made in a moment.
    HWND window = nullptr;
    bool finished = false;
    while (!(finished = child.waitForFinished(1)) && !(copying() && window))
        window = window ? window : stopsWindowOf(child.processId());
    if (finished)
        QSKIP("the build ended before its copy aside was seen");
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000,
                        &answer);
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &answer);
    QVERIFY(child.waitForFinished(120000));
    const QByteArray ended = readFile(output + u".ended"_s);
    if (ended != "stopped")
        QSKIP("the stop came once the copy aside was done");
    QCOMPARE(QFileInfo(output).size(), qint64(256) * 1024 * 1024);
    QCOMPARE(writtenAt(output), before);
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(4), QByteArray("oooo"));
    QVERIFY(file.seek(file.size() - 4));
    QCOMPARE(file.read(4), QByteArray("oooo"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({ u"in.txt"_s, u"o.txt"_s, u"o.txt.ended"_s, u"second.txt"_s }));
}

// While another build writes the output in place (it holds the output open
// for writing), a build waits a moment, then fails with a message that says
// so; the output is as the other build leaves it, and no copy is left.
void tst_OutputTarget::outputOpenForWritingWaitedForThenRefused()
{
    const QString output = at(u"o.txt"_s);
    QVERIFY(writeFile(output, "old output\n"));
    if (!makeSecondName(output, at(u"second.txt"_s)))
        QSKIP("this file system has no hard links");
    const HANDLE other =
            CreateFileW(QDir::toNativeSeparators(output).toStdWString().c_str(),
                        GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    const auto release = qScopeGuard([other] { CloseHandle(other); });
    OutputBuild build({ at(u"in.txt"_s) }, { m_dir->path(), u"o.txt"_s, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(u"Another build, or another program, has the output"_s),
             qPrintable(build.errorString()));
    QCOMPARE(readFile(output), QByteArray("old output\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({ u"in.txt"_s, u"o.txt"_s, u"second.txt"_s }));
}

// An output that cannot be cut short (a viewer holds it mapped) fails the
// build, the output as it was, and leaves no copy of its earlier bytes,
// however often it is built.
void tst_OutputTarget::mappedOutputLeavesNoCopy()
{
    const QString output = at(u"o.txt"_s);
    QVERIFY(writeFile(output, "old output\n"));
    if (!makeSecondName(output, at(u"second.txt"_s)))
        QSKIP("this file system has no hard links");
    const HANDLE file = CreateFileW(QDir::toNativeSeparators(output).toStdWString().c_str(),
                                    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(file != INVALID_HANDLE_VALUE);
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void *view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    const auto unmap = qScopeGuard([&] {
        if (view)
            UnmapViewOfFile(view);
        if (mapping)
            CloseHandle(mapping);
        CloseHandle(file);
    });
    QVERIFY(view);
    for (int attempt = 0; attempt < 3; ++attempt) {
        OutputBuild build({ at(u"in.txt"_s) }, { m_dir->path(), u"o.txt"_s, false, false });
        const OutputBuild::Outcome outcome = build.run();
        if (outcome == OutputBuild::Outcome::Written)
            QSKIP("this system cuts a mapped file short");
        QCOMPARE(outcome, OutputBuild::Outcome::WriteFailed);
        QVERIFY2(build.errorString().contains(u"cannot be cut short"_s),
                 qPrintable(build.errorString()));
        QCOMPARE(readFile(output), QByteArray("old output\n"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({ u"in.txt"_s, u"o.txt"_s, u"second.txt"_s }));
    }
}

// An output with two names whose name is as long as a name of the folder
// may be but for the temporary file's tail: the copy of its earlier bytes
// is named after a shortened name, and the build is written.
void tst_OutputTarget::longNameWrittenInPlace()
{
    const QString name = QString(244, u'n') + u".txt"_s;
    const QString output = at(name);
    QVERIFY(writeFile(output, "old output\n"));
    if (!makeSecondName(output, at(u"second.txt"_s)))
        QSKIP("this file system has no hard links");
    OutputBuild build({ at(u"in.txt"_s) }, { m_dir->path(), name, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::Written);
    QCOMPARE(readFile(output), QByteArray("new\n\n"));
    QCOMPARE(readFile(at(u"second.txt"_s)), QByteArray("new\n\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({ u"in.txt"_s, name, u"second.txt"_s }));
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

// The file or folder CreateFileW opens for a text, as a program handed
// that text would; nothing where it opens none.
std::optional<Identity> openedBy(const QString &text)
{
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(text.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known)
        return std::nullopt;
    return Identity { info.dwVolumeSerialNumber,
                      (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
}

// A path in Qt's form as the system's calls take it, every name as it is
// written.
std::wstring literalName(const QString &path)
{
    return QString(u"\\\\?\\"_s + QDir::toNativeSeparators(path)).toStdWString();
}

std::optional<Identity> literally(const QString &path)
{
    return openedBy(QString::fromStdWString(literalName(path)));
}

} // namespace

void tst_OutputTarget::outputFolderIsTheOneWindowsOpens_data()
{
    QTest::addColumn<QString>("text"); // the folder as typed; <T> is the test folder
    QTest::addColumn<bool>("written"); // else refused, as the system refuses the text

    QTest::newRow("a folder ending in a space, then ..") << u"<T>\\sub \\x\\.."_s << true;
    QTest::newRow("a folder ending in two dots, then ..") << u"<T>\\v2..\\x\\.."_s << true;
    QTest::newRow("a literal folder ending in a dot") << u"\\\\?\\<T>\\v2."_s << true;
    QTest::newRow("a literal folder ending in a space") << u"\\\\?\\<T>\\sub "_s << true;
    QTest::newRow("a literal .., which names nothing") << u"\\\\?\\<T>\\sub \\x\\.."_s << false;
    QTest::newRow("a last name ending in a space") << u"<T>\\sub "_s << true;
    QTest::newRow("a last name ending in a dot") << u"<T>\\v2."_s << true;
    QTest::newRow("a space, then a separator") << u"<T>\\sub \\"_s << true;
    QTest::newRow("two dots, then a separator") << u"<T>\\v2..\\"_s << true;
    QTest::newRow("the device form") << u"\\\\.\\<T>\\v2..\\x\\.."_s << true;
    // Spelt with a "/", the literal prefix is read as the device form.
    QTest::newRow("the literal prefix spelt with slashes") << u"//?/<T>/v2."_s << true;
    QTest::newRow("the literal prefix spelt with slashes, a space at the end")
            << u"//?/<T>/sub "_s << true;
    // Behind the literal prefix "/" is a character, which no name may hold.
    QTest::newRow("a literal folder holding a slash") << u"\\\\?\\<T>\\sub/x"_s << false;
    QTest::newRow("a literal folder ending in a slash") << u"\\\\?\\<T>/"_s << false;
}

// Whatever the folder's text, the output is the file CreateFileW opens for
// that text with the name joined as the window joins them, no other folder
// gets it, and the path the build names for it opens that same file.
void tst_OutputTarget::outputFolderIsTheOneWindowsOpens()
{
    QFETCH(QString, text);
    QFETCH(bool, written);

    const QStringList folders { u"sub"_s, u"sub "_s, u"v2"_s, u"v2."_s, u"sub/x"_s };
    for (const QString &folder : folders.first(4))
        QVERIFY(TestHelpers::writeLiteralFile(at(folder + u"/keep"_s), "keep\n"));
    text.replace(u"<T>"_s, QDir::toNativeSeparators(m_dir->path()));
    const QString joined = text + (text.endsWith(u'\\') ? u""_s : u"\\"_s) + u"out.txt"_s;

    OutputBuild build({ at(u"in.txt"_s) }, { text, u"out.txt"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    const std::optional<Identity> opened = openedBy(joined);
    QCOMPARE(outcome == OutputBuild::Outcome::Written, written);
    if (!written) {
        QVERIFY(!opened);
        for (const QString &folder : folders)
            QVERIFY2(!TestHelpers::literalExists(at(folder + u"/out.txt"_s)), qPrintable(folder));
        QVERIFY(!TestHelpers::literalExists(at(u"out.txt"_s)));
        QVERIFY(!TestHelpers::literalExists(at(u"sub/x"_s)));
        return;
    }
    QVERIFY(opened.has_value());
    QString output;
    for (const QString &folder : folders) {
        const QString out = at(folder + u"/out.txt"_s);
        if (literally(out) == opened) {
            QCOMPARE(TestHelpers::readLiteralFile(out), QByteArray("new\n\n"));
            output = out;
        } else {
            QVERIFY2(!TestHelpers::literalExists(out), qPrintable(folder));
        }
    }
    QVERIFY(!output.isEmpty());
    QCOMPARE(openedBy(QDir::toNativeSeparators(build.outputPath())), opened);
}

void tst_OutputTarget::shortcutOutputWrittenAsItself_data()
{
    QTest::addColumn<bool>("shortcutListed"); // else its target is
    QTest::newRow("its target listed") << false;
    QTest::newRow("the shortcut listed") << true;
}

// Windows opens a shortcut as the file it is: an output named out.lnk is
// that file, its target stays as it was, and where out.lnk itself is
// listed the build is refused.
void tst_OutputTarget::shortcutOutputWrittenAsItself()
{
    QFETCH(bool, shortcutListed);
    const QString target = at(u"elsewhere/target.txt"_s);
    const QString shortcut = at(u"out.lnk"_s);
    QVERIFY(writeFile(target, "target\n"));
    if (!TestHelpers::makeShortcut(shortcut, target))
        QSKIP("the shell makes no shortcuts here");
    // Qt reads a shortcut as a link: the bytes are read as Windows opens it.
    const QByteArray earlier = TestHelpers::readLiteralFile(shortcut);

    OutputBuild build({ at(u"in.txt"_s), shortcutListed ? shortcut : target },
                      { m_dir->path(), u"out.lnk"_s, false, false });
    const OutputBuild::Outcome outcome = build.run();
    QCOMPARE(readFile(target), QByteArray("target\n"));
    if (shortcutListed) {
        QCOMPARE(outcome, OutputBuild::Outcome::OutputListed);
        QCOMPARE(TestHelpers::readLiteralFile(shortcut), earlier);
    } else {
        QCOMPARE(outcome, OutputBuild::Outcome::Written);
        QCOMPARE(TestHelpers::readLiteralFile(shortcut), QByteArray("new\n\ntarget\n\n"));
    }
    QCOMPARE(openedBy(QDir::toNativeSeparators(build.outputPath())), literally(shortcut));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({ u"in.txt"_s, u"out.lnk"_s }));
}

namespace {

// A file holding bytes under the longest name that fits in folder.
QString longestNameIn(const QString &folder, const QByteArray &bytes)
{
    for (int length = 248; length > 0; --length) {
        const QString file = folder + u'/' + QString(length, u'n');
        if (TestHelpers::writeLiteralFile(file, bytes))
            return file;
    }
    return {};
}

// In a chain of folders under root as deep as a path may go here (32767
// characters on Windows, the Unix limit under Wine), a file holding bytes
// under the longest name that fits: no name seven characters longer fits
// in that folder. Empty where none could be made.
QString fileAtTheLongestPath(const QString &root, const QByteArray &bytes)
{
    const QString step = u'/' + QString(248, u'd');
    QString folder = root;
    while (folder.size() < 40000 && CreateDirectoryW(literalName(folder + step).c_str(), nullptr))
        folder += step;
    QString file = longestNameIn(folder, bytes);
    // Where not even one character is left, the last folder gives up some.
    if (file.isEmpty() && folder != root && RemoveDirectoryW(literalName(folder).c_str())) {
        folder.chop(8);
        if (CreateDirectoryW(literalName(folder).c_str(), nullptr))
            file = longestNameIn(folder, bytes);
    }
    return file;
}

// Why the system makes no file under name: 0 where it makes one.
DWORD whyNotMade(const QString &name)
{
    const HANDLE h = CreateFileW(literalName(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD why = GetLastError();
    if (h == INVALID_HANDLE_VALUE)
        return why;
    CloseHandle(h);
    DeleteFileW(literalName(name).c_str());
    return 0;
}

} // namespace

// Only a folder that refuses a new file with access denied has a one-name
// output written in place. Where its temporary file cannot be made for any
// other reason (here the name, seven characters longer than the output's,
// would make the path longer than a path may be; a drive out of room for
// names is another), the build fails with the system's reason, and the
// output keeps its bytes, its date and the file it is; no copy of it is
// left anywhere.
void tst_OutputTarget::onlyAccessDeniedWritesAOneNameOutputInPlace()
{
    const QString output = fileAtTheLongestPath(m_dir->path(), "old output\n");
    QVERIFY(!output.isEmpty());
    const qsizetype slash = output.lastIndexOf(u'/');
    const QString folder = output.first(slash);
    const QString name = output.sliced(slash + 1);
    const DWORD refusal = whyNotMade(output + u".abcdef"_s);
    QVERIFY(refusal != 0);
    QVERIFY(refusal != ERROR_ACCESS_DENIED);
    QCOMPARE(namesOf(output), DWORD(1));
    const std::optional<Identity> before = literally(output);
    QVERIFY(before.has_value());
    const QDateTime writtenBefore = writtenAt(output);

    OutputBuild build({ at(u"in.txt"_s) }, { folder, name, false, false });
    QCOMPARE(build.run(), OutputBuild::Outcome::WriteFailed);
    QVERIFY2(build.errorString().contains(qt_error_string(int(refusal))),
             qPrintable(build.errorString()));
    QCOMPARE(TestHelpers::readLiteralFile(output), QByteArray("old output\n"));
    QCOMPARE(writtenAt(output), writtenBefore);
    QCOMPARE(literally(output), before);
    QCOMPARE(entries(folder), QStringList { name });
    const QString own = qEnvironmentVariable("LOCALAPPDATA") + u"/Tessaro"_s;
    QCOMPARE(QDir(own).entryList({ u'.' + name.first(16) + u'*' },
                                 QDir::Files | QDir::Hidden | QDir::System),
             QStringList());
}

void tst_OutputTarget::keptCopyNamedAsWindowsSpellsPaths_data()
{
    QTest::addColumn<QString>("folder"); // under the test folder
    QTest::newRow("a short path") << u"out"_s;
    QTest::newRow("past the old path limit") << QString(150, u'd') + u'/' + QString(150, u'e');
}

// The copy of an output's earlier bytes, which a failed in-place build's
// message names where it is kept, is named as Windows spells a path for its
// user (the drive, backslashes, no "\\?\"), though the build reaches the
// output by its literal name; that path opens the copy.
void tst_OutputTarget::keptCopyNamedAsWindowsSpellsPaths()
{
    QFETCH(QString, folder);
    const QString output = at(folder + u"/o.txt"_s);
    QVERIFY(TestHelpers::writeLiteralFile(output, "old output\n"));
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    EarlierCopy copy;
    QVERIFY(copy.keep(earlier, QString::fromStdWString(literalName(output))));
    const auto remove = qScopeGuard([&] { copy.remove(); });
    const QString shown = copy.path();
    const QString expected = QDir::toNativeSeparators(at(folder)) + u"\\.o.txt.tessaro-earlier-"_s;
    QVERIFY2(shown.startsWith(expected), qPrintable(shown));
    QCOMPARE(shown.size(), expected.size() + 12);
    // While it is kept the copy shares nothing, but a look at it is let in.
    const std::optional<Identity> kept = literally(QDir::fromNativeSeparators(shown));
    QVERIFY(kept.has_value());
    QVERIFY(!(kept == literally(output)));
}
#endif

#ifdef Q_OS_WIN
namespace {

// The child of killedBuildLeavesNothingBehind(): builds the output named
// by the environment and, once every input is written, says so with a file
// beside it and waits to be killed.
int buildUntilKilled()
{
    const QString output = qEnvironmentVariable("TESSARO_BUILD_UNTIL_KILLED");
    const QFileInfo info(output);
    OutputBuild build({ qEnvironmentVariable("TESSARO_BUILD_INPUT") },
                      { info.path(), info.fileName(), false, false });
    build.run([&](int done, int total) {
        if (done < total)
            return;
        QFile ready(output + u".ready"_s);
        if (ready.open(QIODevice::WriteOnly))
            ready.close();
        Sleep(INFINITE);
    });
    return 1;
}

// Writes whether the build was stopped into a file beside the output, for
// the test that started this child.
int tellHowItEnded(const QString &output, const OutputBuild &build, OutputBuild::Outcome outcome)
{
    QFile ended(output + u".ended"_s);
    if (!ended.open(QIODevice::WriteOnly))
        return 1;
    ended.write(outcome == OutputBuild::Outcome::WriteFailed
                                && build.errorString().contains(BuildStops::stopped())
                        ? "stopped"
                        : "not stopped");
    return 0;
}

// The child of sessionEndCancelsTheBuild(): builds the output named by the
// environment and, once every input is written, says so with a file beside
// it and waits for a stop; then writes how the build ended into a file
// beside the output.
int buildUntilStopped()
{
    const QString output = qEnvironmentVariable("TESSARO_BUILD_UNTIL_STOPPED");
    const QFileInfo info(output);
    OutputBuild build({ qEnvironmentVariable("TESSARO_BUILD_INPUT") },
                      { info.path(), info.fileName(), false, false });
    const OutputBuild::Outcome outcome = build.run([&](int done, int total) {
        if (done < total)
            return;
        QFile ready(output + u".ready"_s);
        if (ready.open(QIODevice::WriteOnly))
            ready.close();
        for (int waited = 0; !BuildStops::requested() && waited < 60000; waited += 10)
            Sleep(10);
    });
    return tellHowItEnded(output, build, outcome);
}

// The child of stopWhileCopyingAsideLeavesTheOutput(): builds the output
// named by the environment and writes how the build ended into a file
// beside it.
int buildAndTell()
{
    const QString output = qEnvironmentVariable("TESSARO_BUILD_AND_TELL");
    const QFileInfo info(output);
    OutputBuild build({ qEnvironmentVariable("TESSARO_BUILD_INPUT") },
                      { info.path(), info.fileName(), false, false });
    const OutputBuild::Outcome outcome = build.run();
    return tellHowItEnded(output, build, outcome);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsSet("TESSARO_BUILD_AND_TELL"))
        return buildAndTell();
    if (qEnvironmentVariableIsSet("TESSARO_BUILD_UNTIL_KILLED"))
        return buildUntilKilled();
    if (qEnvironmentVariableIsSet("TESSARO_BUILD_UNTIL_STOPPED"))
        return buildUntilStopped();
#endif
    QCoreApplication app(argc, argv);
    tst_OutputTarget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outputtarget.moc"
