// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The earlier output's copy on Unix: a named file, made and flushed before
// the output is touched.
#include "earliercopy.h"

#include "bytecopy.h"
#include "privatefolder.h"
#include "trustedfolders.h"
#include "unixcalls_p.h"

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;

constexpr char Suffix[] = ".tessaro-earlier-";
// A copy being made, not yet whole.
constexpr char PartialSuffix[] = ".tessaro-partial-";
// The longest name most file systems take.
constexpr qsizetype NameMax = 255;
// Names tried before a folder is given up: each is taken only by chance.
constexpr int MostTries = 100;

// The output's name with a tail nobody can guess, so that nobody can take
// the name first or plant a file under it; the output's name is shortened
// where the whole would be longer than a name may be.
QByteArray copyName(const QByteArray &leaf, const char *suffix)
{
    const QByteArray tail = suffix + UnixCalls::randomTail();
    return '.' + leaf.left(NameMax - 1 - tail.size()) + tail;
}

// Beside the output only where nobody but the builder (and the system) may
// add, remove or rename a name in its folder: the builder being the user
// the files are made as.
bool onlyOwnFolder(int folder)
{
    const auto user = uid_t(::setfsuid(uid_t(-1)));
    const auto group = gid_t(::setfsgid(gid_t(-1)));
    return TrustedFolders(user, group).letsNobodyElseChange(folder);
}

// A file system that cannot flush says so with EINVAL; it has nothing more
// to write.
bool flushed(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool folderFlushed(int folder)
{
    int dir = openRetrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool done = dir < 0 || flushed(dir);
    closeAndForget(dir);
    return done;
}

// A write past a file size limit fails instead of ending the program.
class SizeLimitSignalIgnored
{
public:
    SizeLimitSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &m_saved);
    }
    ~SizeLimitSignalIgnored() { ::sigaction(SIGXFSZ, &m_saved, nullptr); }
    SizeLimitSignalIgnored(const SizeLimitSignalIgnored &) = delete;
    SizeLimitSignalIgnored &operator=(const SizeLimitSignalIgnored &) = delete;

private:
    struct sigaction m_saved = {};
};

} // namespace

EarlierCopy::EarlierCopy() = default;

bool EarlierCopy::isKept() const
{
    return m_fd >= 0;
}

EarlierCopy::~EarlierCopy()
{
    closeAndForget(m_fd);
    closeAndForget(m_folder);
}

bool EarlierCopy::keep(int folder, const QByteArray &leaf, int output, bool besideRemovable)
{
    remove();
    struct stat st = {};
    if (::fstat(output, &st) != 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    const SizeLimitSignalIgnored sizeLimit;
    const bool beside = besideRemovable && onlyOwnFolder(folder);
    if (beside && keepIn(folder, leaf, output, st.st_size))
        return true;
    QString why = beside ? qt_error_string(errno) : QString();
    int own = PrivateFolder::open(&why);
    const bool kept = own >= 0 && keepIn(own, leaf, output, st.st_size);
    if (own >= 0 && !kept)
        why = qt_error_string(errno);
    closeAndForget(own);
    if (kept)
        return true;
    m_error = QCoreApplication::translate(
                      "MainWindow",
                      "The earlier output could not be copied aside before it is written over "
                      "(%1), so it was left as it was.")
                      .arg(why);
    return false;
}

// Unnamed where the file system allows it, else under a name that says the
// copy is not whole yet; either way it takes its name only once every byte
// is on the disk, so a copy under that name is always whole, and a build
// killed while copying leaves the output as it was and no copy to mistake
// for it.
bool EarlierCopy::keepIn(int folder, const QByteArray &leaf, int output, qint64 size)
{
    QByteArray partial;
    int fd = UnixCalls::openUnnamed(folder, 0600);
    if (fd < 0 && errno == EOPNOTSUPP)
        fd = openPartial(folder, leaf, partial);
    if (fd < 0)
        return false;
    m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (m_folder >= 0 && ::fchmod(fd, 0600) == 0 && ByteCopy::copyAll(output, fd, size)
        && flushed(fd) && name(fd, partial, leaf) && folderFlushed(folder)) {
        m_fd = fd;
        m_path = UnixCalls::pathIn(folder, m_name);
        return true;
    }
    const int saved = errno;
    ::close(fd);
    if (!partial.isEmpty())
        ::unlinkat(folder, partial.constData(), 0);
    if (!m_name.isEmpty())
        ::unlinkat(folder, m_name.constData(), 0);
    m_name.clear();
    closeAndForget(m_folder);
    errno = saved;
    return false;
}

int EarlierCopy::openPartial(int folder, const QByteArray &leaf, QByteArray &partial)
{
    for (int tries = 0; tries < MostTries; ++tries) {
        const QByteArray name = copyName(leaf, PartialSuffix);
        const int fd = openRetrying(folder, name.constData(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            partial = name;
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// ".NAME.tessaro-earlier-" and a tail of its own for the whole copy; a name
// another build left is never taken over.
bool EarlierCopy::name(int fd, QByteArray &partial, const QByteArray &leaf)
{
    const QByteArray source = UnixCalls::procName(fd);
    for (int tries = 0; tries < MostTries; ++tries) {
        const QByteArray name = copyName(leaf, Suffix);
        const bool linked = partial.isEmpty() ? ::linkat(AT_FDCWD, source.constData(), m_folder,
                                                         name.constData(), AT_SYMLINK_FOLLOW)
                        == 0
                                              : takeOver(partial, name);
        if (linked) {
            m_name = name;
            if (!partial.isEmpty() && ::unlinkat(m_folder, partial.constData(), 0) == 0)
                partial.clear();
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// A second name for the partial file where the file system has them, else
// a rename that never replaces; the partial name is then gone already.
bool EarlierCopy::takeOver(QByteArray &partial, const QByteArray &name) const
{
    if (::linkat(m_folder, partial.constData(), m_folder, name.constData(), 0) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (::renameat2(m_folder, partial.constData(), m_folder, name.constData(), RENAME_NOREPLACE)
        != 0)
        return false;
    partial.clear();
    return true;
}

bool EarlierCopy::putBack(int output) const
{
    struct stat st = {};
    const SizeLimitSignalIgnored sizeLimit;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && ::ftruncate(output, 0) == 0
            && ByteCopy::copyAll(m_fd, output, st.st_size) && ::lseek(output, 0, SEEK_SET) == 0
            && (::fdatasync(output) == 0 || errno == EINVAL);
}

void EarlierCopy::remove()
{
    if (m_fd >= 0 && m_folder >= 0 && !m_name.isEmpty())
        ::unlinkat(m_folder, m_name.constData(), 0);
    closeAndForget(m_fd);
    closeAndForget(m_folder);
    m_name.clear();
    m_path.clear();
}
