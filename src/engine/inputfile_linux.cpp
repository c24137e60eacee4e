// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Opening and reading inputs on Unix, relative to their folder.
#include "inputfile.h"

#include "buildstops.h"
#include "filenames.h"
#include "trustedfolders.h"
#include "unixcalls_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>

namespace {

using UnixCalls::closeAndForget;

// A folder is held by a descriptor that can only name it, where there is one.
#ifdef O_PATH
constexpr int FolderFlags = O_PATH;
#else
constexpr int FolderFlags = O_RDONLY;
#endif

// openat() again where a signal cut it short, unless it was a stop.
int openInput(int folder, const char *name, int flags)
{
    int fd = -1;
    do {
        fd = ::openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR && !BuildStops::requested());
    return fd;
}

// A file of the kernel's own (/proc, /sys and their kind) tells a size that
// says nothing (none at all, or the size of an address space) and is as
// long as what it says when read. Other files are not asked.
bool sizeSaysNothing(int fd, const struct stat &st)
{
#ifdef Q_OS_LINUX
    if (st.st_size != 0 && st.st_size <= InputFile::UnsizedBound)
        return false;
    constexpr decltype(statfs::f_type) Kinds[] = {
        0x9fa0, // proc
        0x62656572, // sysfs
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x63677270, // cgroup2
        0x27e0eb, // cgroup
        0x62656570, // configfs
        0xde5e81e4, // efivarfs
    };
    struct statfs fs = {};
    return ::fstatfs(fd, &fs) == 0
            && std::find(std::begin(Kinds), std::end(Kinds), fs.f_type) != std::end(Kinds);
#else
    Q_UNUSED(fd);
    Q_UNUSED(st);
    return false;
#endif
}

} // namespace

struct InputFile::Handle
{
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle()
    {
        closeFile();
        closeAndForget(folderFd);
        closeAndForget(reopenFd);
    }

    void closeFile();
    bool hasMore() const;

    bool enterFolder(const QByteArray &name, int *folder, const char **leaf);
    int openRegular(int folder, const char *leaf, struct stat *st);
    int openInOneCall(int folder, const char *leaf, struct stat *st);
    int openLooked(int folder, const char *leaf, struct stat *st);
    void becomeLean();
    int openChecked(int folder, const char *leaf, const struct stat &looked);

    int fd = -1;
    // The descriptor that named the file it was opened through, closed with
    // it: in one call where the two are neighbours, as they nearly always are.
    int namingFd = -1;
    // The folder of the last path, kept open for the paths after it.
    QByteArray folderName;
    int folderFd = -1;
    // Only this user and root can change the names in that folder.
    bool folderTrusted = false;
    TrustedFolders trust;
    // /proc/self/fd, through which a descriptor that only names a file is
    // opened for reading; -1 where it is missing.
    int reopenFd = -1;
    bool reopenTried = false;
    // Where descriptors run short, nothing is kept open between inputs and
    // each is opened by its whole path with one descriptor.
    bool lean = false;
    // A file is read no further than the size it had when it was opened,
    // so that no file that grows as it is read (the output itself, under
    // a name no check could tell) keeps a build going; a file whose size
    // says nothing (unsized) at UnsizedBound.
    qint64 bound = 0;
    bool unsized = false;
    qint64 position = 0;
    // Opened without waiting, which a few file systems heed for regular
    // files too; undone only where a read says so.
    bool nonBlocking = false;
};

void InputFile::Handle::becomeLean()
{
    lean = true;
    closeAndForget(folderFd);
    closeAndForget(reopenFd);
    folderName.clear();
}

