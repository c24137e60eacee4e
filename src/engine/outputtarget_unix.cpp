// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output on Unix: everything relative to the real folder's descriptor.
#include "outputtarget.h"

#include "fileidentity.h"
#include "filenames.h"
#include "unixcalls_p.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;

using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;

QByteArray procName(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

QByteArray readLink(int folder, const char *name)
{
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        if (n < target.size()) {
            target.resize(n);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// A name nobody else picks: the temporary file's own, or the name an
// unnamed one gets for the moment before it takes the output's place.
QByteArray temporaryName()
{
    return QByteArrayLiteral(".tessaro-")
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// The folder refuses a new file to this user, or to everybody (an immutable
// folder): what makes writing in place the only way left.
bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM;
}

bool isFolder(const char *name)
{
    struct stat st = {};
    return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// The path is handed to the system as it is, never cleaned as text first:
// "link/../new" makes "new" beside where the link leads.
bool makeFolderAt(QByteArray name)
{
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    if (isFolder(name.constData()))
        return true;
    if (::mkdir(name.constData(), 0777) == 0)
        return true;
    if (errno == EEXIST)
        return isFolder(name.constData());
    const qsizetype slash = name.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0 || !makeFolderAt(name.first(slash)))
        return false;
    return ::mkdir(name.constData(), 0777) == 0 || (errno == EEXIST && isFolder(name.constData()));
}

} // namespace

struct OutputTarget::Platform
{
    Platform() = default;
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;
    ~Platform()
    {
        discard();
        closeAndForget(folder);
    }

    bool resolve(const QByteArray &folderName, const QByteArray &name, struct stat *st,
                 bool *exists);
    int openTemporary();
    int openInPlace(bool exists, const struct stat &looked, const QStringList &listed,
                    bool *isListed) const;
    bool publish();
    void discard();

    int folder = -1; // the real folder the output is in
    QByteArray leaf; // the output's name in it
    int fd = -1;
    QByteArray temporary; // the named temporary file, if one was made
    bool unnamed = false;
    QFile file;
};

// Follows the name as the system does: a link's target is looked up from the
// folder the link is in, component by component, so ".." after a link leads
// to the parent of where the link leads, not of the link.
bool OutputTarget::Platform::resolve(const QByteArray &folderName, const QByteArray &name,
                                     struct stat *st, bool *exists)
{
    folder = openRetrying(AT_FDCWD, folderName.isEmpty() ? "." : folderName.constData(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    leaf = name;
    for (int links = 0;; ++links) {
        if (::fstatat(folder, leaf.constData(), st, AT_SYMLINK_NOFOLLOW) != 0) {
            *exists = false;
            return errno == ENOENT;
        }
        *exists = true;
        if (!S_ISLNK(st->st_mode))
            return true;
        if (links == MaxLinks) {
            errno = ELOOP;
            return false;
        }
        const QByteArray target = readLink(folder, leaf.constData());
        if (target.isEmpty())
            return false;
        const qsizetype slash = target.lastIndexOf('/');
        if (slash < 0) {
            leaf = target;
            continue;
        }
        const QByteArray parent = target.first(slash == 0 ? 1 : slash);
        const int next = openRetrying(folder, parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return false;
        closeAndForget(folder);
        folder = next;
        // A target ending in a separator names a folder.
        leaf = slash + 1 == target.size() ? QByteArrayLiteral(".") : target.mid(slash + 1);
    }
}

// Unnamed where the file system allows it and a name can be given to it at
// the end (through /proc), so that a build that is killed leaves nothing.
int OutputTarget::Platform::openTemporary()
{
    if (::access("/proc/self/fd", X_OK) == 0) {
        int opened = openRetrying(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (opened < 0 && folderRefuses(errno))
            return -1;
        // A process whose file accesses run as another user may not go
        // through its own /proc entries: the file could then never be named.
        int probe = opened >= 0
                ? openRetrying(AT_FDCWD, procName(opened).constData(), O_PATH | O_CLOEXEC)
                : -1;
        if (probe >= 0) {
            closeAndForget(probe);
            unnamed = true;
            return opened;
        }
        closeAndForget(opened);
    }
    for (;;) {
        const QByteArray name = temporaryName();
        const int opened = openRetrying(folder, name.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (opened >= 0)
            temporary = name;
        if (opened >= 0 || errno != EEXIST)
            return opened;
    }
}

// The file is taken by a descriptor that only names it and opened for
// writing only once it is known to be the regular file looked at: a pipe
// or a device put in its place meanwhile is never opened.
int OutputTarget::Platform::openInPlace(bool exists, const struct stat &looked,
                                        const QStringList &listed, bool *isListed) const
{
    if (!exists)
        return openRetrying(folder, leaf.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int named = openRetrying(folder, leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0)
        return -1;
    struct stat st = {};
    if (::fstat(named, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != looked.st_dev
        || st.st_ino != looked.st_ino) {
        closeAndForget(named);
        errno = 0;
        return -1;
    }
    // Nothing is opened for writing, let alone cut short, until it is
    // certain that no input is the output: reading what it writes, the
    // build would never end.
    if (FileIdentity::anyIsFile(st, listed)) {
        closeAndForget(named);
        *isListed = true;
        return -1;
    }
    int opened = openRetrying(AT_FDCWD, procName(named).constData(), O_WRONLY | O_CLOEXEC);
    if (opened < 0) {
        // Without /proc, or where its entries are closed to this process's
        // file accesses: opened without waiting, and kept only if it is
        // still the file looked at.
        opened = openRetrying(folder, leaf.constData(),
                              O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (opened >= 0
            && (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != looked.st_dev
                || st.st_ino != looked.st_ino)) {
            closeAndForget(opened);
            errno = 0;
        } else if (opened >= 0) {
            ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
        }
    }
    const int saved = errno;
    closeAndForget(named);
    errno = saved;
    return opened;
}

// The written file takes the output's name in one step.
bool OutputTarget::Platform::publish()
{
    if (unnamed) {
        const QByteArray source = procName(fd);
        for (;;) {
            const QByteArray name = temporaryName();
            if (::linkat(AT_FDCWD, source.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW)
                == 0) {
                temporary = name;
                break;
            }
            if (errno != EEXIST)
                return false;
        }
    }
    if (::renameat(folder, temporary.constData(), folder, leaf.constData()) != 0)
        return false;
    temporary.clear();
    return true;
}

void OutputTarget::Platform::discard()
{
    file.close();
    closeAndForget(fd);
    if (!temporary.isEmpty()) {
        const int saved = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        errno = saved;
        temporary.clear();
    }
}

OutputTarget::OutputTarget()
    : m_platform(std::make_unique<Platform>())
{ }

OutputTarget::~OutputTarget() = default;

bool OutputTarget::makeFolder(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    const QByteArray name = FileNames::systemName(folder);
    return !name.isEmpty() && makeFolderAt(name);
}

OutputTarget::Result OutputTarget::open(const QString &folder, const QString &name,
                                        const QStringList &listed)
{
    Platform &p = *m_platform;
    const QByteArray folderName = FileNames::systemName(folder);
    const QByteArray leafName = FileNames::systemName(name);
    if ((!folder.isEmpty() && folderName.isEmpty()) || leafName.isEmpty())
        return fail(qt_error_string(EINVAL));
    struct stat looked = {};
    bool exists = false;
    if (!p.resolve(folderName, leafName, &looked, &exists))
        return fail(qt_error_string(errno));
    if (exists && !S_ISREG(looked.st_mode))
        return fail(notRegularFile());
    m_exists = exists;
    m_device = quint64(looked.st_dev);
    m_index = quint64(looked.st_ino);

    const QByteArray real = readLink(AT_FDCWD, procName(p.folder).constData());
    if (real.startsWith('/'))
        m_resolvedPath = QFile::decodeName(real.endsWith('/') ? QByteArray(real + p.leaf)
                                                              : QByteArray(real + '/' + p.leaf));
    if (!m_resolvedPath.isEmpty() && listed.contains(m_resolvedPath, FileNames::caseSensitivity()))
        return Result::Listed;

    p.fd = p.openTemporary();
    if (p.fd < 0 && folderRefuses(errno)) {
        m_inPlace = true;
        bool isListed = false;
        p.fd = p.openInPlace(exists, looked, listed, &isListed);
        if (isListed)
            return Result::Listed;
    }
    if (p.fd < 0)
        return fail(errno == 0 ? notRegularFile() : qt_error_string(errno));
    if (!p.file.open(p.fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
        return fail(p.file.errorString());

    if (m_inPlace) {
        // Asked again of the file as opened, before it is cut short.
        if (FileIdentity::anyIsOpenFile(p.file, listed)) {
            p.discard();
            return Result::Listed;
        }
        if (::ftruncate(p.fd, 0) != 0)
            return fail(qt_error_string(errno));
    } else if (exists) {
        // The new file keeps the permissions of the one it replaces.
        ::fchmod(p.fd, looked.st_mode & 07777);
    }
    return Result::Opened;
}

QFileDevice *OutputTarget::device() const
{
    return &m_platform->file;
}

bool OutputTarget::commit()
{
    Platform &p = *m_platform;
    // The bytes are on the disk before the name says they are there.
    bool done = ::fdatasync(p.fd) == 0 || errno == EINVAL;
    done = done && (m_inPlace || p.publish());
    if (!done)
        m_error = qt_error_string(errno);
    p.file.close();
    const int fd = std::exchange(p.fd, -1);
    if (::close(fd) != 0 && done && errno != EINTR) {
        done = false;
        m_error = qt_error_string(errno);
    }
    if (!done) {
        p.discard();
        if (m_inPlace)
            m_error += u'\n' + earlierOutputLost();
    }
    return done;
}

void OutputTarget::cancel()
{
    m_platform->discard();
}
