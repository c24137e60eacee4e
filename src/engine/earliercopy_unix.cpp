// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The earlier output's copy on Unix: a named file, made and flushed before
// the output is touched.
#include "earliercopy.h"

#include "bytecopy.h"
#include "unixcalls_p.h"

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;

constexpr char Suffix[] = ".tessaro-earlier";
// The longest name most file systems take.
constexpr qsizetype NameMax = 255;
// Copies other builds left beside one output before a name is given up.
constexpr int MostCopies = 100;

QByteArray copyName(const QByteArray &leaf, int number)
{
    QByteArray tail(Suffix);
    if (number > 1)
        tail += '-' + QByteArray::number(number);
    return '.' + leaf.left(NameMax - 1 - tail.size()) + tail;
}

// Where a copy cannot be kept, whatever the name: the folder is full or
// refuses, so the temporary folder is tried.
bool fileSystemRefuses(int error)
{
    return error != EEXIST;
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
    if (besideRemovable && keepIn(folder, leaf, output, st.st_size))
        return true;
    const int besideError = besideRemovable ? errno : 0;
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    int tempFolder = openRetrying(AT_FDCWD, temp.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool kept = tempFolder >= 0 && keepIn(tempFolder, leaf, output, st.st_size);
    const int tempError = errno;
    closeAndForget(tempFolder);
    if (kept)
        return true;
    m_error = QCoreApplication::translate(
                      "MainWindow",
                      "The earlier output could not be copied aside before it is written over "
                      "(%1), so it was left as it was.")
                      .arg(qt_error_string(tempError != 0 ? tempError : besideError));
    return false;
}

bool EarlierCopy::keepIn(int folder, const QByteArray &leaf, int output, qint64 size)
{
    for (int number = 1; number <= MostCopies; ++number) {
        const QByteArray name = copyName(leaf, number);
        int fd = openRetrying(folder, name.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && fileSystemRefuses(errno))
            return false;
        if (fd < 0)
            continue;
        m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (m_folder >= 0 && ::fchmod(fd, 0600) == 0 && ByteCopy::copyAll(output, fd, size)
            && flushed(fd) && folderFlushed(folder)) {
            m_fd = fd;
            m_name = name;
            m_path = UnixCalls::pathIn(folder, name);
            return true;
        }
        const int saved = errno;
        ::close(fd);
        ::unlinkat(folder, name.constData(), 0);
        closeAndForget(m_folder);
        errno = saved;
        return false;
    }
    errno = EEXIST;
    return false;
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
    if (m_fd >= 0 && m_folder >= 0)
        ::unlinkat(m_folder, m_name.constData(), 0);
    closeAndForget(m_fd);
    closeAndForget(m_folder);
    m_name.clear();
    m_path.clear();
}