// The name is split at its last separator; the folder part is opened only
// when it differs from the last one's.
bool InputFile::Handle::enterFolder(const QByteArray &name, int *folder, const char **leaf)
{
    const qsizetype slash = name.lastIndexOf('/');
    if (lean || slash < 0 || slash + 1 == name.size()) {
        *folder = AT_FDCWD;
        *leaf = name.constData();
        return true;
    }
    *leaf = name.constData() + slash + 1;
    const QByteArrayView parent = QByteArrayView(name).first(slash == 0 ? 1 : slash);
    if (folderFd >= 0 && parent == folderName) {
        *folder = folderFd;
        return true;
    }
    closeAndForget(folderFd);
    folderName = parent.toByteArray();
    folderFd = openInput(AT_FDCWD, folderName.constData(), FolderFlags | O_DIRECTORY | O_CLOEXEC);
    *folder = folderFd;
    folderTrusted = folderFd >= 0 && trust.onlyOursToChange(folderName, folderFd);
    return folderFd >= 0;
}

// Nobody but this user and root can put a pipe, a link or a device in the
// file's place: the file is opened at once, and the open descriptor tells
// what it is. Opening neither waits for a pipe's writer nor makes a
// terminal the program's own; a link at the end is left to the careful
// open, since where it leads is another folder's.
int InputFile::Handle::openInOneCall(int folder, const char *leaf, struct stat *st)
{
    const int opened =
            openInput(folder, leaf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return -1;
    const bool looked = ::fstat(opened, st) == 0;
    if (!looked || !S_ISREG(st->st_mode)) {
        const int saved = looked ? 0 : errno;
        ::close(opened);
        errno = saved;
        return -1;
    }
    nonBlocking = true;
    return opened;
}

#ifdef O_PATH
// A descriptor opened with O_PATH names the file (symbolic links followed,
// as for any listed path) without opening it: no pipe is released, no
// device driver called. Once it is known to name a regular file, the file
// it names, and no other, is opened through /proc/self/fd.
int InputFile::Handle::openRegular(int folder, const char *leaf, struct stat *st)
{
    if (lean)
        return openLooked(folder, leaf, st);
    if (folderTrusted && folder == folderFd) {
        const int opened = openInOneCall(folder, leaf, st);
        if (opened >= 0 || errno != ELOOP)
            return opened;
    }
    // Opened first, so that the file's two descriptors come next to each
    // other.
    if (!reopenTried) {
        reopenTried = true;
        reopenFd = openInput(AT_FDCWD, "/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    int named = openInput(folder, leaf, O_PATH | O_CLOEXEC);
    if (named < 0)
        return -1;
    if (::fstat(named, st) != 0) {
        const int saved = errno;
        closeAndForget(named);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        closeAndForget(named);
        errno = 0;
        return -1;
    }
    int opened = -1;
    if (reopenFd >= 0) {
        char number[16] = {};
        std::to_chars(number, number + sizeof number - 1, named);
        opened = openInput(reopenFd, number, O_RDONLY | O_CLOEXEC);
    } else {
        opened = openChecked(folder, leaf, *st);
    }
    const int saved = errno;
    if (opened >= 0)
        namingFd = named;
    else
        closeAndForget(named);
    errno = saved;
    return opened;
}
#else
int InputFile::Handle::openRegular(int folder, const char *leaf, struct stat *st)
{
    if (folderTrusted && folder == folderFd) {
        const int opened = openInOneCall(folder, leaf, st);
        if (opened >= 0 || errno != ELOOP)
            return opened;
    }
    return openLooked(folder, leaf, st);
}
#endif

int InputFile::Handle::openLooked(int folder, const char *leaf, struct stat *st)
{
    if (::fstatat(folder, leaf, st, 0) != 0)
        return -1;
    if (!S_ISREG(st->st_mode)) {
        errno = 0;
        return -1;
    }
    return openChecked(folder, leaf, *st);
}

// Without a way to open a file by a descriptor that names it, the path is
// opened without waiting and only the file that was looked at is kept. A
// pipe swapped in at the very moment between the look and the open is
// opened then (and closed at once) but never read.
int InputFile::Handle::openChecked(int folder, const char *leaf, const struct stat &looked)
{
    int opened = openInput(folder, leaf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return -1;
    struct stat st = {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != looked.st_dev
        || st.st_ino != looked.st_ino) {
        closeAndForget(opened);
        errno = 0;
        return -1;
    }
    // Reads from a regular file must block where the system heeds the flag.
    ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

// A read past the bound tells whether the file went on; the file is read
// no further. Eight bytes, since some of the kernel's files (pagemap) are
// read only in whole entries.
bool InputFile::Handle::hasMore() const
{
    char probe[8] = {};
    ssize_t n = 0;
    do {
        n = ::read(fd, probe, sizeof probe);
    } while (n < 0 && errno == EINTR && !BuildStops::requested());
    return n > 0;
}

void InputFile::Handle::closeFile()
{
#ifdef Q_OS_LINUX
    if (namingFd >= 0 && fd == namingFd + 1
        && ::close_range(unsigned(namingFd), unsigned(fd), 0) == 0) {
        namingFd = fd = -1;
        return;
    }
#endif
    closeAndForget(namingFd);
    closeAndForget(fd);
}

InputFile::InputFile()
    : m_handle(std::make_unique<Handle>())
{ }

InputFile::~InputFile() = default;

bool InputFile::open(const QString &path)
{
    close();
    m_machineFault = false;
    // A name Qt would refuse (a NUL inside would cut it short) is not handed
    // on, and fails as QFile fails it.
    const QByteArray name = FileNames::systemName(path);
    if (name.isEmpty())
        return fail(qt_error_string(EINVAL));
    struct stat st = {};
    if (!openName(name, &st) && (errno == EMFILE || errno == ENFILE) && !m_handle->lean) {
        // The descriptors kept between inputs may be the ones missing.
        m_handle->closeFile();
        m_handle->becomeLean();
        openName(name, &st);
    }
    if (m_handle->fd < 0) {
        m_machineFault = isMachineFault(errno);
        if (errno == EINTR && BuildStops::requested())
            return fail(BuildStops::stopped());
        return fail(errno == 0 ? notRegularFile() : qt_error_string(errno));
    }
    m_size = st.st_size;
    m_handle->unsized = sizeSaysNothing(m_handle->fd, st);
    m_tellsSize = !m_handle->unsized;
    m_stoppedAtBound = false;
    m_handle->bound = m_handle->unsized ? UnsizedBound : qint64(st.st_size);
    m_handle->position = 0;
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    m_identified = true;
    return true;
}

bool InputFile::openName(const QByteArray &name, struct stat *st)
{
    int folder = AT_FDCWD;
    const char *leaf = nullptr;
    if (!m_handle->enterFolder(name, &folder, &leaf))
        return false;
    m_handle->fd = m_handle->openRegular(folder, leaf, st);
    return m_handle->fd >= 0;
}

void InputFile::close()
{
    m_handle->closeFile();
    m_handle->nonBlocking = false;
    m_identified = false;
    m_size = 0;
}

qint64 InputFile::read(char *data, qint64 maxSize)
{
    Handle &h = *m_handle;
    maxSize = qMin(maxSize, h.bound - h.position);
    if (maxSize <= 0) {
        if (h.unsized)
            m_stoppedAtBound = h.hasMore();
        return 0;
    }
    for (;;) {
        const ssize_t n = ::read(h.fd, data, size_t(maxSize));
        if (n >= 0) {
            h.position += n;
            return n;
        }
        if (errno == EAGAIN && h.nonBlocking) {
            h.nonBlocking = false;
            ::fcntl(h.fd, F_SETFL, ::fcntl(h.fd, F_GETFL) & ~O_NONBLOCK);
            continue;
        }
        if (errno != EINTR)
            break;
        if (BuildStops::requested()) {
            m_error = BuildStops::stopped();
            return -1;
        }
    }
    m_machineFault = isMachineFault(errno);
    m_error = qt_error_string(errno);
    return -1;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it moves the read position
bool InputFile::seek(qint64 offset)
{
    if (::lseek(m_handle->fd, off_t(offset), SEEK_SET) != off_t(offset))
        return false;
    m_handle->position = offset;
    return true;
}

int InputFile::handle() const
{
    return m_handle->fd;
}
